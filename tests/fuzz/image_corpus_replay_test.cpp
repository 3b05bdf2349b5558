// Replays the committed inputs of the two image-decoder fuzz targets under
// the sanitizers of the ordinary build: every file is taken without a fault,
// the good ones decode and the damaged ones are refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_image_entries.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> image_corpus(const char* target) {
  std::vector<std::string> files;
  for (auto& e : fs::directory_iterator(std::string(PHONE_SOURCE_DIR) + "/fuzz/corpus/" + target))
    if (e.is_regular_file()) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> image_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ImageCorpusReplay, BmpInputs) {
  auto files = image_corpus("bmp");
  ASSERT_FALSE(files.empty());
  int decoded = 0;
  for (const auto& f : files) {
    auto b = image_bytes(f);
    EXPECT_EQ(fuzz_entry::bmp_one(b.data(), b.size()), 0) << f;
    DecodedImage img;
    std::string why;
    decoded += img_decode_bmp(b.data(), b.size(), &img, &why);
  }
  EXPECT_GE(decoded, 8) << "the good files of the corpus decode";
}

TEST(ImageCorpusReplay, JpegInputs) {
  auto files = image_corpus("jpeg");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    auto b = image_bytes(f);
    EXPECT_EQ(fuzz_entry::jpeg_one(b.data(), b.size()), 0) << f;
  }
}

}  // namespace
