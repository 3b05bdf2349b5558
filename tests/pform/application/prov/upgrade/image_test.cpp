// Writing an image into flash: the spare application image and the keys
// that name it, the boot loader and the DSP image, every refusal before
// anything is erased (length, kind, checksums, signature), and a power cut
// at every flash operation of a write, after which the running image still
// starts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_image.h"
#include "pform/application/prov/upgrade_param.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "support/power_cut.h"
#include "upgrade_world.h"

namespace {

// Calls the flash writer directly, with no server or transfer. A result of 1 means written and 0
// refused.
class ImageWrite : public UpgradeWorld {
 protected:
  // Writes a whole upgrade file as the download hands it over; the result.
  int write(const std::vector<uint8_t>& file, int type, const std::vector<uint8_t>* sig, const char* name = "app.img") {
    // Stays -1 if the task never gets to the write, which matches neither result.
    int r = -1;
    // The writer works on a copy, so a test can use the same file again.
    std::vector<uint8_t> f = file;
    EXPECT_TRUE(run_task([&] {
      if (sig) upgrade_set_signature(sig->data(), sig->size());
      // The data pointer skips the prefix, but the length is that of the whole file with the
      // prefix included.
      r = upgrade_image_write_flash(f.data() + UPGRADE_PREFIX_LEN, (uint32_t)f.size(), name,
                                    upgrade_prefix_version(f.data()), type, 0, "2026-12-26");
    }));
    return r;
  }
  int write_signed(const std::vector<uint8_t>& file, int type) {
    std::vector<uint8_t> s = sign(file);
    return write(file, type, &s);
  }
  // A std::string cannot be built from a null pointer, so an unset key gets a text that can be
  // compared.
  static std::string env(const char* k) {
    const char* v = sys_getenv(k);
    return v ? v : "(missing)";
  }
};

TEST_F(ImageWrite, ApplicationImagesAlternateBetweenTheTwoSectionsAndNameThemselves) {
  ImageSpec a;
  a.version = 102;
  ASSERT_EQ(sys_setenv("IMAGE_INDEX", "1"), 0);
  sim::ConsoleCapture out;
  ASSERT_EQ(write_signed(build_image(a), UPGRADE_TYPE_IMAGE), 1);
  EXPECT_EQ(section("IMG2", a.code_size), image_code(a));
  EXPECT_EQ(env("IMAGE_INDEX"), "2");
  EXPECT_EQ(env("IMAGE2_VER"), "0102");  // four digits, the leading zero kept
  // 20000 is the code size ImageSpec has by default: the key holds the length of the code, not of
  // the file.
  EXPECT_EQ(env("IMAGE2_SIZE"), "20000");
  EXPECT_EQ(env("IMAGE2_DATE"), "2026-12-26");
  EXPECT_EQ(env("IMAGE2_NAME"), "app.img");
  // Only the keys of the image just written are set.
  EXPECT_EQ(env("IMAGE1_VER"), "(missing)");
  EXPECT_NE(out.text().find("Application(IMAGE 2) image upgrade done.\n"), std::string::npos);
  EXPECT_NE(out.text().find("Magic Number:        0xFF544E49\n"), std::string::npos);
  EXPECT_EQ(upgrade_param.reason, 0);

  // Another seed and size make the second image differ from the first, so the section checks below
  // can tell them apart.
  ImageSpec b;
  b.version = 215;
  b.seed = 2;
  b.code_size = 30000;
  // The writer is still passed "app.img" as the name, but IMAGE1_NAME must come from main_file
  // when that is filled in.
  std::strcpy(upgrade_param.main_file, "named.img");  // the description's name wins
  ASSERT_EQ(write_signed(build_image(b), UPGRADE_TYPE_IMAGE), 1);
  EXPECT_EQ(section("IMG1", b.code_size), image_code(b));
  EXPECT_EQ(section("IMG2", a.code_size), image_code(a));  // the running one untouched
  EXPECT_EQ(env("IMAGE_INDEX"), "1");
  EXPECT_EQ(env("IMAGE1_VER"), "0215");
  EXPECT_EQ(env("IMAGE1_NAME"), "named.img");
}

TEST_F(ImageWrite, WithoutAnImageIndexTheFirstImageIsWrittenAndNamed) {
  // A precondition: with the key unset there is no running image to spare, and the write must
  // choose IMG1.
  ASSERT_EQ(sys_getenv("IMAGE_INDEX"), nullptr);
  ImageSpec a;
  ASSERT_EQ(write_signed(build_image(a), UPGRADE_TYPE_IMAGE), 1);
  EXPECT_EQ(section("IMG1", a.code_size), image_code(a));
  EXPECT_EQ(env("IMAGE_INDEX"), "1");
  EXPECT_EQ(section_erases("IMG2"), 0u);
}

TEST_F(ImageWrite, BootAndDspImagesGoToTheirSectionsWithTheirKeys) {
  // The option in the image header and the type passed to the writer have to agree, or the image
  // is refused as the wrong kind.
  ImageSpec boot;
  boot.options = FLASH_IMAGE_OPT_BOOT;
  boot.code_size = 6000;
  boot.version = 105;
  ASSERT_EQ(write_signed(build_image(boot), UPGRADE_TYPE_PSP), 1);
  EXPECT_EQ(section("PSBL", boot.code_size), image_code(boot));  // behind the 32-byte lead-in
  EXPECT_EQ(env("BOOT_VER"), "0105");
  EXPECT_EQ(env("BOOT_NAME"), "app.img");

  ImageSpec dsp;
  dsp.options = FLASH_IMAGE_OPT_DSP;
  dsp.code_size = 9000;
  dsp.version = 7;
  ASSERT_EQ(write_signed(build_image(dsp), UPGRADE_TYPE_DSP), 1);
  EXPECT_EQ(section("DSP", dsp.code_size), image_code(dsp));
  EXPECT_EQ(env("DSP_VER"), "0007");
  EXPECT_EQ(env("DSP_SIZE"), "9000");
  // Neither the boot loader nor the DSP image may touch the key that selects the application
  // image.
  EXPECT_EQ(env("IMAGE_INDEX"), "(missing)");
}

// Every refusal comes before the erase: nothing of the flash changes.
struct Refusal {
  // Also becomes the test's name with every other character turned into an underscore, so two
  // cases must not differ in punctuation alone.
  const char* name;
  int type;
  // May be null for an unchanged file. As the signature is normally made after the change, it fits
  // the changed file, and the refusal has to come from the check under test.
  std::function<void(std::vector<uint8_t>&)> mutate;  // applied before signing
  int sig;            // 0 good, 1 none, 2 another key's, 3 good but of the file before the change
  // For -1 the test expects the 77 it stored beforehand.
  int reason;         // -1: left as it was
  // Looked up as a part of the output, so a message can stop before the values that follow it.
  const char* console;
};

// The base file is an application image with 20000 bytes of code and 61 bytes around it. Growing
// it by 513 - 61 = 452 bytes makes it exactly 513 longer than its code, while cutting 100 bytes
// leaves 19961, less than the code length its header states. The changes by exclusive or flip a
// bit, so they alter the byte whatever it held.
const Refusal kRefusals[] = {
    {"dsp image without the dsp bit", UPGRADE_TYPE_DSP, nullptr, 0, UPGRADE_REASON_KIND,
     "[UPGRADE]Mismatch Code Image and Target Image\n"},
    {"boot image asked as application", UPGRADE_TYPE_IMAGE,
     [](std::vector<uint8_t>& f) { f[UPGRADE_PREFIX_LEN + 35] = FLASH_IMAGE_OPT_BOOT; }, 0, UPGRADE_REASON_KIND,
     "[UPGRADE]Mismatch Code Image and Target Image\n"},
    {"unknown type", 4, nullptr, 0, UPGRADE_REASON_KIND, "[UPGRADE]Mismatch Code Image and Target Image\n"},
    {"one code byte changed", UPGRADE_TYPE_IMAGE, [](std::vector<uint8_t>& f) { f[5000] ^= 0x01; }, 0,
     UPGRADE_REASON_BROKEN, "[UPGRADE]WARNING: Bad image checksum, expected="},
    {"destination address changed", UPGRADE_TYPE_IMAGE, [](std::vector<uint8_t>& f) { f[UPGRADE_PREFIX_LEN + 13] ^= 0x10; },
     0, UPGRADE_REASON_BROKEN, "[UPGRADE]WARNING: Bad header checksum, expected="},
    {"file 513 bytes longer than its code", UPGRADE_TYPE_IMAGE,
     [](std::vector<uint8_t>& f) { f.resize(f.size() + 513 - 61, 0); }, 0, -1, "[UPGRADE]WARNING: Wrong image length\n"},
    {"code length past the end of the file", UPGRADE_TYPE_IMAGE,
     [](std::vector<uint8_t>& f) { f.resize(f.size() - 100); }, 0, UPGRADE_REASON_BROKEN,
     "[UPGRADE]WARNING: Image runs past the end of the file\n"},
    {"no signature", UPGRADE_TYPE_IMAGE, nullptr, 1, UPGRADE_REASON_BROKEN,
     "[UPGRADE]WARNING: No image signature (app.img.sig): image refused\n"},
    {"signature by another key", UPGRADE_TYPE_IMAGE, nullptr, 2, UPGRADE_REASON_BROKEN,
     "[UPGRADE]WARNING: Bad image signature: image refused\n"},
    {"date changed after signing", UPGRADE_TYPE_IMAGE, [](std::vector<uint8_t>& f) { f[UPGRADE_DATE_OFFSET] = '1'; }, 3,
     UPGRADE_REASON_BROKEN, "[UPGRADE]WARNING: Bad image signature: image refused\n"},
};

// ImageWrite already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ImageRefusal : public ImageWrite, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ImageRefusal, ChangesNothingInFlash) {
  const Refusal& c = GetParam();
  ASSERT_EQ(sys_setenv("IMAGE_INDEX", "1"), 0);
  ImageSpec spec;
  std::vector<uint8_t> file = build_image(spec);
  // Kept for the case whose signature is good but belongs to the file as it was before the change.
  std::vector<uint8_t> before_change = file;
  if (c.mutate) c.mutate(file);
  std::vector<uint8_t> sig = c.sig == 2 ? sign_with_other_key(file) : c.sig == 3 ? sign(before_change) : sign(file);
  // An arbitrary value that shows whether the writer set a reason at all.
  upgrade_param.reason = 77;
  // Taken after IMAGE_INDEX is set, so that preparing the environment is not mistaken for a change
  // by the refused write.
  auto flash_before = sim::flash_snapshot();
  sim::flash_stats_reset();
  sim::ConsoleCapture out;
  EXPECT_EQ(write(file, c.type, c.sig == 1 ? nullptr : &sig), 0);
  EXPECT_EQ(upgrade_param.reason, c.reason < 0 ? 77 : c.reason);
  EXPECT_NE(out.text().find(c.console), std::string::npos) << out.text();
  // The counters would reveal an erase followed by writing the same bytes back, which comparing
  // the snapshots alone would miss.
  EXPECT_EQ(sim::flash_total_stats().erases, 0u);
  EXPECT_EQ(sim::flash_total_stats().programs, 0u);
  EXPECT_TRUE(sim::flash_snapshot() == flash_before);
  EXPECT_EQ(env("IMAGE_INDEX"), "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) {
                           // Test names may hold only letters, digits and underscores: "no
                           // signature" becomes "no_signature". The cast is needed because
                           // isalnum() is undefined for negative char values.
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!isalnum((unsigned char)ch)) ch = '_';
                           return n;
                         });

