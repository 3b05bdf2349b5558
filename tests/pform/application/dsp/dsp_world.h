// The world of the voice DSP tests: a fresh flash with its sections and boot
// environment on the manual clock, the simulated DSP behind the HPI, a DSP
// image written into the section DSP, and helpers that run the firmware's
// steps in a task and let the DSPR task take what the DSP sends.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/sys_env.h"
#include "mxp.h"
#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_hpi.h"
#include "pform/application/dsp/dsp_msg.h"
#include "pform/application/main/main_mcb.h"
#include "sim/dsp_image.h"
#include "sim/dsp_model.h"
#include "sim/flash.h"
#include "support/platform_doubles.h"
#include "support/sim_fixture.h"
#include "support/temp_dir.h"

class DspWorld : public ManualClockTest {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("dsp-test");
    ASSERT_FALSE(dir_.empty());
    sim::flash_set_busy_polls(0, 0);
    ASSERT_TRUE(sim::flash_open(dir_ + "/flash.bin"));
    ManualClockTest::SetUp();
    sys_initenv();
    FMMInit();
    FMMConfigSections();
    flash_lock_create();
    EnvInit();
    platform_double::reset();
    std::memset(&main_mcb, 0, sizeof main_mcb);
    dsp_codec_flags_reset();
    app_channel_reset();
    restart_cnt = 0;
    dspr_stop = 0;
    dsp_gate_open();
    dspld_free_images(&dspld_image_list);
  }
  void TearDown() override {
    ManualClockTest::TearDown();
    sim::flash_close();
    ::unlink((dir_ + "/flash.bin").c_str());
    ::rmdir(dir_.c_str());
  }

  // Writes image bytes into the section DSP and sets DSP_SIZE.
  void put_image(const std::vector<uint8_t>& img) {
    uint32_t base = 0, size = 0;
    ASSERT_EQ(FMMGetSectionInfo("DSP", &base, &size), 0);
    ASSERT_LE(img.size(), size);
    run([&] {
      FWBErase(base, size, 0);
      FWBProgramChecked(base, img.data(), img.size());
      sys_setenv("DSP_SIZE", std::to_string(img.size()).c_str());
    });
  }
  void put_default_image() {
    spec_ = sim::dsp_image_default(256);
    put_image(sim::dsp_image_build(spec_));
  }

  // Runs fn in a task of its own and waits until the tasks settle.
  void run(std::function<void()> fn, int priority = 50) {
    std::atomic<bool> done{false};
    spawn_fn("tDspTest", [&] { fn(); done = true; }, priority);
    for (int i = 0; i < 2000 && !done; ++i) advance_ms(1);
    ASSERT_TRUE(done.load());
  }

  // The start-up's DSP steps; true when the DSP booted. The DSPR task then
  // takes the restart and ready indications.
  bool boot() {
    int ok = 0;
    run([&] { ok = dsp_ready(); });
    XspySetLevel(spy_dspapi_key, 0);
    advance_ms(50);
    return ok == 1;
  }

  // The host's frames since the last clear, as (id, payload).
  static std::vector<sim::DspFrame> sent() {
    std::vector<sim::DspFrame> out;
    for (auto& f : sim::dsp_frames())
      if (f.to_dsp) out.push_back(f);
    return out;
  }
  static std::vector<uint16_t> ids(const std::vector<sim::DspFrame>& fs) {
    std::vector<uint16_t> v;
    for (auto& f : fs) v.push_back(f.id);
    return v;
  }

  std::string dir_;
  sim::DspImageSpec spec_;
};

// The same world with the DSP booted from the default image, the frame log empty.
class BootedDsp : public DspWorld {
 protected:
  void SetUp() override {
    DspWorld::SetUp();
    put_default_image();
    ASSERT_TRUE(boot());
    sim::dsp_clear_frames();
  }
};
