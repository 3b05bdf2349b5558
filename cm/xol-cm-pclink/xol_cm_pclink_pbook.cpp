// The phonebook exchange with the companion: the read of the telephone's
// group, address and short-key index stores in blocks of 1024 bytes with
// their checksums, and the write of the three import files, whose blocks the
// telephone asks for one by one, ending in the import indication.
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"

#include <cstring>

#include "cm/xol-cm-pclink/xol_cm_pclink.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-qlib/core/q_bytes.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "vx_io.h"

namespace {
// One row ties a type byte, the first data byte of the file frames, to its paths and sizes.
// Reading uses store and size, writing uses import, blocks and open_error. The group row has no
// store path, so its reader must pick one before opening.
struct PbookFile {
  uint8_t type;
  const char* store;       // read from (the group store by language, below)
  const char* import;      // written to
  int size;                // the store's exact size
  // Counts requests, the closing block 0 included. With 8 for the index file the telephone asks
  // for 1 to 7 and then 0, and 7 blocks of 1024 plus a last one of 840 bytes make its 8008.
  int blocks;              // the blocks the telephone asks while writing
  const char* open_error;  // the trace of a failed creation
};
const PbookFile kFiles[] = {
    {MIREL_GROUP_FILE, nullptr, "/configs/kv-pbook-mirel-grp.dat", MIREL_GROUP_FILE_SIZE, 1,
     "[kv-pbook-mirel-grp.dat Open Error !!\t]"},
    {MIREL_ADDR_FILE, "/configs/kv-pbook-dat.dat", "/configs/kv-pbook-mirel-dat.dat", MIREL_ADDR_FILE_SIZE, 85,
     "[kv-pbook-mirel-dat.dat File open error!]"},
    {MIREL_INDEX_FILE, "/configs/kv-pbook-ind.dat", "/configs/kv-pbook-mirel-ind.dat", MIREL_INDEX_FILE_SIZE, 8,
     "[kv-pbook-mirel-ind.dat File open error!]"},
};
constexpr const char* kGroupKorean = "/configs/kv-pbook-kor-grp.dat";
constexpr const char* kGroupEnglish = "/configs/kv-pbook-eng-grp.dat";

// The import file kept open from block 1 to block 0 across separate frames. 0 means none is open,
// which is why create_import turns a failed open into 0.
int write_fd = 0;
// Number of the block being asked for in a write. It has to be back at 1 before the next file's
// information arrives, because info_answer takes its first request from it.
uint16_t requestFileSequence = 1;
int totalFileSequence = 0;
// Gives block 0 of a read its start, since block 0 carries no position of its own.
uint16_t prev_block_seq = 0;
uint8_t g_file_buf[MIREL_FRAME_MAX];

#define MIREL_TRACE(level, ...) dbg_mirelPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// Null for a type outside the table. Callers test for it and drop the frame without a reply.
const PbookFile* file_of(uint8_t type) {
  for (const PbookFile& f : kFiles)
    if (f.type == type) return &f;
  return nullptr;
}

// Reads exactly n bytes; false on a short read.
bool read_exactly(int fd, uint8_t* out, int n) { return q_io_fs_read_up_to(fd, out, n) == n; }

// Ends the exchange on both sides: the companion gets the code and the applications get the close
// indication. It leaves write_fd alone, so a caller with an import file open closes it first.
void fail(QCm* cm, uint32_t ip, uint8_t code) {
  mirel_error_msg_send(ip, code);
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
}

// 0x01/0x50: the telephone asks for the information of a file.
void info_request(uint32_t ip, uint8_t type) {
  uint8_t* r = mirel_reply_start(13, 0x01, 0x50);
  r[12] = type;
  mirel_msg_send(ip, r);
}

// 0x01/0x60: the telephone asks for a block.
void block_request(uint32_t ip, uint8_t type, uint16_t block) {
  // The 15 bytes are the 12 before the data, the type and the block number, high byte first. Block
  // 0 asks for the last block, or for the whole of the group file.
  uint8_t* r = mirel_reply_start(15, 0x01, 0x60);
  r[12] = type;
  q_put_be16(r + 13, block);
  mirel_msg_send(ip, r);
}

bool idle(const QCm* cm) { return cm->state == Q_CM_STATE_IDLE; }

// The applications get the open indication only when the read is accepted. Its counterpart, the
// close, comes with sub id 0xE0 or from fail.
void read_start(QCm* cm, uint32_t ip) {
  bool ok = idle(cm);
  if (ok) mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
  uint8_t* r = mirel_reply_start(13, 0x01, 0xA1);
  r[12] = ok ? 0 : 1;
  mirel_msg_send(ip, r);
}

// Answers with the size from the table without opening the store, so a missing file shows up only
// when a block is asked for.
void size_request(const uint8_t* d, uint32_t ip) {
  const PbookFile* f = file_of(d[0]);
  if (!f) return;
  uint8_t* r = mirel_reply_start(17, 0x01, 0x11);
  r[12] = d[0];
  q_put_be32(r + 13, (uint32_t)f->size);
  mirel_msg_send(ip, r);
}

// One block of a store into g_file_buf; the bytes read, or -1 after the
// error reply (its code in *code).
int read_block(QCm* cm, const PbookFile& f, uint16_t block, uint8_t* code) {
  const char* path = f.store;
  // Language 1 selects the Korean group store, and every other value selects the English one.
  if (f.type == MIREL_GROUP_FILE) path = cm->phone_setup.language == 1 ? kGroupKorean : kGroupEnglish;
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) {
    *code = f.type == MIREL_GROUP_FILE ? ERROR_PBOOK_GROUP : ERROR_PBOOK_NO_DATA;
    return -1;
  }
  // Stays -1 unless a branch below reads all its bytes, so a short read counts as a failure and
  // never as a smaller block.
  int size = -1;
  if (f.type == MIREL_GROUP_FILE) {
    // the group store goes whole, whatever block was asked
    if (read_exactly(fd, g_file_buf, f.size)) size = f.size;
    else *code = ERROR_PBOOK_GROUP;
  } else if (block != 0) {
    // Numbered blocks count from 1, so block 3 starts at byte 2048.
    if (q_io_fs_lseek(fd, (long)(block - 1) * MIREL_BLOCK_DATA, 0) < 0) {
      *code = ERROR_PBOOK_GROUP;
    } else {
      // Remembered before the read, so the position for block 0 moves even when this block then
      // comes up short.
      prev_block_seq = block;
      if (read_exactly(fd, g_file_buf, MIREL_BLOCK_DATA)) size = MIREL_BLOCK_DATA;
      else *code = ERROR_PBOOK_NO_DATA;
    }
  } else {
    // Block 0 is whatever follows the last numbered block. After block 7 of the index store the
    // offset is 7168 and the rest is 8008 - 7168 = 840 bytes.
    long offset = (long)prev_block_seq * MIREL_BLOCK_DATA;
    long rest = f.size - offset;
    *code = ERROR_PBOOK_NO_DATA;
    if (q_io_fs_lseek(fd, offset, 0) < 0) {
      MIREL_TRACE(3, "\n After send ERROR_PBOOK_NO_DATA \n");
    } else if (rest >= 0 && rest <= MIREL_BLOCK_DATA && read_exactly(fd, g_file_buf, (int)rest)) {
      size = (int)rest;
    }
  }
  q_io_fs_close(fd);
  return size;
}

