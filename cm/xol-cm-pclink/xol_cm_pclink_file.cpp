// The image and ring-tone exchange with the companion: a download collects
// its blocks in memory and is written to flash in one write at its end, only
// when it is the user's own image (0 to 2) or ring tone (101 to 103), all
// announced bytes arrived and the data is a JPEG picture or a SMAF tune; the
// list files name what the user has. User images are read back in blocks.
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"
#include "cm/xol-cm-req-ca-cb/xol_cm_req.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-conf/q_confs.h"
#include "common/common-qlib/core/q_bytes.h"
#include "common/common-txtdb/q_strs.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
// Each kind has one static record that is reused. take_start resets the names, size and index but
// leaves data alone, so old bytes remain behind the current position.
struct Download {
  uint32_t size;           // as announced
  char list_name[MIREL_LIST_NAME];
  char file_name[256];     // as received
  // Blocks land here back to back. data_block keeps position plus block length within
  // MIREL_DOWNLOAD_MAX, and nothing goes to flash until the end frame.
  uint8_t data[MIREL_DOWNLOAD_MAX];
  // Taken from a single frame byte, so it can be 0 to 255; own_index must pass before it is used
  // in a path or as a list position.
  uint32_t index;
};
Download g_image_file_info;
Download g_mmf_ringfile_info;
// The number of bytes received so far, which is also the offset where the next block goes.
int g_n_imagefile_cur_pos = 0;
int g_n_ringfile_cur_pos = 0;
// While this is neither OVERWRITE nor ADD, data blocks are dropped without a reply and an end
// frame stores nothing.
int g_image_file_dn_option = MIREL_OPTION_NONE;
int g_ring_file_dn_option = MIREL_OPTION_NONE;
// Taken from the start frame and acted on only after the file is stored: nonzero makes the new
// picture the background, or the new tune the ring tone.
uint8_t bgImageCheck = 0;
uint8_t mybell_default = 0;
// Scratch space: image_read loads a picture here to learn its size, and image_block overwrites the
// start with one block. Nothing in it is kept between frames.
uint8_t g_image_buf[MIREL_PREVIEW_MAX];
// Filled by image_read and used by image_block to work out the length of the last block, so the
// size request has to come before the block requests.
uint32_t g_image_size[3];  // image_1_size .. image_3_size

// Working copies only: they are read again from flash before each reply or change.
uint8_t g_image_file_list[MIREL_LIST_SIZE];
uint8_t g_ring_file_list[MIREL_LIST_SIZE];

QCmMirelImageDelete g_image_delete = nullptr;
uint32_t g_image_delete_dropped = 0;

constexpr const char* kImageList = "/configs/images/user/kv-userimage.dat";
constexpr const char* kRingList = "/configs/sound_ring/kv-userbell.dat";
// Indexed by picture number minus 1, so picture 2 uses 443.
constexpr int kPreviewStrings[3] = {440, 443, 444};

#define MIREL_TRACE(level, ...) dbg_mirelPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

bool idle(const QCm* cm) { return cm->state == Q_CM_STATE_IDLE; }

// ---- the list files ----

int get_list(const char* path, uint8_t* list, uint32_t first_index) {
  // A file shorter than the list still counts as read; the bytes it lacks stay zero from this
  // call.
  std::memset(list, 0, MIREL_LIST_SIZE);
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) {
    // Any failed open is treated as a missing file. The new list has empty names and consecutive
    // indexes: for ring tones 101, 102 and 103, at bytes 50, 104 and 158.
    for (int i = 0; i < MIREL_LIST_ENTRIES; ++i) q_put_be32(list + i * MIREL_LIST_ENTRY + MIREL_LIST_NAME, first_index + i);
    int w = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
    if (w < 0) {
      MIREL_TRACE(3, "[Error : Cannot create %s file.]", path);
      return 0;
    }
    bool ok = q_io_fs_write_all(w, list, MIREL_LIST_SIZE);
    q_io_fs_close(w);
    if (!ok) MIREL_TRACE(3, "[Error : Cannot create %s file.]", path);
    return ok ? 1 : 0;
  }
  int n = q_io_fs_read(fd, list, MIREL_LIST_SIZE);
  q_io_fs_close(fd);
  // An empty file is reported like a read error and is not refilled here: a list request gets the
  // error reply, and a finished download skips its list update.
  if (n == 0) {
    MIREL_TRACE(3, "[Error :%s file exist, but has empty contenets.]", path);
    return 0;
  }
  if (n < 0) {
    MIREL_TRACE(3, "[Error :error occur when read %s file.]", path);
    return 0;
  }
  return 1;
}

