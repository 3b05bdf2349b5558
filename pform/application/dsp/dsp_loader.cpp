// The DSP image loader (see dsp_loader.h): the fetch from flash, the walk of
// the image headers, the overlay tables and the core code's section stream,
// the codec list, and the shell display of the images.
#include "pform/application/dsp/dsp_loader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/fmm.h"
#include "bsp/flash/sys_env.h"
#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/net/netutl_retrieve.h"
#include "target/dsp_hpi.h"
#include "vx_io.h"

// Turns a DSP program image into a list of records and prints those records on request.
// hwu_get_dsp_image has to run first: it drops the old records, fetches the image and sets the
// start pointer and size, which dspld_init_images hands to dspld_convert_images. The conversion
// follows the header chain once to count the images and again to fill a record for each, and it
// publishes the list only when all of them succeed. The records point into the fetched buffer for
// code, pages and text, so they must not outlive it. Header and section fields are read through
// dspld_pos cursors, which fail at the end of the data.
dspld_image_list_t dspld_image_list = {0, nullptr};
dspld_image_list_t* dsp_image_list_ptr = &dspld_image_list;
// Null until a fetch succeeds, and null again as soon as the next fetch starts.
// dspld_convert_images takes null as "no image", so a failed fetch followed by dspld_init_images
// ends in an error line and an empty list.
const uint8_t* gg_dsp_code_ptr = nullptr;
size_t gg_dsp_code_size = 0;

