// The picture idle faces' costs: the decode and draw of a 320 x 240 JPEG
// background through the graphics server (checked decode, then drawn into
// the frame buffer) against a bare libjpeg decode of the same bytes in the
// same run; and the graphical task's CPU for one simulated minute of the
// weekly face (its ticks twice a second, the colon, a minute's redraw)
// against an idle select loop with the same timer.
#include <benchmark/benchmark.h>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// libjpeg needs size_t and FILE first
#include <jpeglib.h>

#include "app/xol-app-idle/app_weekly.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "gui/gui-microwin/nanox/nano_image.h"
#include "gui_bench_display.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "sim/volume.h"


namespace {

// A 320 x 240 picture of gradients and waves, JPEG-coded as a user picture is.
std::vector<uint8_t> make_jpeg() {
  std::vector<uint8_t> rgb(320 * 240 * 3);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      uint8_t* p = &rgb[(size_t)(y * 320 + x) * 3];
      p[0] = (uint8_t)(40 + y * 200 / 240);
      p[1] = (uint8_t)(120 + 60 * std::sin(x / 23.0));
      p[2] = (uint8_t)(200 - y / 2);
    }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = 320;
  c.image_height = 240;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 92, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = &rgb[(size_t)c.next_scanline * 320 * 3];
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

const std::vector<uint8_t>& jpeg_bytes() {
  static std::vector<uint8_t> b = make_jpeg();
  return b;
}

// The build's fresh /configs pictures for the face.
bool configs_mounted() {
  static bool ok = sim::volume_mount_host_dir(std::string(PHONE_BINARY_DIR) + "/configs-seed") != nullptr;
  return ok;
}

}  // namespace

static void BM_JpegBackgroundDecodeDraw(benchmark::State& state) {
  if (!gui_bench_display_started()) {
    state.SkipWithError("display");
    return;
  }
  const std::vector<uint8_t>& b = jpeg_bytes();
  for (auto _ : state) {
    GR_IMAGE_ID id = GrLoadImageFromBuffer(b.data(), (int)b.size(), 0);
    if (!id) {
      state.SkipWithError("decode");
      return;
    }
    {
      LcdFbLock lock;
      GrDrawImageToFit(0, 0, 320, 240, id);
    }
    GrFreeImage(id);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)b.size());
}
BENCHMARK(BM_JpegBackgroundDecodeDraw)->UseRealTime();

// A bare libjpeg decode of the same bytes into RGB rows.
static void BM_JpegBackgroundDecodeDraw_Baseline(benchmark::State& state) {
  const std::vector<uint8_t>& b = jpeg_bytes();
  std::vector<uint8_t> rgb(320 * 240 * 3);
  for (auto _ : state) {
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, const_cast<unsigned char*>(b.data()), (unsigned long)b.size());
    jpeg_read_header(&c, TRUE);
    jpeg_start_decompress(&c);
    while (c.output_scanline < c.output_height) {
      JSAMPROW r = &rgb[(size_t)c.output_scanline * c.output_width * 3];
      jpeg_read_scanlines(&c, &r, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)b.size());
}
BENCHMARK(BM_JpegBackgroundDecodeDraw_Baseline)->UseRealTime();

namespace {
AppWeekly* g_face = nullptr;
// The idle window's refresh: the tick, then the face's redraw in the flush.
void weekly_tick(void*) {
  g_face->update_time(jw_local_now());
  ZnFl::repeat_timeout(0.5, weekly_tick, nullptr);
}
}  // namespace

// CPU of the graphical task (this thread) for one simulated minute, the
// clock's steps between its rounds left out.
static void BM_WeeklyFaceMinute(benchmark::State& state) {
  if (!gui_bench_display_started() || !configs_mounted()) {
    state.SkipWithError("display or pictures");
    return;
  }
  sim::clock_set_manual(true);
  Fl_Group::current(nullptr);
  auto win = std::make_unique<Zn_Window_Base>(0, 0, 320, 240);
  g_face = new AppWeekly(nullptr);
  win->end();
  win->show();
  ZnFl::wait(false);
  ZnFl::add_timeout(0.5, weekly_tick, nullptr);
  for (auto _ : state) {
    double cpu = 0;
    for (int i = 0; i < 120; ++i) {
      sim::advance_ms(500);
      double start = gui_bench_thread_cpu_seconds();
      ZnFl::wait(false);
      cpu += gui_bench_thread_cpu_seconds() - start;
    }
    state.SetIterationTime(cpu);
  }
  ZnFl::remove_timeout(weekly_tick, nullptr);
  win.reset();
  g_face = nullptr;
  sim::clock_set_manual(false);
}
BENCHMARK(BM_WeeklyFaceMinute)->UseManualTime();

// The same minute of an idle select loop with a half-second timer.
static void BM_WeeklyFaceMinute_Baseline(benchmark::State& state) { gui_bench_idle_loop(state, 120, 500, 500, true); }
BENCHMARK(BM_WeeklyFaceMinute_Baseline)->UseManualTime();