// Makes the folders above a file below /configs that are missing (a fresh
// volume has no /configs/images/user).
void make_folders(const char* path) {
  std::string p(path);
  // The search starts behind "/configs/", and each later slash ends one folder. For
  // "/configs/images/user/a.jpg" it tries "/configs/images", then "/configs/images/user"; the file
  // name has no slash after it and is never made a folder.
  for (size_t at = p.find('/', std::strlen("/configs/")); at != std::string::npos; at = p.find('/', at + 1)) {
    std::string dir = p.substr(0, at);
    QIoStat st;
    // The result is not checked here; a folder that could not be made shows up when the caller's
    // open fails.
    if (q_io_fs_stat(dir.c_str(), &st) != 0) q_io_fs_mkdir(dir.c_str());
  }
}

// Replaces the whole file, so the caller passes all three entries, normally the list just read
// with one entry changed. A failed write gives 0 just as a failed open does.
int set_list(const char* path, const uint8_t* list) {
  make_folders(path);
  int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) {
    MIREL_TRACE(3, "[Error : Cannot create %s file.]", path);
    return 0;
  }
  bool ok = q_io_fs_write_all(fd, list, MIREL_LIST_SIZE);
  q_io_fs_close(fd);
  return ok ? 1 : 0;
}

void list_reply(uint32_t ip, uint8_t main_id, const uint8_t* list, int ok) {
  if (!ok) {
    mirel_error_msg_send(ip, ERROR_PBOOK_NO_DATA);
    return;
  }
  uint8_t* r = mirel_reply_start(MIREL_LIST_REPLY_LENGTH, main_id, 0x10);
  std::memcpy(r + 12, list, MIREL_LIST_SIZE);
  mirel_msg_send(ip, r);
}

// The entry at position pos gets the name and the index.
void list_set(uint8_t* list, int pos, const char* name, uint32_t index) {
  // pos must be 0 to 2, which callers ensure by checking the index first. Position 2 starts at
  // byte 108 and its index at byte 158.
  uint8_t* e = list + pos * MIREL_LIST_ENTRY;
  // Clearing all 50 bytes and copying at most 49 keeps the name terminated and leaves no tail of a
  // longer old name.
  std::memset(e, 0, MIREL_LIST_NAME);
  std::strncpy(reinterpret_cast<char*>(e), name, MIREL_LIST_NAME - 1);
  q_put_be32(e + MIREL_LIST_NAME, index);
}

// The position of the entry that carries the index, or -1.
int list_find(const uint8_t* list, uint32_t index) {
  // With duplicate indexes the first entry wins.
  for (int i = 0; i < MIREL_LIST_ENTRIES; ++i)
    if (q_be32(list + i * MIREL_LIST_ENTRY + MIREL_LIST_NAME) == index) return i;
  return -1;
}

// ---- downloads ----

struct Kind {
  // The members point at the globals of one kind, so a Kind passed by value still changes the
  // shared download state.
  Download* d;
  int* pos;
  int* option;
  uint8_t* flag;
  bool image;
};
Kind image_kind() { return {&g_image_file_info, &g_n_imagefile_cur_pos, &g_image_file_dn_option, &bgImageCheck, true}; }
Kind ring_kind() { return {&g_mmf_ringfile_info, &g_n_ringfile_cur_pos, &g_ring_file_dn_option, &mybell_default, false}; }

