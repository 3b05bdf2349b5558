// The DSP image loader: fetches the DSP's program from the flash section
// "DSP" (its size in the boot-environment key DSP_SIZE) and walks the image
// behind its FlashImageHeader into a list of image records: core code,
// overlays, capability page and the codec list the capabilities allow.
// Every offset and count read from the image is checked against the image;
// a damaged image is refused with an error line and nothing of it is used.
//
// Layout (all fields big-endian): FlashImageHeader (36 bytes), optionally a
// second FlashImageHeader, then chained 32-byte image headers, each with a
// table of 16-byte overlay headers, an information page of 16-bit words and
// a description text; the core code (overlay 0) is a stream of sections
// (u32 word count, u32 DSP word address, u16 type, the data) ended by a
// count of 0 and an exclusive-or checksum of the data words.
//
// Not here: writing the core code into the DSP (dsp_boot.h).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t FLASH_IMAGE_MAGIC = 0xFF544E49;
constexpr int FLASH_IMAGE_HEADER_BYTES = 36;
constexpr uint32_t FLASH_IMAGE_OPT_COMPRESSED = 0x1;
constexpr uint32_t FLASH_IMAGE_OPT_DSP = 0x4;
constexpr uint16_t DSPLD_IMAGE_MAGIC = 0x0430;
constexpr int DSPLD_IMAGE_HEADER_BYTES = 32;
constexpr int DSPLD_OVERLAY_HEADER_BYTES = 16;
constexpr int DSPLD_IPAGE_WORDS = 25;
// core flags
constexpr uint32_t DSPLD_CORE_NO_DOWNLOAD = 0x1;
constexpr uint32_t DSPLD_CORE_8BIT = 0x2;
constexpr uint32_t DSPLD_CORE_32BIT = 0x4;
constexpr uint32_t DSPLD_CORE_LITTLE_ENDIAN = 0x8;
// bounds of what the loader takes
constexpr int DSPLD_MAX_IMAGES = 32;
constexpr uint32_t DSPLD_MAX_OVERLAYS = 256;
constexpr int DSPLD_MAX_SECTIONS = 4096;

struct dspld_codec_elem {
  uint16_t codec_type;
  uint16_t zero;
  uint16_t encap_type;
};
struct dspld_codec_list {
  uint16_t count;
  dspld_codec_elem* elems;
};
struct dspld_overlay_elem {
  uint32_t id;
  uint32_t flags;
  uint32_t size;
  const uint8_t* data;
};
struct dspld_overlay_list {
  uint16_t count;
  dspld_overlay_elem* elems;
};

struct dspld_image_rec {
  uint32_t image_id;
  uint32_t core_size;          // bytes
  const uint8_t* core;         // into the fetched image
  dspld_codec_list* codecs;
  uint16_t num_channels, num_pcm_only_channels, ec_tail;
  uint16_t tone_detect, digit_relay;
  uint16_t caller_id;          // information-page word 17 & 0x3F
  uint16_t ecu, aer, conference;
  uint16_t aer_tail;
  uint16_t adpcm, long_tail_ec, aal2, feature12, hdlc;
  uint16_t fax_proprietary, fax_frf11, fax_aal2, fax_t38;
  uint16_t vqmon, plc, nmu, mips_agent;
  uint16_t frame_size;
  uint32_t codecs2_bit1, codecs2_bit2;
  dspld_overlay_list* overlays;
  const uint8_t* ipage;        // 25 big-endian words
  const uint8_t* micro_ipage;
  const char* description;
  uint32_t core_flags;
  uint32_t pcm_lbrc_overlay;
  uint32_t proc_platform;      // information-page words 8 and 9
  uint16_t aer_inst[4];
};

struct dspld_image_list_t {
  uint16_t count;
  dspld_image_rec* images;
};

// Image header as read.
struct dspld_header {
  uint16_t magic;
  uint16_t unused;
  uint32_t image_id;
  uint32_t overlay_count;
  uint32_t overlay_table;
  uint32_t ipage;
  uint32_t micro_ipage;
  uint32_t description;
  uint32_t next;
};
struct dspld_overlay_header {
  uint32_t id;
  uint32_t flags;
  uint32_t offset;
  uint32_t size;
};

// A read position inside the fetched image: every reader checks the image's
// bounds and fails (false) rather than read past them.
struct dspld_pos {
  const uint8_t* base;   // the image's first byte
  size_t size;           // its length
  size_t off;            // the position
};

extern dspld_image_list_t dspld_image_list;
extern dspld_image_list_t* dsp_image_list_ptr;
extern const uint8_t* gg_dsp_code_ptr;   // the loader's start: the fetched image + 36
extern size_t gg_dsp_code_size;          // bytes from gg_dsp_code_ptr to the image's end

// Fetches the image from the flash section into RAM; non-zero on success.
int hwu_get_dsp_image();
// 1 when the fetched image converted, else 0.
int dspld_init_images();
// Converts the image at start (size bytes) into the list; 1 success, 0 failure.
int dspld_convert_images(dspld_image_list_t* list, const uint8_t* start, size_t size);
// Frees what a conversion allocated and empties the list.
void dspld_free_images(dspld_image_list_t* list);

bool dspld_read_flash_header(uint32_t header[9], dspld_pos& pos);
bool dspld_read_header(dspld_header& header, dspld_pos& pos);
bool dspld_next_header(dspld_header& header, dspld_pos& pos);
bool dspld_read_overlay_header(dspld_overlay_header& header, dspld_pos& pos);
bool dspld_read_micro16(dspld_pos& pos, uint16_t& value);
bool dspld_read_micro32(dspld_pos& pos, uint32_t& value);
bool dspld_read_micro32_endian(dspld_pos& pos, uint32_t& value);
bool dspi_read_dsp16(dspld_pos& pos, uint16_t& value, uint32_t flags);
bool dspi_read_dsp32(dspld_pos& pos, uint32_t& value, uint32_t flags);
// Width in bytes of one data unit of the core code (1, 2 or 4).
int dspld_unit_width(uint32_t flags);

// The information-page word k of a record.
uint16_t dspld_ipage_word(const dspld_image_rec& rec, int k);
const char* dspld_codec_type_to_string(uint32_t type);
const char* dspld_encap_to_string(uint32_t type);
// Fills the codec list from an information page (the array only when it has one).
void dspld_process_codecs(dspld_codec_list* list, const uint8_t* ipage);
void dspi_display_images(const dspld_image_list_t* list, int level);
void dspi_display_image(const dspld_image_rec* rec, int level);