// Reads one block, sums it and sends it, or ends the exchange through fail. An unknown type gets
// no answer at all.
void block_reply(QCm* cm, const uint8_t* d, uint32_t ip) {
  const PbookFile* f = file_of(d[0]);
  if (!f) return;
  uint16_t block = (uint16_t)(d[1] << 8 | d[2]);
  std::memset(g_file_buf, 0, sizeof g_file_buf);
  uint8_t code = ERROR_PBOOK_NO_DATA;
  int size = read_block(cm, *f, block, &code);
  // The sum covers just the bytes read. A negative sum is treated as a failure too, and is
  // reported with the group error whatever the file.
  int sum = size < 0 ? -1 : calc_blk_chkSum(g_file_buf, size);
  if (size < 0 || sum < 0) {
    fail(cm, ip, size < 0 ? code : ERROR_PBOOK_GROUP);
    return;
  }
  uint8_t* r = mirel_reply_start(MIREL_BLOCK_REPLY_LENGTH, 0x01, 0x21);
  std::memcpy(r + 12, d, 3);
  q_put_be32(r + 15, (uint32_t)size);
  std::memcpy(r + 19, g_file_buf, (size_t)size);
  // The checksum has a fixed place at byte 1043, right after room for a full 1024-byte block, even
  // when the block is shorter. The size field tells how much of that room is data.
  q_put_be32(r + 12 + 1031, (uint32_t)sum);
  mirel_msg_send(ip, r);
}

// Starts the chain that the answers then drive: group, address and index file in turn, each by an
// information request followed by block requests. A busy telephone answers 1 and leaves the
// running state untouched.
void write_start(QCm* cm, uint32_t ip) {
  uint8_t* r = mirel_reply_start(13, 0x01, 0xB1);
  if (!idle(cm)) {
    r[12] = 1;
    mirel_msg_send(ip, r);
    return;
  }
  // every write starts from the first block, whatever an earlier one left
  q_cm_mirel_close_file();
  requestFileSequence = 1;
  r[12] = 0;
  mirel_msg_send(ip, r);
  info_request(ip, MIREL_GROUP_FILE);
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
}

void info_answer(const uint8_t* d, uint32_t ip) {
  const PbookFile* f = file_of(d[0]);
  if (!f) return;
  if (f->type == MIREL_GROUP_FILE) {
    block_request(ip, f->type, 0);
    return;
  }
  // Must be set before the first block is asked for, as data_block compares against it to find the
  // last numbered block.
  totalFileSequence = f->blocks;
  block_request(ip, f->type, requestFileSequence == totalFileSequence ? 0 : requestFileSequence);
}