// The user's own indexes: images 0 to 2, ring tones 101 to 103.
bool own_index(const Kind& k, uint32_t index) {
  // The index is unsigned, so images need no lower bound.
  return k.image ? index <= 2 : (index >= MIREL_RING_FIRST && index < MIREL_RING_FIRST + MIREL_LIST_ENTRIES);
}

// Begins a new download over whatever was pending: size in d[0..3], name from d[8], then option,
// index and flag in d[58], d[59] and d[60]. Setting the position to 0 abandons blocks of an
// unfinished download.
void take_start(const Kind& k, const uint8_t* d) {
  k.d->size = q_be32(d);
  k.d->index = d[59];
  *k.flag = d[60];
  std::memset(k.d->file_name, 0, sizeof k.d->file_name);
  std::memcpy(k.d->file_name, d + 8, 50);
  std::memset(k.d->list_name, 0, sizeof k.d->list_name);
  // One byte less than the field, so the zero from the memset always ends the name.
  std::memcpy(k.d->list_name, d + 8, MIREL_LIST_NAME - 1);
  *k.option = d[58];
  *k.pos = 0;
}

// Ends a download early. With the option cleared, blocks still on their way are ignored and the
// later end frame finds nothing to store; CLOSE releases the busy flag.
void refuse(QCm* cm, uint32_t ip, const Kind& k, const char* why) {
  MIREL_TRACE(3, "[Mirel] download refused: %s", why);
  *k.option = MIREL_OPTION_NONE;
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
  mirel_error_msg_send(ip, ERROR_PBOOK_NO_DATA);
}

// A download to be stored must be the user's own index, fit the buffer,
// have arrived whole and carry its kind's magic; "" when it may be stored.
const char* check_download(const Kind& k) {
  if (!own_index(k, k.d->index)) return "not one of the user's own indexes";
  if (k.d->size == 0 || k.d->size > (uint32_t)MIREL_DOWNLOAD_MAX) return "announced size outside the buffer";
  // Catches lost and repeated blocks. For 5000 announced bytes, four blocks of 1024 and one of 904
  // match; with one full block lost the position is 3976 and the file is refused.
  if ((uint32_t)*k.pos != k.d->size) return "the bytes received disagree with the announced size";
  const uint8_t* p = k.d->data;
  // The size is tested before the bytes, because a shorter download would be judged by bytes left
  // from an earlier one.
  if (k.image && !(k.d->size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)) return "not a JPEG picture";
  if (!k.image && !(k.d->size >= 4 && std::memcmp(p, "MMMD", 4) == 0)) return "not a SMAF tune";
  return "";
}

void data_block(QCm* cm, const uint8_t* d, int n, uint32_t ip, const Kind& k) {
  if (*k.option != MIREL_OPTION_OVERWRITE && *k.option != MIREL_OPTION_ADD) return;
  // The block data follows the 12-byte header, one byte and a four-byte length. A frame of 1041
  // bytes therefore holds 1024, and a claimed length of 2000 is cut to that.
  long held = n - MIREL_HEADER_SIZE - 5;
  // Must come before the cast below, where a negative count from a short frame would turn into a
  // huge unsigned one.
  if (held < 0) held = 0;
  uint32_t size = q_be32(d + 1);
  if (size > (uint32_t)held) size = (uint32_t)held;
  // Filling the buffer exactly is allowed; at position 299000 a block of 1024 would reach 300024
  // and ends the download. The sum cannot wrap, since size is already limited to what the frame
  // holds.
  if (*k.pos >= MIREL_DOWNLOAD_MAX || (uint32_t)*k.pos + size > (uint32_t)MIREL_DOWNLOAD_MAX) {
    if (!k.image) MIREL_TRACE(3, "[nCurPos >= 300000]");
    refuse(cm, ip, k, "the buffer is full");
    return;
  }
  std::memcpy(k.d->data + *k.pos, d + 5, size);
  *k.pos += (int)size;
}

