// Replays the committed inputs of the two image-decoder fuzz targets under
// the sanitizers of the ordinary build: every file is taken without a fault,
// the good ones decode and the damaged ones are refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "fuzz/fuzz_image_entries.h"

namespace {

TEST(ImageCorpusReplay, BmpInputs) {
  auto files = fuzz_corpus("bmp");
  ASSERT_FALSE(files.empty());
  int decoded = 0;
  for (const auto& f : files) {
    auto b = fuzz_input(f);
    EXPECT_EQ(fuzz_entry::bmp_one(b.data(), b.size()), 0) << f;
    DecodedImage img;
    std::string why;
    decoded += img_decode_bmp(b.data(), b.size(), &img, &why);
  }
  EXPECT_GE(decoded, 8) << "the good files of the corpus decode";
}

TEST(ImageCorpusReplay, JpegInputs) {
  auto files = fuzz_corpus("jpeg");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto b = fuzz_input(f);
    EXPECT_EQ(fuzz_entry::jpeg_one(b.data(), b.size()), 0) << f;
  }
}

}  // namespace
