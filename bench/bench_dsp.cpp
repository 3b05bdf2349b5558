// The voice DSP's host port: one control message's round trip through the
// FIFOs (the host frames and writes a status request, the simulated DSP
// answers at once, the host reads and dispatches the answer) against a bare
// copy of the same words through the HPI window, and the download of a DSP
// image's core code against a bare copy of the same bytes through the window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/dsp_hpi.h"
#include "pform/application/dsp/dsp_loader.h"
#include "pform/application/dsp/dsp_msg.h"
#include "sim/board.h"
#include "sim/dsp_image.h"
#include "sim/dsp_model.h"
#include "sim/sim.h"
#include "target/dsp_hpi.h"

namespace {

// A booted DSP with the image converted from memory (no flash needed).
struct Booted {
  std::vector<uint8_t> image;
  sim::DspImageSpec spec;
  explicit Booted(uint32_t words) {
    sim::kernel_reset();
    sim::clock_set_manual(true);
    sim::kernel_start_services();
    sim::console_set_echo(false);
    spec = sim::dsp_image_default(words);
    image = sim::dsp_image_build(spec);
    dspld_convert_images(&dspld_image_list, image.data() + FLASH_IMAGE_HEADER_BYTES,
                         image.size() - FLASH_IMAGE_HEADER_BYTES);
    hwu_dsp_init();
    ok = dsp_download(0, 0) == 1;
  }
  ~Booted() { dspld_free_images(&dspld_image_list); }
  bool ok = false;
};

// Takes what the DSP sent (the restart and ready indications of the boot).
void drain() {
  alignas(4) uint8_t buf[DSP_SIG_BUFFER];
  while (dsp_read_sig_from_fifo(buf) > 0) {
  }
}

void BM_DspControlRoundTrip(benchmark::State& state) {
  Booted dsp(64);
  if (!dsp.ok) {
    state.SkipWithError("the DSP did not boot");
    return;
  }
  drain();
  alignas(4) uint8_t buf[DSP_SIG_BUFFER];
  for (auto _ : state) {
    dsp_status_request(0);                 // frame, write, the DSP answers
    int n = dsp_read_sig_from_fifo(buf);   // the answer, as DSPR reads it
    if (n <= 0) state.SkipWithError("no answer");
    dsp_recv_msg(buf, n);
    benchmark::DoNotOptimize(buf);
  }
}
BENCHMARK(BM_DspControlRoundTrip)->Unit(benchmark::kMicrosecond);

// The same words, bare: the 8-byte request out and the 16-byte answer in,
// through the window.
void BM_DspControlRoundTrip_Baseline(benchmark::State& state) {
  Booted dsp(64);
  uint32_t out = HPI_LOW_BASE + 0x1F000, in = HPI_LOW_BASE + 0x1F100;
  for (auto _ : state) {
    mmio_write32(out, 0x00080801);
    mmio_write32(out + 4, 0x00080000);
    uint32_t sum = 0;
    for (int i = 0; i < 4; ++i) sum += mmio_read32(in + 4 * i);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DspControlRoundTrip_Baseline)->Unit(benchmark::kMicrosecond);

void BM_DspImageDownload(benchmark::State& state) {
  Booted dsp(uint32_t(state.range(0)));
  for (auto _ : state) {
    dimhw_init_dsp();
    dsp_core_dl(dsp_image_list_ptr);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 3 * 2 * state.range(0));
}
BENCHMARK(BM_DspImageDownload)->Arg(8192)->Unit(benchmark::kMicrosecond);

// The sections' bytes written straight into the window, 32 bits at a time.
void BM_DspImageDownload_Baseline(benchmark::State& state) {
  Booted dsp(uint32_t(state.range(0)));
  for (auto _ : state) {
    for (const sim::DspSection& s : dsp.spec.sections) {
      uint32_t a = s.word_addr * 2;
      for (size_t i = 0; i + 1 < s.words.size(); i += 2, a += 4) {
        uint32_t base = a <= HPI_LOW_LIMIT ? HPI_LOW_BASE : HPI_HIGH_WRITE_BASE;
        mmio_write32(base + a, (uint32_t(s.words[i]) << 16) | s.words[i + 1]);
      }
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 3 * 2 * state.range(0));
}
BENCHMARK(BM_DspImageDownload_Baseline)->Arg(8192)->Unit(benchmark::kMicrosecond);

}  // namespace