bool store(const char* path, const Download& dl) {
  make_folders(path);
  int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) {
    MIREL_TRACE(3, "[%s file open error!]", path);
    return false;
  }
  // size equals the number of bytes received, because check_download has compared the two before
  // this runs.
  bool ok = q_io_fs_write_all(fd, dl.data, (int)dl.size);
  q_io_fs_close(fd);
  if (!ok) {
    MIREL_TRACE(3, "[%s file write error!]", path);
    q_io_fs_unlink(path);  // a half-written picture or tune is no file of the user's
  }
  return ok;
}

// The index must already be checked as 0 to 2. A registered function takes over the whole
// deletion, so the file is not unlinked here as well.
void delete_image(int index) {
  if (g_image_delete) {
    g_image_delete(index);
    return;
  }
  ++g_image_delete_dropped;
  char path[64];
  // File numbers start at 1 while indexes start at 0: index 2 is user_defined3.jpg, the same name
  // image_end writes.
  std::snprintf(path, sizeof path, "/configs/images/user/user_defined%d.jpg", index + 1);
  q_io_fs_unlink(path);
}

// The answer to a download's start: 0 where the telephone takes it, 1 where it is busy.
void start_reply(uint32_t ip, uint8_t main_id, bool ok) {
  uint8_t* r = mirel_reply_start(14, main_id, 0x31);
  r[12] = ok ? 0 : 1;
  r[13] = 0;
  mirel_msg_send(ip, r);
}

// Checks a download at its end and writes it to `path`; false, with the
// refusal or the error sent, where it was not stored.
bool store_download(QCm* cm, uint32_t ip, const Kind& k, const char* path) {
  // The result is never null; an empty string means accepted, hence the test of its first
  // character.
  const char* why = check_download(k);
  if (*why) {
    refuse(cm, ip, k, why);
    return false;
  }
  if (!k.image) MIREL_TRACE(3, "[Save %s file to FlashRom.]", path);
  *k.option = MIREL_OPTION_NONE;
  // The option is already cleared, so a repeated end frame cannot write the file a second time,
  // even after a failed write.
  if (!store(path, *k.d)) {
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
    mirel_error_msg_send(ip, ERROR_PBOOK_NO_DATA);
    return false;
  }
  // On success no CLOSE has been sent: the caller still has to update the list and then end the
  // session itself.
  return true;
}

// ---- images ----

void image_start(QCm* cm, const uint8_t* d, uint32_t ip) {
  Kind k = image_kind();
  // When the telephone is not idle the frame changes nothing, so a pending download keeps its
  // state and the companion just gets the busy answer.
  bool ok = idle(cm);
  if (ok) {
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
    take_start(k, d);
    if (*k.option == MIREL_OPTION_DELETE) {
      // The index goes into a file name and a list offset below, so it has to be refused before
      // either is used.
      if (!own_index(k, k.d->index)) {
        refuse(cm, ip, k, "image index outside 0..2");
        return;
      }
      delete_image((int)k.d->index);
      if (mirel_get_image_file_list(g_image_file_list)) {
        // Only the 50 name bytes are cleared; the index behind them stays, so the slot can still
        // be found.
        if (list_find(g_image_file_list, k.d->index) >= 0)
          std::memset(g_image_file_list + k.d->index * MIREL_LIST_ENTRY, 0, MIREL_LIST_NAME);
        mirel_set_image_file_list(g_image_file_list);
        MIREL_TRACE(3, "[Image file list rearranged.]");
      }
    } else if (*k.option == MIREL_OPTION_OVERWRITE || *k.option == MIREL_OPTION_ADD) {
      // Refuses an oversized picture before its blocks are sent. A size of 0 passes here and is
      // caught by check_download at the end.
      if (!own_index(k, k.d->index) || k.d->size > (uint32_t)MIREL_DOWNLOAD_MAX) {
        refuse(cm, ip, k, !own_index(k, k.d->index) ? "image index outside 0..2" : "the picture is too large");
        return;
      }
    }
  }
  start_reply(ip, 0x02, ok);
}