TEST_F(ImageWrite, AFileShorterThan512BytesFailsTheLengthTestAndAMissingKeyRefusesEverything) {
  // 100 bytes of code make a file of 161 bytes.
  std::vector<uint8_t> tiny = build_image(ImageSpec{FLASH_IMAGE_OPT_APPLICATION, 100});
  sim::ConsoleCapture out;
  EXPECT_EQ(write_signed(tiny, UPGRADE_TYPE_IMAGE), 0);  // 161 - 512 wraps: the test is unsigned
  EXPECT_NE(out.text().find("[UPGRADE]WARNING: Wrong image length\n"), std::string::npos);
  // The image that follows is complete and well signed, so the missing key is the only ground for
  // refusing it.
  ASSERT_EQ(sys_unsetenv(UPGRADE_KEY_SETTING), 0);
  out.clear();
  EXPECT_EQ(write_signed(build_image(ImageSpec{}), UPGRADE_TYPE_IMAGE), 0);
  EXPECT_NE(out.text().find("[UPGRADE]WARNING: No upgrade key in UPGRADE_PUBKEY: image refused\n"), std::string::npos);
  EXPECT_EQ(sim::flash_total_stats().erases, 0u);
}

TEST_F(ImageWrite, ASignatureServesOneWriteOnly) {
  std::vector<uint8_t> file = build_image(ImageSpec{});
  std::vector<uint8_t> sig = sign(file);
  ASSERT_EQ(write(file, UPGRADE_TYPE_IMAGE, &sig), 1);
  // The same file goes in again without a signature. The one given before would still fit, so the
  // refusal shows that the first write used it up.
  EXPECT_EQ(write(file, UPGRADE_TYPE_IMAGE, nullptr), 0);
}