namespace {

// Stands in for the information page when a header gives offset 0, so that rec.ipage can be read
// without a null test. Every capability then reads as 0, and since each codec mask has a bit set,
// the codec list comes out empty.
const uint8_t dspld_null_ipage[DSPLD_IPAGE_WORDS * 2] = {};
const uint8_t dspld_micro_null_ipage[DSPLD_IPAGE_WORDS * 2] = {};
const char kNoDescription[] = "(none)";

// The image as fetched (its buffer goes at the next fetch).
hwu_image_desc& fetched() {
  // Built on the first call and never destroyed, so no destructor runs at program exit while
  // records may still point into the buffer.
  static auto* d = new hwu_image_desc;
  return *d;
}

// One codec the DSP may offer. It counts as present when all bits of mask are set in
// information-page word number `word` and all bits of feature_mask are set in word 10. encap_mask
// then selects the encapsulations, using the bit values of dspEncapMap; its bit 0x8 means all of
// them.
struct CodecMapEntry {
  uint16_t word, mask, zero, feature_mask;
  uint32_t encap_mask, codec_type;
  const char* name;
};
// A codec type may have several rows, one for each way it can be enabled: type 0x80 has three,
// each with its own encapsulation bit. dspld_codec_type_to_string returns the first match, so rows
// that share a type should share a name. One capability bit may also serve several rows: word 0
// bit 0x8000 gives both 0x09 and 0x90.
const CodecMapEntry dspCodecsMap[40] = {
    {0, 0x0004, 0, 0x0000, 0x1803, 0x51, "G723 6.3K        "},
    {0, 0x0008, 0, 0x0000, 0x1803, 0x50, "G723 5.3K        "},
    {0, 0x0010, 0, 0x0000, 0x1803, 0x44, "G729A            "},
    {0, 0x0020, 0, 0x0000, 0x1803, 0x43, "G729             "},
    {0, 0x0040, 0, 0x0010, 0x1803, 0x15, "G727 40K         "},
    {0, 0x0080, 0, 0x0010, 0x1803, 0x14, "G727 32K         "},
    {0, 0x0100, 0, 0x0010, 0x1803, 0x49, "G727 24K         "},
    {0, 0x0200, 0, 0x0010, 0x1803, 0x48, "G727 16K         "},
    {0, 0x0400, 0, 0x0010, 0x1803, 0x0D, "G726 40K         "},
    {0, 0x0800, 0, 0x0010, 0x1803, 0x0C, "G726 32K         "},
    {0, 0x1000, 0, 0x0010, 0x1803, 0x0B, "G726 24K         "},
    {0, 0x2000, 0, 0x0010, 0x1803, 0x0A, "G726 16K         "},
    {0, 0x0400, 0, 0x0010, 0x0002, 0x11, "G726 40K MSBF    "},
    {0, 0x0800, 0, 0x0010, 0x0002, 0x10, "G726 32K MSBF    "},
    {0, 0x1000, 0, 0x0010, 0x0002, 0x0F, "G726 24K MSBF    "},
    {0, 0x2000, 0, 0x0010, 0x0002, 0x0E, "G726 16K MSBF    "},
    {0, 0x4000, 0, 0x0000, 0x1803, 0x08, "G711 A-law       "},
    {0, 0x4000, 0, 0x0004, 0x0004, 0x08, "G711 A-law       "},
    {0, 0x8000, 0, 0x0000, 0x1803, 0x09, "G711 mu-law      "},
    {0, 0x8000, 0, 0x0004, 0x0004, 0x09, "G711 mu-law      "},
    {0, 0x8000, 0, 0x0000, 0x1803, 0x90, "Clear Channel    "},
    {11, 0x0001, 0, 0x0000, 0x1803, 0x42, "G728 16K         "},
    {11, 0x0008, 0, 0x0000, 0x1803, 0x45, "G729E            "},
    {11, 0x0010, 0, 0x0000, 0x0008, 0xB0, "V.90 & V.34      "},
    {11, 0x0020, 0, 0x0000, 0x0008, 0xB1, "<=V.32           "},
    {11, 0x0040, 0, 0x0000, 0x1803, 0x4A, "GSM EFR          "},
    {11, 0x0080, 0, 0x0000, 0x1803, 0x4B, "GSM FR           "},
    {11, 0x0200, 0, 0x0000, 0x0008, 0xB4, "Fax Temination   "},
    {11, 0x0400, 0, 0x0000, 0x0008, 0xB5, "Clear Data       "},
    {11, 0x1000, 0, 0x0000, 0x1803, 0xB2, "V.22 Modem Relay "},
    {15, 0x0001, 0, 0x0000, 0x1803, 0x60, "G722 64K         "},
    {15, 0x0002, 0, 0x0000, 0x1803, 0x61, "G722 56K         "},
    {15, 0x0004, 0, 0x0000, 0x1803, 0x62, "G722 48K         "},
    {15, 0x2000, 0, 0x0000, 0x0008, 0xB3, "K56Flex          "},
    {15, 0x8000, 0, 0x0000, 0x0008, 0xB7, "V.92             "},
    {10, 0x0200, 0, 0x0000, 0x0008, 0xB6, "Signaling Only   "},
    {19, 0x0001, 0, 0x0000, 0x0002, 0x80, "Fax Relay        "},
    {19, 0x0002, 0, 0x0000, 0x0001, 0x80, "Fax Relay        "},
    {19, 0x0004, 0, 0x0000, 0x0800, 0x80, "Fax Relay        "},
    {19, 0x0008, 0, 0x0000, 0x0002, 0x81, "T.38 Fax Relay   "},
};

// One encapsulation: mask is its bit both in information-page word 10 and in
// CodecMapEntry::encap_mask, and type is the value stored in the codec list.
struct EncapMapEntry {
  uint32_t mask, zero;
  uint16_t type, zero2;
  const char* name;
};
// No encap_mask in dspCodecsMap holds 0x8000, so type 4 is reached only through the special cases
// in dspld_process_codecs.
const EncapMapEntry dspEncapMap[6] = {
    {0x0001, 0, 2, 0, "FRF 11     "}, {0x0002, 0, 3, 0, "RTP        "}, {0x1000, 0, 1, 0, "TELOGY-3   "},
    {0x8000, 0, 4, 0, "UDP        "}, {0x0800, 0, 5, 0, "AAL2       "}, {0x0004, 0, 7, 0, "AAL1       "},
};

// Indexed by information-page word 8, as kPlatforms is by word 9, so the order matters.
// dspi_display_image tests against the literals 17 and 4, which have to change together with these
// sizes.
const char* const kProcessors[17] = {"C542",  "C548F/C549F", "C5420", "C5402", "C5410", "HERC",
                                     "C5409", "C5421",       "C5472", "C549/5409", "C5441", "C5510",
                                     "C5560", "VDSP",        "C5440", "TITAN", "C6416"};
const char* const kPlatforms[4] = {"GG2E", "VPBX", "TNET501", "TNET1050"};

// The format attribute makes the compiler check the arguments against the format string, as it
// does for printf.
void err(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void err(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vx::vprintf(fmt, ap);
  va_end(ap);
}

// The first test must come first: with off beyond size, the unsigned subtraction would wrap to a
// huge value and let the read through.
bool fits(const dspld_pos& p, size_t n) { return p.off <= p.size && n <= p.size - p.off; }

// The position of `offset` bytes from `from`, when that lies inside the image.
bool at(const dspld_pos& from, uint64_t offset, size_t need, dspld_pos& out) {
  // Summed in 64 bits so that a large 32-bit offset from the image cannot wrap back into range
  // where size_t is 32 bits. A need of 0 checks the start only, and a position exactly at the end
  // passes. `out` is left alone on failure.
  uint64_t o = uint64_t(from.off) + offset;
  if (o > from.size || need > from.size - o) return false;
  out = from;
  out.off = size_t(o);
  return true;
}

uint32_t addr_of(const dspld_pos& p) { return uint32_t(p.off); }

// Does no range check: the page must hold DSPLD_IPAGE_WORDS words and k must stay below that. The
// highest word read in this code is 24, the last of aer_inst.
uint16_t ipage_word(const uint8_t* ipage, int k) { return q_be16(ipage + 2 * k); }

// Checks the section stream of a core code: every section's data inside the
// code, every destination inside DSP memory, no two sections overlapping,
// an end marker and a checksum that matches. Empty when sound, else why not.
std::string check_sections(const uint8_t* data, uint32_t size, uint32_t flags) {
  dspld_pos p{data, size, 0};
  int width = dspld_unit_width(flags);
  // Destination of one section in DSP memory, as bytes from `from` up to but not including `to`; n
  // is its number, counted from 1, for the error text.
  struct Range { uint64_t from, to; int n; };
  std::vector<Range> ranges;
  uint16_t sum = 0;
  char why[128];
  for (int n = 1;; ++n) {
    uint32_t count = 0, addr = 0;
    uint16_t type = 0;
    if (!dspi_read_dsp32(p, count, flags)) return "the section stream has no end";
    // The end marker is the count alone; no address or type follows it, and the next 16 bits are
    // the checksum.
    if (count == 0) break;
    if (n > DSPLD_MAX_SECTIONS) return "too many sections";
    if (!dspi_read_dsp32(p, addr, flags) || !dspi_read_dsp16(p, type, flags)) return "a section header runs past the code";
    // The number of 16-bit words the data fills in the stream, rounded up. For count 5, a unit
    // width of 1 gives (5 + 1) / 2 = 3 words, width 2 gives 11 / 2 = 5 and width 4 gives 21 / 2 =
    // 10.
    uint64_t units = (uint64_t(width) * count + 1) / 2;
    // the download copies count x 2 bytes from here, whatever the unit width
    if (units * 2 > p.size - p.off || uint64_t(count) * 2 > p.size - p.off) {
      std::snprintf(why, sizeof why, "section %d (%u words) runs past the code", n, count);
      return why;
    }
    // DSP addresses count 16-bit words, so both address and count are doubled to get bytes:
    // address 0x100 with count 0x10 covers 0x200 up to 0x220. The 64-bit arithmetic keeps an
    // address near the top of the 32-bit range from wrapping past the test below.
    uint64_t from = uint64_t(addr) * 2, to = from + uint64_t(count) * 2;
    if (to > DSP_MEMORY_BYTES) {
      std::snprintf(why, sizeof why, "section %d at 0x%08X (%u words) lies outside DSP memory", n, addr, count);
      return why;
    }
    ranges.push_back({from, to, n});
    for (uint64_t i = 0; i < units; ++i) {
      uint16_t w = 0;
      // The result needs no test, because the bounds check above already covered units x 2 bytes.
      dspi_read_dsp16(p, w, flags);
      // The checksum covers data words only, not the count, address and type fields. The words are
      // combined after byte-order conversion, so the flags must be right for it to match.
      sum ^= w;
    }
  }
  uint16_t stored = 0;
  if (!dspi_read_dsp16(p, stored, flags)) return "the checksum is missing";
  if (stored != sum) {
    std::snprintf(why, sizeof why, "checksum 0x%4.4X, computed 0x%4.4X", stored, sum);
    return why;
  }
  // Once sorted by start, comparing neighbours is enough: if any two sections overlap, at least
  // one neighbouring pair does too. Sections that merely touch, one ending where the next starts,
  // are accepted.
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.from < b.from; });
  for (size_t i = 1; i < ranges.size(); ++i) {
    if (ranges[i].from < ranges[i - 1].to) {
      std::snprintf(why, sizeof why, "sections %d and %d overlap", ranges[i - 1].n, ranges[i].n);
      return why;
    }
  }
  return "";
}