int image_end(QCm* cm, uint32_t ip) {
  Kind k = image_kind();
  // The end frame is acknowledged before anything is checked or stored; a refusal follows as a
  // separate error frame.
  mirel_msg_send(ip, mirel_reply_start(14, 0x02, 0x30));
  int option = *k.option;
  // The deletion was done at the start frame, so only the session is left to close.
  if (option == MIREL_OPTION_DELETE) {
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
    *k.option = MIREL_OPTION_NONE;
    return 1;
  }
  if (option != MIREL_OPTION_OVERWRITE && option != MIREL_OPTION_ADD) {
    MIREL_TRACE(3, "[Invalid Download Option (0x%02x)]", (unsigned)option);
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
    *k.option = MIREL_OPTION_NONE;
    return 0;
  }
  char path[64];
  // Built before the index is checked, but store_download opens the path only after check_download
  // has accepted it.
  std::snprintf(path, sizeof path, "/configs/images/user/user_defined%d.jpg", (int)k.d->index + 1);
  if (!store_download(cm, ip, k, path)) return 1;
  // store has made the folders by now, so a missing list file can be created here. If the list
  // cannot be read, the picture stays stored without a list entry.
  if (mirel_get_image_file_list(g_image_file_list)) {
    list_set(g_image_file_list, (int)k.d->index, k.d->list_name, k.d->index);
    mirel_set_image_file_list(g_image_file_list);
  }
  if (bgImageCheck) {
    // The setting counts the user's pictures from 5, so index 2 is stored as 7.
    q_confs_set(MIREL_CONFS_BACKGROUND, (int)k.d->index + 5);
    q_confs_flush(Q_CONFS_CB_AT_ONCE);
    // BG_UPDATE takes the place of CLOSE, as both clear the busy flag.
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_BG_UPDATE);
  } else {
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
  }
  return 1;
}

// The file of user image 1..3 as the preview reads it: named by the
// string database when it has the text, else the downloaded file's name.
void preview_path(char* out, int size, int number) {
  const int id = kPreviewStrings[number - 1];
  const char* name = q_strs_has_text(id) ? _q_strs_get(id) : nullptr;
  // A text with a slash would lead to another folder, so it is passed over for the default name.
  if (name && !std::strchr(name, '/'))
    std::snprintf(out, (size_t)size, "/configs/images/user/%s.jpg", name);
  else
    std::snprintf(out, (size_t)size, "/configs/images/user/user_defined%d.jpg", number);
}

void image_read(QCm* cm, const uint8_t* d, uint32_t ip) {
  if (!idle(cm)) return;
  int number = d[0];
  // Pictures are numbered 1 to 3 here, unlike the download index; other numbers get no reply.
  if (number < 1 || number > 3) return;
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
  char path[300];
  preview_path(path, sizeof path, number);
  int size = 0;
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd >= 0) {
    size = q_io_fs_read_up_to(fd, g_image_buf, MIREL_PREVIEW_MAX);
    q_io_fs_close(fd);
  }
  // Stored even when it is 0, so the size from an earlier preview does not outlive its file.
  g_image_size[number - 1] = (uint32_t)size;
  if (size == 0) {
    // Picture 3 gives 2 + 3 - 1 = 4, which is ERROR_IMAGE_3.
    mirel_error_msg_send(ip, (uint8_t)(ERROR_IMAGE_1 + number - 1));
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
    return;
  }
  uint8_t* r = mirel_reply_start(17, 0x02, 0x41);
  r[12] = (uint8_t)number;
  q_put_be32(r + 13, (uint32_t)size);
  MIREL_TRACE(3, "[IPP ==> Mirel : Image %d send]", number);
  mirel_msg_send(ip, r);
}