TEST_F(ImageWrite, APowerCutAtAnyFlashOperationLeavesTheRunningImageBootable) {
  ImageSpec a, b;
  a.code_size = 6000;
  a.version = 101;
  b.code_size = 7000;
  b.version = 202;
  b.seed = 9;
  // No index is set yet, so A goes to IMG1 and becomes the running image, and the write of B then
  // targets IMG2.
  ASSERT_EQ(write_signed(build_image(a), UPGRADE_TYPE_IMAGE), 1);  // A runs from IMG1
  ASSERT_EQ(env("IMAGE_INDEX"), "1");
  const std::vector<uint8_t> file = build_image(b), sig = sign(file);

  // the upgrade to B, in a task of its own; a cut stops it where it was
  auto upgrade = [&] {
    // The power loss is thrown inside the task. It is caught there, noted, and thrown again
    // outside the task, where the sweep can receive it.
    bool cut = false;
    run_task([&] {
      try {
        upgrade_set_signature(sig.data(), sig.size());
        std::vector<uint8_t> f = file;
        upgrade_image_write_flash(f.data() + UPGRADE_PREFIX_LEN, (uint32_t)f.size(), "b.img", 202,
                                  UPGRADE_TYPE_IMAGE, 0, "2026-12-26");
      } catch (const sim::PowerLoss&) {
        cut = true;
      }
    });
    if (cut) throw sim::PowerLoss();
  };
  // The write ends with a compaction of the boot environment, whose own
  // power-cut safety is the boot environment's: the sweep covers the image
  // and its keys (a compaction of the same records costs the same again).
  uint64_t compaction = 0;
  power_cut::Options o;
  o.restart = [&] {
    flash_test::board_reset();
    boot(false);
  };
  o.observe = [&](size_t i) {
    if (i != 1) return;
    // Measures what a compaction costs by running one and counting its flash operations. The
    // variable is captured by reference, so the selection below sees the measured value.
    uint64_t before = sim::flash_operation_count();
    sys_defragenv();
    compaction = sim::flash_operation_count() - before;
  };
  // Leaves out the operations at the end that belong to the compaction. If a write took 1000
  // operations and the compaction 150, cuts up to operation 850 would be tried.
  o.select = [&](const power_cut::Cut& c) { return c.op + compaction <= c.ops; };
  int cuts = power_cut::for_each_cut(
      {upgrade},
      [&](const power_cut::Cut& c) {
        // the image the boot environment names is whole
        std::string idx = env("IMAGE_INDEX");
        // After a cut the index may name the old image or the new one, but it must never be
        // missing or hold anything else.
        ASSERT_TRUE(idx == "1" || idx == "2") << c.where() << ": " << idx;
        const ImageSpec& running = idx == "1" ? a : b;
        // The version key and the section content must belong to the image that the index names,
        // so an index switched before its image or version was complete would fail here.
        EXPECT_EQ(env(("IMAGE" + idx + "_VER").c_str()), idx == "1" ? "0101" : "0202") << c.where();
        EXPECT_EQ(section(("IMG" + idx).c_str(), running.code_size), image_code(running)) << c.where();
      },
      o);
  // Guards against a sweep that passes because the selection left it almost nothing to try.
  EXPECT_GT(cuts, 200);
}

}  // namespace
