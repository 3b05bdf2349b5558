// The shell aids of the DSP side: the display of the converted images, the
// descriptor's FIFO table, the memory dump, the restart count and the test
// frame that the DSP refuses.
#include <gtest/gtest.h>

#include "dsp_world.h"
#include "sim/shell.h"

namespace {

using DspShellAids = BootedDsp;

TEST_F(DspShellAids, TheImageDisplayWalksTheSections) {
  sim::ConsoleCapture con;
  run([] { dspi_display_images(&dspld_image_list, 3); });
  std::string out = con.text();
  // wrapped at 78 columns, the rest indented by 20
  EXPECT_NE(out.find("Image ID=0x00010001 Simulated voice DSP Build:SIM1 Rel:1.2.3.4, TNET1050, \n"
                     "                    C5510, Codecs 0xC014, Codecs2 0x0000, Features 0x0610, \n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  num_channels:          2\n"), std::string::npos);
  EXPECT_NE(out.find("  frame size:            10 ms\n"), std::string::npos);
  EXPECT_NE(out.find("Section addr=00002000 size=00000200 code/data=0"), std::string::npos) << out;
  EXPECT_NE(out.find("Section addr=00024000 size=00000200 code/data=0"), std::string::npos);
  size_t sum = out.find("Calc Chksum=");
  // Must stop the test here: with npos, the substr below would start far beyond the text and
  // throw.
  ASSERT_NE(sum, std::string::npos);
  EXPECT_EQ(out.substr(sum - 24, 24), std::string(24, ' '));   // they agree
  con.clear();
  run([] { dspi_display_images(&dspld_image_list, 0); });
  // The capture was cleared after the first display, so this shows that level 0 prints nothing.
  EXPECT_EQ(con.text(), "");
}

TEST_F(DspShellAids, TheFifoTableAndTheMemoryDump) {
  sim::ConsoleCapture con;
  run([] { print_hpi_desc(); });
  std::string out = con.text();
  EXPECT_NE(out.find("DSP: HPI FIFO Info[0]: type=0x0000, class=0x0002, SA=0x00012080(0x00000040)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("DSP: HPI FIFO Info[3]: type=0x0001, class=0x8000"), std::string::npos);
  con.clear();
  // The DSP address counts 16-bit words and the host address bytes: 0x9000 * 2 = 0x12000, which on
  // top of 0xA4000000 is the 0xA4012000 read next.
  sim::dsp_poke(0x9000, 0xABCD);
  run([] { readmem(0xA4012000); });
  // 30 characters reach into the third word and stop after its "0x00", so only the first two words
  // are compared in full.
  EXPECT_EQ(con.text().substr(0, 30), "\na4012000 = 0xabcd 0x0100 0x00");
  con.clear();
  run([] { dsp_count(); });
  EXPECT_EQ(con.text(), "######### DSP RESTART COUNT = 0\n");
}

TEST_F(DspShellAids, TheTestFrameIsRefusedByTheDsp) {
  int rc = 0;
  sim::ConsoleCapture con;
  run([&] { rc = make_dsp_error(0); });
  EXPECT_EQ(rc, 1);
  advance_ms(40);
  // channel 0 takes no message 999 while idle: the DSP only logs it
  auto f = sim::dsp_frames_to_dsp(999);
  ASSERT_EQ(f.size(), 1u);
  // By the 8-byte header rule of the command tests, this is a payload of 92 bytes.
  EXPECT_EQ(f[0].length, 100);
  run([&] { rc = make_dsp_error(7); });
  // Channel 7 gives the same return value; whether a frame goes out for it is not checked.
  EXPECT_EQ(rc, 1);
}

}  // namespace

namespace {

TEST_F(DspShellAids, TheShellReachesTheAidsAndTheSimulatedDsp) {
  sim::ConsoleCapture con;
  run([] { sim::shell_execute("dsp_count"); });
  EXPECT_NE(con.text().find("######### DSP RESTART COUNT = 0\n"), std::string::npos) << con.text();
  con.clear();
  run([] { sim::shell_execute("dspsim"); });
  // One boot and one reset are what the fixture's own start-up leaves, so an unnoticed restart
  // would change this line.
  EXPECT_NE(con.text().find("dspsim: ready, 1 boot(s), 1 reset(s), channels 1 0, 0 message(s) waiting"),
            std::string::npos)
      << con.text();
  con.clear();
  run([] { sim::shell_execute("dspsim error 0 12"); });
  // The error reaches the host as a message that a task has to pick up, so time must pass before
  // its text is on the console.
  advance_ms(40);
  EXPECT_NE(con.text().find("DSPAPI: Process Overload (MIPS Overload)"), std::string::npos) << con.text();
  con.clear();
  int rc = 0;
  run([&] { rc = sim::shell_execute("dspsim error 0"); });
  // Leaving out the error number brings up the usage text instead of an error being raised.
  EXPECT_NE(con.text().find("usage: dspsim"), std::string::npos);
}

}  // namespace