void image_block(QCm* cm, const uint8_t* d, uint32_t ip) {
  if (!idle(cm)) return;
  int number = d[0];
  if (number < 1 || number > 3) return;
  uint16_t block = (uint16_t)(d[1] << 8 | d[2]);
  uint32_t size = g_image_size[number - 1];
  // Blocks count from 1, and block 0 asks for the rest after the last numbered one. For 2500
  // bytes, block 2 covers 1024 to 2047; block 0 after it starts at 2048 and has 452 bytes, as
  // block 3 would.
  long offset = block ? (long)(block - 1) * 1024 : (long)q_cm_mirel_prev_block() * 1024;
  long count = block ? 1024 : (long)size - offset;
  if (block && offset + 1024 > (long)size) count = (long)size - offset;
  char path[300];
  preview_path(path, sizeof path, number);
  std::memset(g_image_buf, 0, 1024);
  // Keeps the copy within one block. Asking for block 0 after only block 1 of 2500 bytes would
  // give 1476, and an offset past the end a negative count; both get the error reply.
  bool ok = count >= 0 && count <= 1024 && offset <= (long)size;
  if (ok) {
    int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
    // The read must deliver the full count, so a file that has shrunk since its size was taken
    // ends in the error reply.
    ok = fd >= 0 && q_io_fs_lseek(fd, offset, 0) == offset && q_io_fs_read_up_to(fd, g_image_buf, (int)count) == count;
    if (fd >= 0) q_io_fs_close(fd);
  }
  if (!ok) {
    mirel_error_msg_send(ip, (uint8_t)(ERROR_IMAGE_1 + number - 1));
    mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
    return;
  }
  // Only a numbered block that was read moves the mark from which block 0 continues.
  if (block) q_cm_mirel_set_prev_block(block);
  uint8_t* r = mirel_reply_start(MIREL_BLOCK_REPLY_LENGTH, 0x02, 0x43);
  // Echoes the picture and block number, so the companion can match the reply to its request; the
  // count follows at byte 15 and the data at 19.
  std::memcpy(r + 12, d, 3);
  q_put_be32(r + 15, (uint32_t)count);
  std::memcpy(r + 19, g_image_buf, (size_t)count);
  mirel_msg_send(ip, r);
  if (number == 3) mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
}

// ---- ring tones ----

void ring_start(QCm* cm, const uint8_t* d, uint32_t ip) {
  Kind k = ring_kind();
  bool ok = idle(cm);
  take_start(k, d);
  if (ok) mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
  if (*k.option == MIREL_OPTION_DELETE) {
    *k.option = MIREL_OPTION_NONE;
    // Checked before the path is built, so only 101.mmf to 103.mmf can be deleted.
    if (!own_index(k, k.d->index)) {
      refuse(cm, ip, k, "not one of the user's ring tones");
      return;
    }
    char path[64];
    std::snprintf(path, sizeof path, "/configs/sound_ring/%u.mmf", (unsigned)k.d->index);
    q_io_fs_unlink(path);
    if (mirel_get_ring_file_list(g_ring_file_list)) {
      int at = list_find(g_ring_file_list, k.d->index);
      if (at >= 0) std::memset(g_ring_file_list + at * MIREL_LIST_ENTRY, 0, MIREL_LIST_NAME);
      mirel_set_ring_file_list(g_ring_file_list);
      MIREL_TRACE(3, "[Ring file list rearranged.]");
    }
  } else if ((*k.option == MIREL_OPTION_OVERWRITE || *k.option == MIREL_OPTION_ADD) &&
             (!own_index(k, k.d->index) || k.d->size > (uint32_t)MIREL_DOWNLOAD_MAX)) {
    // The error sent by refuse stands in for the start reply, hence the return before it.
    refuse(cm, ip, k, !own_index(k, k.d->index) ? "not one of the user's ring tones" : "the tune is too large");
    return;
  }
  start_reply(ip, 0x03, ok);
}