// Fills a record from the image header at `hp`; the lists get their counts
// and, when they have arrays, their elements. False (with an error line)
// when something the header names lies outside the image or is damaged.
bool fill_record(dspld_image_rec& rec, const dspld_header& h, const dspld_pos& hp, bool check) {
  // The caller sets both list heads before the call, and they are saved here because the memset
  // clears the whole record. The incoming overlay count is the room in the overlay array; it is
  // read now because the count is overwritten at the end.
  dspld_codec_list* codecs = rec.codecs;
  dspld_overlay_list* overlays = rec.overlays;
  uint16_t overlay_room = overlays->count;
  std::memset(&rec, 0, sizeof rec);
  rec.codecs = codecs;
  rec.overlays = overlays;
  rec.image_id = h.image_id;
  dspld_pos q;
  if (h.ipage == 0) {
    rec.ipage = dspld_null_ipage;
  } else if (at(hp, h.ipage, DSPLD_IPAGE_WORDS * 2, q)) {
    rec.ipage = q.base + q.off;
  } else {
    err("Error: DSP image 0x%8.8X: information page outside the image\n", h.image_id);
    return false;
  }
  // Offsets in the header count from the header's own first byte, hp, not from the start of the
  // image. For this page only the start position is checked, since no length is given for it.
  if (h.micro_ipage == 0) {
    rec.micro_ipage = dspld_micro_null_ipage;
  } else if (at(hp, h.micro_ipage, 0, q)) {
    rec.micro_ipage = q.base + q.off;
  } else {
    err("Error: DSP image 0x%8.8X: micro information page outside the image\n", h.image_id);
    return false;
  }
  // The memchr demands a terminating zero inside the image, so that the description can be used as
  // a C string without running off the buffer.
  if (h.description == 0) {
    rec.description = kNoDescription;
  } else if (at(hp, h.description, 0, q) && std::memchr(q.base + q.off, 0, q.size - q.off)) {
    rec.description = reinterpret_cast<const char*>(q.base + q.off);
  } else {
    err("Error: DSP image 0x%8.8X: description text outside the image\n", h.image_id);
    return false;
  }
  const uint8_t* ip = rec.ipage;
  // Single bits are shifted down and masked, so these fields hold 0 or 1: a word 10 of 0x2200 sets
  // tone_detect (bit 9) and ecu (bit 13).
  uint16_t features = ipage_word(ip, 10), codecs2 = ipage_word(ip, 11), cap7 = ipage_word(ip, 19);
  rec.num_channels = ipage_word(ip, 12);
  rec.num_pcm_only_channels = ipage_word(ip, 14);
  rec.ec_tail = ipage_word(ip, 13);
  rec.tone_detect = (features >> 9) & 1;
  rec.digit_relay = (features >> 10) & 1;
  rec.caller_id = ipage_word(ip, 17) & 0x3F;
  rec.ecu = (features >> 13) & 1;
  rec.aer = (features >> 14) & 1;
  rec.conference = (features >> 7) & 1;
  rec.aer_tail = ipage_word(ip, 1);
  rec.adpcm = (features >> 4) & 1;
  rec.long_tail_ec = (features >> 8) & 1;
  rec.aal2 = (features >> 11) & 1;
  rec.feature12 = (features >> 12) & 1;
  rec.hdlc = (codecs2 >> 11) & 1;
  rec.fax_proprietary = cap7 & 1;
  rec.fax_frf11 = (cap7 >> 1) & 1;
  rec.fax_aal2 = (cap7 >> 2) & 1;
  rec.fax_t38 = (cap7 >> 3) & 1;
  rec.vqmon = (features >> 3) & 1;
  rec.plc = (cap7 >> 6) & 1;
  rec.nmu = (cap7 >> 7) & 1;
  rec.mips_agent = (cap7 >> 8) & 1;
  rec.frame_size = ipage_word(ip, 20);
  rec.codecs2_bit1 = (codecs2 >> 1) & 1;
  rec.codecs2_bit2 = (codecs2 >> 2) & 1;
  rec.pcm_lbrc_overlay = (ipage_word(ip, 15) >> 3) & 1;
  // Word 8 goes in the upper half and word 9 in the lower: 5 and 1 give 0x00050001.
  rec.proc_platform = (uint32_t(ipage_word(ip, 8)) << 16) | ipage_word(ip, 9);
  for (int i = 0; i < 4; ++i) rec.aer_inst[i] = ipage_word(ip, 21 + i);
  // Sets the codec count on every call but stores elements only if the array exists, which is what
  // makes the two passes of dspld_convert_images work.
  dspld_process_codecs(rec.codecs, ip);

  // The count limit is tested before the multiplication, so the table size stays at or below 256 x
  // 16 = 4096 bytes and cannot overflow.
  if (h.overlay_count > DSPLD_MAX_OVERLAYS || !at(hp, h.overlay_table, size_t(h.overlay_count) * DSPLD_OVERLAY_HEADER_BYTES, q)) {
    err("Error: DSP image 0x%8.8X: overlay table outside the image\n", h.image_id);
    return false;
  }
  uint16_t met = 0;
  bool have_core = false;
  for (uint32_t i = 0; i < h.overlay_count; ++i) {
    dspld_overlay_header o;
    // Moves q on by one 16-byte entry. It cannot fail here, since the whole table was checked
    // above.
    dspld_read_overlay_header(o, q);
    dspld_pos d;
    if (!at(hp, o.offset, o.size, d)) {
      err("Error: DSP image 0x%8.8X: overlay 0x%8.8X outside the image\n", h.image_id, o.id);
      return false;
    }
    const uint8_t* data = d.base + d.off;
    // Overlay id 0 marks the core code, which goes into the record itself and is not counted in
    // the overlay list. An image without one still succeeds, leaving core null and core_size 0.
    if (o.id == 0) {
      if (have_core) {
        err("Error: DSP image 0x%8.8X: more than one core code\n", h.image_id);
        return false;
      }
      have_core = true;
      rec.core_size = o.size;
      rec.core_flags = o.flags;
      rec.core = data;
      // The section walk is costly and the bytes do not change between passes, so only the first
      // pass asks for it. Code flagged as not for download is not checked as a section stream.
      if (check && !(o.flags & DSPLD_CORE_NO_DOWNLOAD)) {
        std::string why = check_sections(data, o.size, o.flags);
        if (!why.empty()) {
          err("Error: DSP image 0x%8.8X: core code damaged: %s\n", h.image_id, why.c_str());
          return false;
        }
      }
    } else {
      // Stores only within the room given, yet met counts on, so a pass without an array reports
      // the size to allocate.
      if (overlays->elems && met < overlay_room) overlays->elems[met] = {o.id, o.flags, o.size, data};
      ++met;
    }
  }
  overlays->count = met;
  return true;
}

}  // namespace

