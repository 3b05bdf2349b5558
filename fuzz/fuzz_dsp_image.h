// The entry that feeds arbitrary bytes, as a DSP image fetched from flash,
// to the DSP image loader and its display, and checks what must hold
// afterwards: every record points into the image, every section of a core
// code to be downloaded lies inside the code and inside DSP memory. The
// libFuzzer target and the replay of the committed corpus call it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pform/application/dsp/dsp_loader.h"
#include "target/dsp_hpi.h"

namespace fuzz_entry {

inline bool inside(const uint8_t* p, size_t n, const uint8_t* base, size_t size) {
  uintptr_t a = uintptr_t(p), b = uintptr_t(base);
  return a >= b && a - b <= size && n <= size - (a - b);
}

// 0 when everything held.
inline int dsp_image_one(const uint8_t* data, size_t size) {
  const uint8_t* start = size >= size_t(FLASH_IMAGE_HEADER_BYTES) ? data + FLASH_IMAGE_HEADER_BYTES : data;
  size_t n = size >= size_t(FLASH_IMAGE_HEADER_BYTES) ? size - FLASH_IMAGE_HEADER_BYTES : size;
  dspld_image_list_t list{0, nullptr};
  int bad = 0;
  int ok = dspld_convert_images(&list, size ? start : nullptr, n);
  if (!ok && (list.count || list.images)) ++bad;
  for (uint16_t i = 0; ok && i < list.count; ++i) {
    const dspld_image_rec& r = list.images[i];
    if (r.core && !inside(r.core, r.core_size, start, n)) ++bad;
    if (r.codecs->count > 240) ++bad;
    for (uint16_t k = 0; k < r.overlays->count; ++k)
      if (!inside(r.overlays->elems[k].data, r.overlays->elems[k].size, start, n)) ++bad;
    if (!r.core || (r.core_flags & DSPLD_CORE_NO_DOWNLOAD)) continue;
    // the walk the download makes
    dspld_pos p{r.core, r.core_size, 0};
    for (int s = 0; s < DSPLD_MAX_SECTIONS; ++s) {
      uint32_t count = 0, addr = 0;
      uint16_t type = 0;
      if (!dspi_read_dsp32(p, count, r.core_flags) || count == 0) break;
      if (!dspi_read_dsp32(p, addr, r.core_flags) || !dspi_read_dsp16(p, type, r.core_flags)) { ++bad; break; }
      uint64_t units = (uint64_t(dspld_unit_width(r.core_flags)) * count + 1) / 2;
      if (uint64_t(count) * 2 > p.size - p.off || units * 2 > p.size - p.off) { ++bad; break; }
      if ((uint64_t(addr) + count) * 2 > DSP_MEMORY_BYTES) ++bad;
      p.off += size_t(units * 2);
    }
  }
  const uint8_t* saved = gg_dsp_code_ptr;
  gg_dsp_code_ptr = start;
  dspi_display_images(&list, 4);
  gg_dsp_code_ptr = saved;
  dspld_free_images(&list);
  return bad;
}

}  // namespace fuzz_entry