int ring_end(QCm* cm, uint32_t ip) {
  Kind k = ring_kind();
  mirel_msg_send(ip, mirel_reply_start(14, 0x03, 0x30));
  int option = *k.option;
  if (option != MIREL_OPTION_OVERWRITE && option != MIREL_OPTION_ADD) {
    MIREL_TRACE(3, "[Invalid Download Option (0x%02x)]", (unsigned)option);
    return 0;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/configs/sound_ring/%u.mmf", (unsigned)k.d->index);
  if (!store_download(cm, ip, k, path)) return 1;
  if (mirel_get_ring_file_list(g_ring_file_list)) {
    // The list position is the index less 101, so 103 goes into entry 2; store_download has
    // already limited the index to 101 to 103.
    list_set(g_ring_file_list, (int)(k.d->index - MIREL_RING_FIRST), k.d->list_name, k.d->index);
    mirel_set_ring_file_list(g_ring_file_list);
  }
  if (mybell_default) {
    // Tunes 101 to 103 become ring colours 20 to 22. The value is set before the call because the
    // request is given only cm.
    cm->phone_setup.ring_color = k.d->index - 81;
    q_cm_req_ca_phone_setup(cm);
  }
  // Sent last, so an application that reads the list on this indication finds the new tune in it.
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
  return 1;
}
}  // namespace

// The last argument matters only when the file is missing and a fresh list is written.
int mirel_get_image_file_list(uint8_t* list) { return get_list(kImageList, list, 0); }
int mirel_get_ring_file_list(uint8_t* list) { return get_list(kRingList, list, MIREL_RING_FIRST); }
int mirel_set_image_file_list(const uint8_t* list) { return set_list(kImageList, list); }
int mirel_set_ring_file_list(const uint8_t* list) { return set_list(kRingList, list); }

// Passing null goes back to removing the file alone.
void q_cm_mirel_register_image_delete(QCmMirelImageDelete fn) { g_image_delete = fn; }
uint32_t q_cm_mirel_image_deletes_unregistered() { return g_image_delete_dropped; }

// The registered delete function, its counter and the downloaded bytes are left as they are.
void q_cm_mirel_file_reset() {
  g_image_file_dn_option = g_ring_file_dn_option = MIREL_OPTION_NONE;
  g_n_imagefile_cur_pos = g_n_ringfile_cur_pos = 0;
  bgImageCheck = mybell_default = 0;
  std::memset(g_image_size, 0, sizeof g_image_size);
}

// Only the end frame can give 0; unknown sub ids are ignored and count as handled.
int mirel_image_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip) {
  const uint8_t* d = f + MIREL_HEADER_SIZE;
  switch (f[MIREL_OFF_SUB]) {
    // The list is read while the arguments are evaluated, so it is filled before list_reply copies
    // it.
    case 0x01: list_reply(ip, 0x02, g_image_file_list, mirel_get_image_file_list(g_image_file_list)); break;
    case 0x21: image_start(cm, d, ip); break;
    case 0x22: data_block(cm, d, n, ip, image_kind()); break;
    case 0x20: return image_end(cm, ip);
    case 0x40: image_read(cm, d, ip); break;
    case 0x42: image_block(cm, d, ip); break;
    default: break;
  }
  return 1;
}

int mirel_ring_msg(QCm* cm, const uint8_t* f, int n, uint32_t ip) {
  const uint8_t* d = f + MIREL_HEADER_SIZE;
  switch (f[MIREL_OFF_SUB]) {
    case 0x01: list_reply(ip, 0x03, g_ring_file_list, mirel_get_ring_file_list(g_ring_file_list)); break;
    case 0x21: ring_start(cm, d, ip); break;
    case 0x22: data_block(cm, d, n, ip, ring_kind()); break;
    case 0x20: return ring_end(cm, ip);
    default: break;
  }
  return 1;
}