// ------------------------------------------------------------ readers

bool dspld_read_micro16(dspld_pos& pos, uint16_t& value) {
  if (!fits(pos, 2)) return false;
  value = q_be16(pos.base + pos.off);
  pos.off += 2;
  return true;
}

bool dspld_read_micro32(dspld_pos& pos, uint32_t& value) {
  if (!fits(pos, 4)) return false;
  value = q_be32(pos.base + pos.off);
  pos.off += 4;
  return true;
}

bool dspld_read_micro32_endian(dspld_pos& pos, uint32_t& value) { return dspld_read_micro32(pos, value); }

// The flags are those of the core or overlay being read. They decide the byte order of its stream,
// whereas the headers around it are read as big-endian.
bool dspi_read_dsp16(dspld_pos& pos, uint16_t& value, uint32_t flags) {
  if (!fits(pos, 2)) return false;
  const uint8_t* p = pos.base + pos.off;
  value = (flags & DSPLD_CORE_LITTLE_ENDIAN) ? uint16_t(p[0] | (p[1] << 8)) : q_be16(p);
  pos.off += 2;
  return true;
}

bool dspi_read_dsp32(dspld_pos& pos, uint32_t& value, uint32_t flags) {
  if (!fits(pos, 4)) return false;
  const uint8_t* p = pos.base + pos.off;
  if (flags & DSPLD_CORE_LITTLE_ENDIAN) {
    value = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  } else {
    // Each half is big-endian but the halves are swapped: bytes 00 10 00 00 read as 0x00000010,
    // and 12 34 56 78 as 0x56781234. The little-endian branch is a plain 32-bit little-endian
    // value.
    value = uint32_t(q_be16(p)) | (uint32_t(q_be16(p + 2)) << 16);  // the low-order word first
  }
  pos.off += 4;
  return true;
}

// The 8-bit flag wins if both width flags are set; with neither, a unit is 16 bits.
int dspld_unit_width(uint32_t flags) {
  if (flags & DSPLD_CORE_8BIT) return 1;
  if (flags & DSPLD_CORE_32BIT) return 4;
  return 2;
}