// Truncates an existing import file, so nothing of an earlier, longer import remains behind the
// new data.
int create_import(const PbookFile& f) {
  int fd = q_io_fs_open(f.import, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) {
    MIREL_TRACE(3, "%s", f.open_error);
    return 0;
  }
  return fd;
}

// Stores one block and asks for the next, so the telephone sets the pace. Block 1 opens the file,
// later ones append to it in order of arrival, and block 0 closes it and moves on to the next
// file.
void data_block(QCm* cm, const uint8_t* d, int n, uint32_t ip) {
  const PbookFile* f = file_of(d[0]);
  if (!f) {
    MIREL_TRACE(3, "[Error !! Invalid File Data Ack Received !!]");
    return;
  }
  uint16_t block = (uint16_t)(d[1] << 8 | d[2]);
  // the data size as sent, up to the bytes that the frame holds
  long held = n - MIREL_HEADER_SIZE - 7;
  if (held < 0) held = 0;
  uint32_t size = q_be32(d + 3);
  // Compared as unsigned, so a huge size is cut as well: 2000 announced with 1024 bytes held
  // writes 1024.
  if (size > (uint32_t)held) size = (uint32_t)held;
  const uint8_t* data = d + 7;
  // The group file comes in one block whatever its number, so it is created, written and closed
  // here without using write_fd.
  if (f->type == MIREL_GROUP_FILE) {
    q_cm_mirel_close_file();
    int fd = create_import(*f);
    if (!fd) {
      fail(cm, ip, ERROR_PBOOK_NO_DATA);
      return;
    }
    bool ok = q_io_fs_write_all(fd, data, (int)size);
    q_io_fs_close(fd);
    if (!ok) {
      fail(cm, ip, ERROR_PBOOK_NO_DATA);
      return;
    }
    info_request(ip, MIREL_ADDR_FILE);
    return;
  }
  if (block == 1) {
    q_cm_mirel_close_file();
    write_fd = create_import(*f);
    if (!write_fd) {
      fail(cm, ip, ERROR_PBOOK_NO_DATA);
      return;
    }
  }
  if (!write_fd) return;  // no import file open: dropped
  if (!q_io_fs_write_all(write_fd, data, (int)size)) {
    q_cm_mirel_close_file();
    fail(cm, ip, ERROR_PBOOK_NO_DATA);
    return;
  }
  if (block != 0) {
    uint16_t next;
    // For the index file, with a total of 8, block 7 is the last numbered one: the next request is
    // 0 and the counter returns to 1 for the file after it.
    if (block == totalFileSequence - 1) {
      next = 0;
      requestFileSequence = 1;
    } else {
      // The next number comes from the telephone's own counter and not from the block received.
      next = ++requestFileSequence;
    }
    block_request(ip, f->type, next);
    return;
  }
  // Block 0 completes the file. After the index file nothing more is asked for; the companion then
  // ends the write with sub id 0xF0.
  q_cm_mirel_close_file();
  if (f->type == MIREL_ADDR_FILE) {
    MIREL_TRACE(3, "[ADDR file writed !!]");
    info_request(ip, MIREL_INDEX_FILE);
  } else {
    MIREL_TRACE(3, "[INDEX file writed !!]");
  }
}
}  // namespace

// May be called with nothing open, and more than once, because write_fd is zeroed after the close.
void q_cm_mirel_close_file() {
  if (write_fd > 0) q_io_fs_close(write_fd);
  write_fd = 0;
}

uint16_t q_cm_mirel_prev_block() { return prev_block_seq; }
void q_cm_mirel_set_prev_block(uint16_t block) { prev_block_seq = block; }

void q_cm_mirel_pbook_reset() {
  q_cm_mirel_close_file();
  requestFileSequence = 1;
  totalFileSequence = 0;
  prev_block_seq = 0;
}

// A read runs 0xA0, 0x10, 0x20 for each block, then 0xE0; a write runs 0xB0, then the answers 0x51
// and 0x61, then 0xF0. The result is 1 for an unknown sub id too, which is only traced.
int mirel_pbook_msg(QCm* cm, const uint8_t* fr, int n, uint32_t ip) {
  const uint8_t* d = fr + MIREL_HEADER_SIZE;
  switch (fr[MIREL_OFF_SUB]) {
    case 0xA0: read_start(cm, ip); break;
    case 0x10: size_request(d, ip); break;
    case 0x20: block_reply(cm, d, ip); break;
    case 0xE0: {
      mirel_msg_send(ip, mirel_reply_start(14, 0x01, 0xE1));
      MIREL_TRACE(3, "[MIREL FILE DOWN COMLETED !!!]");
      mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_CLOSE);
      break;
    }
    case 0xB0: write_start(cm, ip); break;
    case 0x51: info_answer(d, ip); break;
    case 0x61: data_block(cm, d, n, ip); break;
    case 0xF0: {
      mirel_msg_send(ip, mirel_reply_start(14, 0x01, 0xF1));
      // The import indication waits for the companion's end message instead of following the last
      // block written.
      mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_PBOOK);
      break;
    }
    default: MIREL_TRACE(3, "[Wrong Msg Received !! (subID:%x)]", fr[MIREL_OFF_SUB]); break;
  }
  return 1;
}