bool dspld_read_flash_header(uint32_t header[9], dspld_pos& pos) {
  // Reads through a copy, so pos stays at the header. The caller relies on that: offset word 2
  // counts from there, and when the magic does not match, an image header is looked for at the
  // same place.
  dspld_pos p = pos;
  for (int i = 0; i < 9; ++i)
    if (!dspld_read_micro32(p, header[i])) return false;
  return header[0] == FLASH_IMAGE_MAGIC;
}

bool dspld_read_header(dspld_header& h, dspld_pos& pos) {
  // Also reads through a copy and leaves pos on the header's first byte, since the header's
  // offsets and the chain offset count from it. The reads follow the field order in the image. On
  // failure h may be partly overwritten.
  dspld_pos p = pos;
  if (!dspld_read_micro16(p, h.magic) || !dspld_read_micro16(p, h.unused) || !dspld_read_micro32(p, h.image_id) ||
      !dspld_read_micro32(p, h.overlay_count) || !dspld_read_micro32(p, h.overlay_table) ||
      !dspld_read_micro32(p, h.ipage) || !dspld_read_micro32(p, h.micro_ipage) ||
      !dspld_read_micro32(p, h.description) || !dspld_read_micro32(p, h.next))
    return false;
  return h.magic == DSPLD_IMAGE_MAGIC;
}

bool dspld_next_header(dspld_header& h, dspld_pos& pos) {
  // the chain only runs forward, so it always ends
  if (h.next == 0) return dspld_read_header(h, pos);
  dspld_pos q;
  // An offset under 32 would land inside the current header. Requiring at least that much makes
  // every step move forward.
  if (h.next < DSPLD_IMAGE_HEADER_BYTES || !at(pos, h.next, DSPLD_IMAGE_HEADER_BYTES, q)) return false;
  pos = q;
  return dspld_read_header(h, pos);
}

// Unlike dspld_read_header, this advances pos, so repeated calls walk the overlay table.
bool dspld_read_overlay_header(dspld_overlay_header& h, dspld_pos& pos) {
  return dspld_read_micro32(pos, h.id) && dspld_read_micro32(pos, h.flags) && dspld_read_micro32(pos, h.offset) &&
         dspld_read_micro32(pos, h.size);
}

uint16_t dspld_ipage_word(const dspld_image_rec& rec, int k) {
  // A null page or a word number outside 0 to 24 gives 0, which looks the same as a word that
  // holds 0.
  return rec.ipage && k >= 0 && k < DSPLD_IPAGE_WORDS ? ipage_word(rec.ipage, k) : 0;
}

// ------------------------------------------------------------ tables

const char* dspld_codec_type_to_string(uint32_t type) {
  for (const auto& e : dspCodecsMap)
    if (e.codec_type == type) return e.name;
  return "(unknown codec type)";
}

const char* dspld_encap_to_string(uint32_t type) {
  for (const auto& e : dspEncapMap)
    if (e.type == type) return e.name;
  return "(unknown encap)";
}

// Crosses each enabled codec with the encapsulations open to it. The elements are written without
// a bound, so an array must come from an earlier counting run on the same page. At most 40 x 6 =
// 240 elements result, well within the 16-bit count.
void dspld_process_codecs(dspld_codec_list* list, const uint8_t* ipage) {
  uint16_t f = ipage_word(ipage, 10);
  uint16_t n = 0;
  for (const auto& c : dspCodecsMap) {
    if ((ipage_word(ipage, c.word) & c.mask) != c.mask) continue;
    if ((c.feature_mask & f) != c.feature_mask) continue;
    for (const auto& e : dspEncapMap) {
      // Normally the encapsulation bit must be set in both word 10 and the codec's encap_mask.
      // With word 10 at 0x0802, codec 0x51 (encap_mask 0x1803) gets types 3 and 5. Codecs with bit
      // 0x8 get all six types whatever word 10 says, and codec 0x81 gets type 4 as well.
      bool add = (c.encap_mask & 0x8) || ((e.mask & f) == e.mask && (e.mask & c.encap_mask) == e.mask) ||
                 (e.type == 4 && c.codec_type == 0x81);
      if (!add) continue;
      if (list->elems) list->elems[n] = {uint16_t(c.codec_type), 0, e.type};
      ++n;
    }
  }
  list->count = n;
}

// ------------------------------------------------------------ conversion

void dspld_free_images(dspld_image_list_t* list) {
  // Works on a half-built list too: records not yet reached are all zero, so their null heads are
  // skipped, and free accepts null element arrays. The element arrays must go before the heads
  // that hold them.
  if (!list) return;
  if (list->images) {
    for (uint16_t i = 0; i < list->count; ++i) {
      dspld_image_rec& r = list->images[i];
      if (r.codecs) std::free(r.codecs->elems);
      if (r.overlays) std::free(r.overlays->elems);
    }
    // the heads were allocated as arrays with the records
    std::free(list->images[0].codecs);
    std::free(list->images[0].overlays);
    std::free(list->images);
  }
  list->count = 0;
  list->images = nullptr;
}

int dspld_convert_images(dspld_image_list_t* list, const uint8_t* start, size_t size) {
  // The old list goes first, so the caller is left with an empty list on every failure path below.
  dspld_free_images(list);
  if (!start) {
    err("Error: no DSP Image present\n");
    return 0;
  }
  dspld_pos pos{start, size, 0};
  uint32_t fh[9];
  // A second flash header is optional. If its magic is absent, the image header is expected right
  // at the start.
  if (dspld_read_flash_header(fh, pos)) {
    if (fh[8] & FLASH_IMAGE_OPT_COMPRESSED) {
      err("Error: DSP Image is compressed\n");
      return 0;
    }
    // Only a warning: options of 0x4 pass silently and 0x6 warns and goes on, while any value with
    // bit 0x1 was refused above.
    if ((fh[8] & ~FLASH_IMAGE_OPT_COMPRESSED) != FLASH_IMAGE_OPT_DSP)
      err("Warning: DSP Image is not marked as a DSP image\n");
    dspld_pos q;
    if (!at(pos, fh[2], 0, q)) {
      err("Error: DSP Image header does not appear correct addr=%8.8lX\n", (unsigned long)fh[2]);
      return 0;
    }
    pos = q;
  }
  dspld_header h;
  if (!dspld_read_header(h, pos)) {
    err("Error: DSP Image header does not appear correct addr=%8.8lX\n", (unsigned long)addr_of(pos));
    return 0;
  }
  // Remembered because the counting loop moves pos to the last header, while the fill loop has to
  // begin at the first.
  dspld_pos first = pos;
  int n = 1;
  while (h.next != 0) {
    // The limit also keeps n far inside the 16-bit count of the list.
    if (n >= DSPLD_MAX_IMAGES || !dspld_next_header(h, pos)) {
      err("Error: DSP Image header #%d does not appear correct addr=%8.8lX\n", n + 1,
          (unsigned long)(addr_of(pos) + h.next));
      return 0;
    }
    ++n;
  }
  // Zeroed memory matters here: dspld_free_images tells unfilled records by their null pointers.
  auto* recs = static_cast<dspld_image_rec*>(std::calloc(size_t(n), sizeof(dspld_image_rec)));
  if (!recs) {
    err("Error: Can't allocate space for %d DSP images\n", n);
    return 0;
  }
  auto* codec_heads = static_cast<dspld_codec_list*>(std::calloc(size_t(n), sizeof(dspld_codec_list)));
  auto* overlay_heads = static_cast<dspld_overlay_list*>(std::calloc(size_t(n), sizeof(dspld_overlay_list)));
  dspld_image_list_t built{uint16_t(n), recs};
  // Record 0 must hold the start of both head arrays before any failure path calls
  // dspld_free_images, which frees them through it.
  recs[0].codecs = codec_heads;
  recs[0].overlays = overlay_heads;
  if (!codec_heads || !overlay_heads) {
    err(!codec_heads ? "Error: Can't allocate space for %d codec lists\n"
                     : "Error: Can't allocate space for %d overlay lists\n", n);
    std::free(codec_heads);
    std::free(overlay_heads);
    std::free(recs);
    return 0;
  }
  pos = first;
  if (!dspld_read_header(h, pos)) {
    err("Error: DSP image header incorrect on 2nd read\n");
    dspld_free_images(&built);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    dspld_image_rec& r = recs[i];
    r.codecs = &codec_heads[i];
    r.overlays = &overlay_heads[i];
    r.codecs->count = 30000;
    r.codecs->elems = nullptr;
    r.overlays->count = 30000;
    // With no arrays present, the first fill_record call only counts and checks, and replaces both
    // counts with the real numbers.
    r.overlays->elems = nullptr;
    if (!fill_record(r, h, pos, true)) {
      dspld_free_images(&built);
      return 0;
    }
    uint16_t codecs = r.codecs->count, overlays = r.overlays->count;
    // An element takes three 16-bit fields, 6 bytes, so 8 bytes each is enough. At least one is
    // requested, because calloc may return null for a size of zero and that would look like a
    // failed allocation.
    r.codecs->elems = static_cast<dspld_codec_elem*>(std::calloc(codecs ? codecs : 1, 8));
    if (!r.codecs->elems) {
      err("Error: Can't allocate space for %d codec descriptiors for image 0x%8.8X\n", codecs, r.image_id);
      dspld_free_images(&built);
      return 0;
    }
    if (overlays) {
      r.overlays->elems = static_cast<dspld_overlay_elem*>(std::calloc(overlays, sizeof(dspld_overlay_elem)));
      if (!r.overlays->elems) {
        err("Error: Can't allocate space for %d overlay descriptiors for image 0x%8.8X\n", overlays, r.image_id);
        dspld_free_images(&built);
        return 0;
      }
    }
    // fill_record takes this count as the room in the new array.
    r.overlays->count = overlays;
    // Same header and same bytes as the pass that just succeeded, so the result is not tested and
    // the section check is skipped.
    fill_record(r, h, pos, false);
    if (!dspld_next_header(h, pos)) {
      err("Error: DSP image header number %d incorrect on 2nd read\n", i);
      dspld_free_images(&built);
      return 0;
    }
  }
  *list = built;
  return 1;
}

int dspld_init_images() {
  return dspld_convert_images(&dspld_image_list, gg_dsp_code_ptr, gg_dsp_code_size) > 0 ? 1 : 0;
}

int hwu_get_dsp_image() {
  // the records point into the buffer that this fetch gives back: they go
  // first, so that nothing reads a freed image when the fetch fails
  dspld_free_images(&dspld_image_list);
  gg_dsp_code_ptr = nullptr;
  gg_dsp_code_size = 0;
  hwu_image_desc& d = fetched();
  d.kind = HWU_KIND_DSP;
  char name[8] = "";
  uint32_t method = hwu_get_retrieval_method(HWU_KIND_DSP, name);
  // Having no retrieval method is reported only through the return value; the failures below also
  // print a reason where they can find one.
  if (method == HWU_METHOD_NONE) return 0;
  if (!hwu_retrieve_image(method, &d, name)) {
    // why the flash area gave nothing
    uint32_t base = 0, section = 0;
    const char* sz = sys_getenv("DSP_SIZE");
    // An absent DSP_SIZE counts as 0 and so ends in the "no DSP image" message. If the section
    // exists and the size is in range, nothing is printed here.
    unsigned long want = sz ? std::strtoul(sz, nullptr, 10) : 0;
    if (FMMGetSectionInfo("DSP", &base, &section) != 0) vx::printf("DSP: no flash section DSP\n");
    else if (want > section)
      vx::printf("DSP: DSP_SIZE %lu exceeds the DSP section (%u bytes); the image is not used\n", want, section);
    else if (want < FLASH_IMAGE_HEADER_BYTES) vx::printf("DSP: no DSP image in the flash (DSP_SIZE %lu)\n", want);
    return 0;
  }
  // Must precede the magic test, which reads the first four bytes of the buffer, and the
  // subtraction below, which would wrap for a shorter image.
  if (d.size < (uint32_t)FLASH_IMAGE_HEADER_BYTES) {
    vx::printf("DSP: no DSP image in the flash (DSP_SIZE %u)\n", (unsigned)d.size);
    return 0;
  }
  if (q_be32(d.buffer) != FLASH_IMAGE_MAGIC) {
    vx::printf("DSP: the DSP section holds no DSP image (magic 0x%08X)\n", q_be32(d.buffer));
    return 0;
  }
  // Set only after every test has passed, so a non-null pointer means an image with the right
  // magic was fetched.
  gg_dsp_code_ptr = d.buffer + FLASH_IMAGE_HEADER_BYTES;
  gg_dsp_code_size = d.size - FLASH_IMAGE_HEADER_BYTES;
  return 1;
}

// ------------------------------------------------------------ display

namespace {

// Prints a text wrapped at 78 columns, continuation lines indented by 20.
void print_wrapped(const std::string& text) {
  const size_t width = 78;
  std::string rest = text;
  bool first = true;
  while (!rest.empty()) {
    size_t room = first ? width : width - 20;
    std::string line = rest.substr(0, std::min(room, rest.size()));
    if (line.size() < rest.size()) {
      // Breaks after the last space that fits and keeps the space on the line, so no text is lost.
      // A word longer than the line is cut at the width. Each round removes at least one
      // character, so the loop ends.
      size_t cut = line.find_last_of(' ');
      if (cut != std::string::npos && cut > 0) line = line.substr(0, cut + 1);
    }
    rest = rest.substr(line.size());
    vx::printf("%s%s\n", first ? "" : "                    ", line.substr(0, 256).c_str());
    first = false;
  }
}

std::string desc_line(const char* d, int k) {
  std::string s = d ? d : "";
  for (int i = 0; i < k; ++i) {
    size_t nl = s.find('\n');
    if (nl == std::string::npos) return "";
    s = s.substr(nl + 1);
  }
  return s.substr(0, s.find('\n'));
}

// Walks the section stream as check_sections does, but prints it. It has to test every read
// itself, because the conversion checks the streams of core codes only, not those of overlays.
// Level 4 and up adds the data words.
void display_data(const char* prefix, const uint8_t* data, uint32_t size, uint32_t flags, int level) {
  dspld_pos p{data, size, 0};
  int width = dspld_unit_width(flags);
  uint16_t sum = 0;
  if (flags & DSPLD_CORE_NO_DOWNLOAD) {
    vx::printf("%sSection addr=%8.8X size=%8.8X code/data=%d\n", prefix, 0u, size, 0);
    return;
  }
  for (int n = 0; n < DSPLD_MAX_SECTIONS; ++n) {
    uint32_t count = 0, addr = 0;
    uint16_t type = 0;
    if (!dspi_read_dsp32(p, count, flags)) {
      vx::printf("\n*********************** Data ends before section\n");
      return;
    }
    if (count == 0) break;
    if (!dspi_read_dsp32(p, addr, flags) || !dspi_read_dsp16(p, type, flags)) {
      vx::printf("\n*********************** Data ends before section\n");
      return;
    }
    // Address and count are doubled to show bytes, as in check_sections.
    vx::printf("                        Section addr=%8.8X size=%8.8X code/data=%d\n", addr * 2, count * 2, type);
    uint64_t units = (uint64_t(width) * count + 1) / 2;
    for (uint64_t i = 0; i < units; ++i) {
      uint16_t w = 0;
      if (!dspi_read_dsp16(p, w, flags)) {
        vx::printf("\n*********************** Data ends before section\n");
        return;
      }
      sum ^= w;
      if (level >= 4) {
        // Starts a new row every 8 words, labelled with its byte address: with addr 0x100 the rows
        // begin at 0x200, 0x210 and so on.
        if (i % 8 == 0) vx::printf("%s%8.8X: ", i ? "\n" : "", uint32_t(addr * 2 + i * 2));
        vx::printf("%4.4X ", w);
      }
    }
    if (level >= 4) vx::printf("\n");
  }
  uint16_t stored = 0;
  dspi_read_dsp16(p, stored, flags);
  // A row of stars in place of the indent marks a checksum that does not match.
  vx::printf("%sCalc Chksum=%4.4X  Read ChkSum=%4.4X\n", stored == sum ? "                        " : "*********************** ",
             sum, stored);
  if (p.off < p.size)
    vx::printf("*********************** Extra data in overlay at %8.8X to %8.8X\n", uint32_t(p.off), uint32_t(p.size));
}

// Where a part of the image lies, from the loader's start position.
uint32_t offset_of(const uint8_t* p) { return uint32_t(uintptr_t(p) - uintptr_t(gg_dsp_code_ptr)); }

}  // namespace

// Level 1 prints the summary, 2 adds capabilities, codecs and the positions of the code, 3 adds
// the sections and 4 their data.
void dspi_display_image(const dspld_image_rec* rec, int level) {
  if (!rec || level <= 0) return;
  const uint8_t* ip = rec->ipage;
  char build[3] = {'?', 0, 0};
  uint16_t w6 = ipage_word(ip, 6), w7 = ipage_word(ip, 7);
  // The build name is four characters packed two to a word, high byte first: 0x4142 and 0x4331
  // give "ABC1". A word 6 below 256 has no first character, and the name is then "?".
  if (w6 >= 256) {
    build[0] = char(w6 >> 8);
    build[1] = char(w6);
    build[2] = 0;
  }
  std::string name = build;
  if (w6 >= 256) {
    name += char(w7 >> 8);
    name += char(w7);
  }
  uint16_t proc = ipage_word(ip, 8), plat = ipage_word(ip, 9);
  char line[512];
  std::snprintf(line, sizeof line, "Image ID=0x%8.8X %s Build:%s Rel:%d.%d.%d.%d, %s, %s", rec->image_id,
                desc_line(rec->description, 0).c_str(), name.c_str(), ipage_word(ip, 2), ipage_word(ip, 3),
                ipage_word(ip, 4), ipage_word(ip, 5), plat < 4 ? kPlatforms[plat] : "Unknown Platform!",
                proc < 17 ? kProcessors[proc] : "Unknown Processor!");
  std::string text = line;
  if (level >= 2) {
    std::snprintf(line, sizeof line,
                  ", Codecs 0x%4.4X, Codecs2 0x%4.4X, Features 0x%4.4X, Cap4 0x%4.4X, Cap5 0x%4.4X, Cap6 0x%4.4X, "
                  "Cap7 0x%4.4X",
                  ipage_word(ip, 0), ipage_word(ip, 11), ipage_word(ip, 10), ipage_word(ip, 15), ipage_word(ip, 16),
                  ipage_word(ip, 17), ipage_word(ip, 19));
    text += line;
  }
  print_wrapped(text);
  if (level < 2) return;
  vx::printf("  Input File:       %s\n", desc_line(rec->description, 1).c_str());
  vx::printf("  Command Line:     %s\n", desc_line(rec->description, 2).c_str());
  auto yes = [](int v) { return v ? "Supported" : "Not Supported"; };
  vx::printf("  num_channels:          %d\n", rec->num_channels);
  vx::printf("  num_pcm_only_channels: %d\n", rec->num_pcm_only_channels);
  vx::printf("  ec_tail:               %d\n", rec->ec_tail);
  vx::printf("  aer_tail:              %d\n", rec->aer_tail);
  vx::printf("  tone_detect:           %s\n", yes(rec->tone_detect));
  vx::printf("  digit_relay:           %s\n", yes(rec->digit_relay));
  vx::printf("  conference:            %s\n", yes(rec->conference));
  vx::printf("  ecu:                   %s\n", yes(rec->ecu));
  vx::printf("  aer:                   %s\n", yes(rec->aer));
  // The top three bits give the frame size, the highest set one winning, and the low byte the
  // segment count: 0x2004 prints "10 ms" and 4.
  uint16_t fs = rec->frame_size;
  vx::printf("  frame size:            %s\n",
             (fs & 0x8000) ? "5 ms" : (fs & 0x4000) ? "5.5 ms" : (fs & 0x2000) ? "10 ms" : "unknown");
  vx::printf("  Max playout segments:  %d\n", fs & 0xFF);
  static const char* const kUsage[5] = {"gl_hes", "gl_hs", "hf", "hes", "hs"};
  for (int i = 0; i < 4; ++i) {
    std::string usage;
    // Bits 15 down to 11 map to kUsage entries 4 down to 0, so 0x8840 prints tail=64 and usage
    // "hs,gl_hes".
    for (int b = 15; b >= 11; --b)
      if (rec->aer_inst[i] & (1u << b)) usage += std::string(usage.empty() ? "" : ",") + kUsage[b - 11];
    vx::printf("  AER inst %d:            tail=%d ms,usage=%s\n", i, rec->aer_inst[i] & 0xFF, usage.c_str());
  }
  for (uint16_t i = 0; rec->codecs && rec->codecs->elems && i < rec->codecs->count; ++i) {
    const dspld_codec_elem& c = rec->codecs->elems[i];
    vx::printf("%s%s %s vif=%d\n", i == 0 ? "  Codecs:           " : "                    ",
               dspld_codec_type_to_string(c.codec_type), dspld_encap_to_string(c.encap_type), 0);
  }
  vx::printf("  Core code:        p_data=0x%8.8X  size=0x%8.8X\n", offset_of(rec->core), rec->core_size);
  // core is null for an image without overlay id 0, so it is tested before the stream is read.
  if (level >= 3 && rec->core) display_data("                        ", rec->core, rec->core_size, rec->core_flags, level);
  for (uint16_t i = 0; rec->overlays && rec->overlays->elems && i < rec->overlays->count; ++i) {
    const dspld_overlay_elem& o = rec->overlays->elems[i];
    vx::printf("%sID=0x%8.8X p_data=0x%8.8X  size=0x%8.8X\n", "  Overlay:          ", o.id,
               offset_of(o.data), o.size);
    if (level >= 3) display_data("                        ", o.data, o.size, o.flags, level);
  }
}

void dspi_display_images(const dspld_image_list_t* list, int level) {
  if (!list || level <= 0) return;
  for (uint16_t i = 0; i < list->count; ++i) dspi_display_image(&list->images[i], level);
}
