// A PC-link companion for tests: binds its own loopback address at UDP
// port 6000 (the telephone answers there), logs in with the telephone's
// number and registration password and plays the exchanges given as steps,
// byte for byte, writing one line per step to a transcript and, at the end,
// "<file>.done" holding "ok" or "fail: <why>". Waits are in real time and
// bounded.
//   peer_pclink_client ADDRESS PHONE FILE STEP...
// Steps:
//   login:NUMBER:PASSWORD       the session must open
//   login-refused:NUMBER:PASSWORD  the telephone must answer 1
//   keepalive                   answered 0
//   pbook-read:DIR              reads the three stores into DIR/{grp,dat,ind}.dat,
//                               checking each block's size and checksum
//   pbook-write:GRP:DAT:IND     writes the three files as the telephone asks,
//                               then the end; checks 85 address and 8 index blocks
//   image:FILE:INDEX[:bg]       downloads FILE as user image INDEX (add)
//   ring:FILE:INDEX[:default]   downloads FILE as user ring tone INDEX (add)
//   image-refused:FILE:INDEX[:SIZE]  a download the telephone must refuse with the
//                               error reply (SIZE: the size announced, if not the file's)
//   ring-refused:FILE:INDEX[:SIZE]
//   image-list:OUT, ring-list:OUT  the 162-byte list into OUT
//   preview:N:OUT               reads user image N back into OUT
//   dial:NUMBER                 answered 05/21
//   sms:NUMBERHEX:TEXT          sends a short message (no reply)
//   settings-get                the 75 data bytes, in hex, on the transcript
//   settings-set:HEX            the 75 data bytes of a change
//   await:MMSS                  a frame of main MM sub SS arrives (hex on the transcript)
//   wait:FILE                   waits until FILE exists (the test's go-ahead)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "peer_done.h"

namespace {

// Bound on a wait for a reply when the caller gives no other. The wait step uses it too, as 10000
// / 10 = 1000 tries of 10 ms each.
constexpr int kWaitMs = 10000;
using Bytes = std::vector<uint8_t>;

int g_fd = -1;
// Kept in host order; send_frame turns it back with htonl.
uint32_t g_phone = 0;
// Zero until a login is accepted. From then on send_frame puts these bytes into every frame, and
// the await step compares them with what arrives. A refused login leaves them as they were.
uint8_t g_session[4] = {0, 0, 0, 0};
FILE* g_out = nullptr;
std::string g_file;
std::vector<Bytes> g_early;  // frames read while waiting for another

// Empty fields are kept, so "a::b" gives "a", "" and "b". The result has at least one element even
// for an empty string, which is why run can read a[0] without a check. There is no escape, so a
// path with a colon in it cannot be given in a step.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> v;
  size_t at = 0;
  for (;;) {
    size_t n = s.find(sep, at);
    v.push_back(s.substr(at, n == std::string::npos ? n : n - at));
    if (n == std::string::npos) return v;
    at = n + 1;
  }
}

std::string hex(const uint8_t* p, size_t n) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02X", p[i]);
    s += t;
  }
  return s;
}

// Takes two digits at a time and drops an odd last one: "0A1" gives the single byte 0A. A pair
// that is not hex becomes 0, since strtoul then finds no number.
Bytes unhex(const std::string& s) {
  Bytes b;
  for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back((uint8_t)std::strtoul(s.substr(i, 2).c_str(), nullptr, 16));
  return b;
}

// Each byte is widened to unsigned before the shift; as an int, a first byte of 0x80 or more would
// be shifted into the sign bit.
uint32_t be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
void put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24), p[1] = (uint8_t)(v >> 16), p[2] = (uint8_t)(v >> 8), p[3] = (uint8_t)v;
}

// False only when the file cannot be opened; an empty file is a success with empty output.
bool read_file(const std::string& path, Bytes& out) {
  std::ifstream i(path, std::ios::binary);
  if (!i) return false;
  out.assign(std::istreambuf_iterator<char>(i), {});
  return true;
}
bool write_file(const std::string& path, const Bytes& b) {
  std::ofstream o(path, std::ios::binary);
  o.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
  return (bool)o;
}

// Its return value is the exit status, 0 only for "ok", so main can return it directly.
int finish(const std::string& result) { return peer_done(g_out, g_file, result); }

// Flushed line by line, so the transcript can be followed while a later step is still waiting.
void note(const std::string& line) {
  std::fprintf(g_out, "%s\n", line.c_str());
  std::fflush(g_out);
}

// The frame: 7E 80 "PZ", length, the session bytes, main, sub, data.
void send_frame(uint8_t main_id, uint8_t sub_id, const Bytes& data = {}) {
  // Bytes 4 and 5 hold the length and stay 0 until the data is in place. The header is 12 bytes,
  // so the data starts at index 12, which is where the readers of replies begin as well.
  Bytes f = {0x7E, 0x80, 'P', 'Z', 0, 0, g_session[0], g_session[1], g_session[2], g_session[3], main_id, sub_id};
  f.insert(f.end(), data.begin(), data.end());
  // The length counts the whole frame, high byte first. A login has 12 + 24 = 36 bytes and carries
  // 00 24; a full download block has 12 + 5 + 1024 = 1041 and carries 04 11.
  f[4] = (uint8_t)(f.size() >> 8);
  f[5] = (uint8_t)f.size();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(6000);
  to.sin_addr.s_addr = htonl(g_phone);
  ::sendto(g_fd, f.data(), f.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// The next frame of main/sub (or an error reply when errors_too), waiting
// at most ms; frames of other ids are kept for later.
bool next_frame(Bytes& out, int main_id, int sub_id, bool errors_too, int ms = kWaitMs) {
  // A match has at least the 12 header bytes. Callers that need data must check for more
  // themselves.
  auto match = [&](const Bytes& f) {
    if (f.size() < 12 || f[2] != 'P' || f[3] != 'Z') return false;
    if (errors_too && f[10] == 0x0E && f[11] == 0x0E) return true;
    return f[10] == main_id && f[11] == sub_id;
  };
  // Frames kept from earlier waits are tried first, oldest first, and removed when taken. A frame
  // that came in while another was awaited is therefore handed out once, in order of arrival.
  for (size_t i = 0; i < g_early.size(); ++i)
    if (match(g_early[i])) {
      out = g_early[i];
      g_early.erase(g_early.begin() + (long)i);
      return true;
    }
  // The deadline is set once and each poll gets only the time left, so a stream of other frames
  // cannot stretch the wait.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{g_fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which decides whether to
    // give up.
    if (::poll(&p, 1, left) <= 0) continue;
    uint8_t buf[4096];
    ssize_t n = ::recv(g_fd, buf, sizeof buf, 0);
    if (n <= 0) continue;
    Bytes f(buf, buf + n);
    if (f.size() >= 6 && (size_t)(f[4] << 8 | f[5]) != f.size()) continue;  // a frame's length counts it whole
    if (match(f)) {
      out = f;
      return true;
    }
    // A whole frame of other ids is not lost: the loop at the top of a later call finds it.
    g_early.push_back(f);
  }
}

// Asks for 13 bytes, one more than the header, so that callers can read the error number at index
// 12.
bool is_error(const Bytes& f) { return f.size() >= 13 && f[10] == 0x0E && f[11] == 0x0E; }

std::string fail_at(const std::string& step, const std::string& why) { return "fail: " + step + ": " + why; }

// The 24 data bytes hold the number in 0 to 7 and the password in 16 to 23. Both are padded with
// zeros and cut at 8 bytes.
std::string do_login(const std::vector<std::string>& a, bool expect_ok) {
  Bytes d(24, 0);
  std::string number = a.size() > 1 ? a[1] : "", pass = a.size() > 2 ? a[2] : "";
  std::memcpy(d.data(), number.data(), std::min<size_t>(8, number.size()));
  std::memcpy(d.data() + 16, pass.data(), std::min<size_t>(8, pass.size()));
  send_frame(0, 0, d);
  Bytes r;
  if (!next_frame(r, 0, 1, false)) return "no login reply";
  if (r.size() != 24) return "login reply of " + std::to_string(r.size()) + " bytes";
  // An expected refusal accepts any nonzero result, an expected success only 0. With expect_ok set
  // and an answer of 1 the step fails with "login answered 1".
  if (expect_ok != (r[12] == 0)) return "login answered " + std::to_string(r[12]);
  // The four session bytes follow the result byte. They are taken only on success, because every
  // later frame carries them.
  if (expect_ok) std::memcpy(g_session, r.data() + 13, 4);
  note(std::string(expect_ok ? "login ok" : "login refused") + " language=" + std::to_string(r[23]));
  return "";
}

std::string do_keepalive() {
  send_frame(0, 0x10);
  Bytes r;
  if (!next_frame(r, 0, 0x11, false)) return "no keep-alive reply";
  if (r[12] != 0) return "keep-alive answered " + std::to_string(r[12]);
  note("keepalive ok");
  return "";
}

// One block reply of main/sub; its data after the checks of the block layout.
std::string block_data(const Bytes& r, bool checksum, Bytes& data) {
  // An error reply is shorter than a block, so it has to be recognised before the length check,
  // which would otherwise hide its number.
  if (is_error(r)) return "error " + std::to_string(r[12]);
  // The block frame has a fixed size: 12 header bytes, 3 bytes before the size, 4 of size, 1024 of
  // data and 8 more. The data thus runs from index 19 to 1042 and the checksum sits at 1043.
  if (r.size() != 1051) return "block reply of " + std::to_string(r.size()) + " bytes";
  uint32_t size = be32(r.data() + 15);
  if (size > 1024) return "block of " + std::to_string(size) + " bytes";
  // Only the first size bytes are content; the rest of the 1024 is left out of the result and of
  // the checksum.
  data.assign(r.begin() + 19, r.begin() + 19 + size);
  if (checksum) {
    uint8_t x = 0;
    for (uint8_t b : data) x ^= b;
    // The checksum is the XOR of the content bytes, sent as 32 bits, so its upper three bytes must
    // be zero. An empty block has checksum 0.
    if (be32(r.data() + 12 + 1031) != x) return "checksum";
  }
  return "";
}

// Start, then for each store its size and its blocks, then the end. The first thing that goes
// wrong returns a reason, and main then stops the run.
std::string do_pbook_read(const std::string& dir) {
  send_frame(1, 0xA0);
  Bytes r;
  if (!next_frame(r, 1, 0xA1, false) || r[12] != 0) return "read start refused";
  const char* names[] = {"grp.dat", "dat.dat", "ind.dat"};
  for (uint8_t t = 1; t <= 3; ++t) {
    send_frame(1, 0x10, {t});
    if (!next_frame(r, 1, 0x11, false) || r[12] != t) return "no size of file " + std::to_string(t);
    uint32_t size = be32(r.data() + 13);
    Bytes file;
    // Store 1 is asked for as one last block, whatever its size. For the others a size of 2500
    // gives full = 2: blocks 1 and 2 are asked by number, and the remaining 452 bytes as block 0.
    // With 2048 there is no remainder and block 0 is not asked.
    uint32_t full = t == 1 ? 0 : size / 1024;
    for (uint32_t n = 1; n <= full; ++n) {
      send_frame(1, 0x20, {t, (uint8_t)(n >> 8), (uint8_t)n});
      // Errors are let through here so that a refused block is reported at once instead of after
      // the full wait.
      if (!next_frame(r, 1, 0x21, true)) return "no block " + std::to_string(n);
      Bytes d;
      std::string e = block_data(r, true, d);
      if (!e.empty()) return e;
      file.insert(file.end(), d.begin(), d.end());
    }
    if (t == 1 || size % 1024) {
      send_frame(1, 0x20, {t, 0, 0});
      if (!next_frame(r, 1, 0x21, true)) return "no last block";
      Bytes d;
      std::string e = block_data(r, true, d);
      if (!e.empty()) return e;
      file.insert(file.end(), d.begin(), d.end());
    }
    // Each block announces its own length, so the sum is compared with the size announced for the
    // whole store.
    if (file.size() != size) return "file " + std::to_string(t) + " of " + std::to_string(file.size()) + " bytes";
    if (!write_file(dir + "/" + names[t - 1], file)) return "cannot write " + dir;
    note("pbook file " + std::to_string(t) + " " + std::to_string(size));
  }
  send_frame(1, 0xE0);
  if (!next_frame(r, 1, 0xE1, false)) return "no read end";
  note("pbook-read ok");
  return "";
}

// Here the telephone leads: it asks for information on a store, gets the size, then requests
// blocks one by one until the last. This side only answers and counts.
std::string do_pbook_write(const std::vector<std::string>& a) {
  // Element 0 stays unused, so the store types 1 to 3 index files and asked directly.
  Bytes files[4];
  for (int t = 1; t <= 3; ++t)
    if (a.size() <= (size_t)t || !read_file(a[t], files[t])) return "cannot read the files";
  send_frame(1, 0xB0);
  Bytes r;
  if (!next_frame(r, 1, 0xB1, false) || r[12] != 0) return "write start refused";
  int asked[4] = {0, 0, 0, 0};
  for (;;) {
    Bytes info;
    if (!next_frame(info, 1, 0x50, false, asked[3] ? 300 : kWaitMs)) break;
    uint8_t t = info[12];
    if (t < 1 || t > 3) return "information request of type " + std::to_string(t);
    Bytes d = {t, 0, 0, 0, 0};
    put32(d.data() + 1, (uint32_t)files[t].size());
    send_frame(1, 0x51, d);
    for (;;) {
      if (!next_frame(r, 1, 0x60, true)) return "no block request";
      if (is_error(r)) return "error " + std::to_string(r[12]);
      uint16_t n = (uint16_t)(r[13] << 8 | r[14]);
      // Blocks are numbered from 1, so n = 3 starts at 2048. Number 0 means the last block, which
      // starts after those already asked: with 84 answered it begins at 84 * 1024 = 86016. This
      // needs asked[t] to be raised only after the offset is worked out.
      size_t from = t == 1 ? 0 : n ? (size_t)(n - 1) * 1024 : (size_t)asked[t] * 1024;
      // A start at or past the end gives an empty block, and the last block is as short as the
      // file leaves it. Store 1 goes out whole.
      size_t len = from >= files[t].size() ? 0 : std::min<size_t>(t == 1 ? files[t].size() : 1024, files[t].size() - from);
      ++asked[t];
      // The reply repeats the type and the block number as they were asked, with 0 left as 0; the
      // length goes into the next four bytes.
      Bytes b = {t, r[13], r[14], 0, 0, 0, 0};
      put32(b.data() + 3, (uint32_t)len);
      b.insert(b.end(), files[t].begin() + (long)from, files[t].begin() + (long)(from + len));
      send_frame(1, 0x61, b);
      // Store 1 has a single block; the other stores end with the request for block 0.
      if (n == 0 || t == 1) break;
    }
    if (t == 3) break;
  }
  // after the last index block the telephone says nothing
  if (next_frame(r, 1, 0x60, true, 300)) return "a reply after the last index block";
  // Requests are counted, not bytes. The closing request for block 0 counts too, so 84 numbered
  // requests and one for block 0 make 85.
  if (asked[1] != 1 || asked[2] != 85 || asked[3] != 8)
    return "blocks asked " + std::to_string(asked[1]) + "/" + std::to_string(asked[2]) + "/" + std::to_string(asked[3]);
  send_frame(1, 0xF0);
  if (!next_frame(r, 1, 0xF1, false)) return "no write end";
  note("pbook-write ok");
  return "";
}

// A download of main 2 (image) or 3 (ring tone); refused: the telephone
// must answer an error reply somewhere on the way, and the reply names it.
std::string do_download(uint8_t main_id, const std::vector<std::string>& a, bool refused) {
  Bytes file;
  if (a.size() < 3 || !read_file(a[1], file)) return "cannot read the file";
  uint8_t index = (uint8_t)std::atoi(a[2].c_str());
  uint32_t announced = (uint32_t)file.size();
  uint8_t flag = 0;
  // The optional last field means two things. For a refused download it is the size to announce;
  // otherwise its mere presence sets the flag, whatever its text.
  if (a.size() > 3) {
    if (refused) announced = (uint32_t)std::strtoul(a[3].c_str(), nullptr, 10);
    else flag = 1;
  }
  // The start data holds the size in 0 to 3, the name from 8 on in at most 50 bytes, then the
  // action, the index and the flag in the last three bytes.
  Bytes start(61, 0);
  put32(start.data(), announced);
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  std::string name = a[1].substr(a[1].find_last_of('/') + 1);
  std::memcpy(start.data() + 8, name.data(), std::min<size_t>(50, name.size()));
  start[58] = 0x0D;  // add
  start[59] = index;
  start[60] = flag;
  send_frame(main_id, 0x21, start);
  Bytes r;
  if (!next_frame(r, main_id, 0x31, true)) return "no start reply";
  if (is_error(r)) {
    if (refused) {
      note("refused at start");
      return "";
    }
    return "start refused with error " + std::to_string(r[12]);
  }
  if (r[12] != 0) return "start answered " + std::to_string(r[12]);
  // Blocks go out one after another without waiting for answers. The sequence number is one byte
  // and starts at 0, so block 256, at offset 262144, is numbered 0 again.
  for (size_t at = 0, seq = 0; at < file.size(); at += 1024, ++seq) {
    size_t len = std::min<size_t>(1024, file.size() - at);
    Bytes b = {(uint8_t)seq, 0, 0, 0, 0};
    put32(b.data() + 1, (uint32_t)len);
    b.insert(b.end(), file.begin() + (long)at, file.begin() + (long)(at + len));
    send_frame(main_id, 0x22, b);
  }
  send_frame(main_id, 0x20);
  // An error sent while the data was going out has not been read yet; letting errors through makes
  // this wait find it.
  if (!next_frame(r, main_id, 0x30, true)) return "no end reply";
  if (is_error(r)) {
    if (refused) {
      note("refused during data");
      return "";
    }
    return "error " + std::to_string(r[12]);
  }
  Bytes err;
  // The telephone may answer the end and still send an error after it. 300 ms of silence counts as
  // accepted, so each good download takes that much longer.
  bool erred = next_frame(err, 0x0E, 0x0E, false, 300);
  if (refused != erred) return refused ? "not refused" : "error after the end";
  note(refused ? "refused at end" : "download ok " + std::to_string(file.size()));
  return "";
}

std::string do_list(uint8_t main_id, const std::string& out) {
  send_frame(main_id, 0x01);
  Bytes r;
  // The frame has 12 header bytes, the 162 bytes of the list and 2 more that are not written.
  if (!next_frame(r, main_id, 0x10, true) || is_error(r) || r.size() != 176) return "no list";
  if (!write_file(out, Bytes(r.begin() + 12, r.begin() + 12 + 162))) return "cannot write " + out;
  note("list ok");
  return "";
}

std::string do_preview(const std::vector<std::string>& a) {
  if (a.size() < 3) return "preview:N:OUT";
  uint8_t n = (uint8_t)std::atoi(a[1].c_str());
  send_frame(2, 0x40, {n});
  Bytes r;
  if (!next_frame(r, 2, 0x41, true)) return "no read reply";
  if (is_error(r)) return "error " + std::to_string(r[12]);
  uint32_t size = be32(r.data() + 13);
  Bytes file;
  uint32_t full = size / 1024;
  // For 2500 bytes this runs three times, asking for blocks 1, 2 and then 0 for the rest; for 2048
  // it runs twice.
  for (uint32_t b = 1; b <= full + (size % 1024 ? 1 : 0); ++b) {
    uint16_t ask = b <= full ? (uint16_t)b : 0;
    send_frame(2, 0x42, {n, (uint8_t)(ask >> 8), (uint8_t)ask});
    if (!next_frame(r, 2, 0x43, true)) return "no block";
    Bytes d;
    // The checksum is not compared for images; only the block layout and the total size are.
    std::string e = block_data(r, false, d);
    if (!e.empty()) return e;
    file.insert(file.end(), d.begin(), d.end());
  }
  if (file.size() != size) return "read " + std::to_string(file.size()) + " of " + std::to_string(size);
  if (!write_file(a[2], file)) return "cannot write";
  note("preview ok " + std::to_string(size));
  return "";
}

// An empty result means the step succeeded. A step with too few fields either gets a reason from
// its own function or falls through to "unknown step".
std::string run(const std::string& step) {
  auto a = split(step, ':');
  const std::string& k = a[0];
  Bytes r;
  if (k == "login") return do_login(a, true);
  if (k == "login-refused") return do_login(a, false);
  if (k == "keepalive") return do_keepalive();
  if (k == "pbook-read" && a.size() > 1) return do_pbook_read(a[1]);
  if (k == "pbook-write") return do_pbook_write(a);
  if (k == "image") return do_download(2, a, false);
  if (k == "ring") return do_download(3, a, false);
  if (k == "image-refused") return do_download(2, a, true);
  if (k == "ring-refused") return do_download(3, a, true);
  if (k == "image-list" && a.size() > 1) return do_list(2, a[1]);
  if (k == "ring-list" && a.size() > 1) return do_list(3, a[1]);
  if (k == "preview") return do_preview(a);
  if (k == "dial" && a.size() > 1) {
    Bytes d(a[1].begin(), a[1].end());
    // The number is sent with a closing zero byte.
    d.push_back(0);
    send_frame(5, 0x11, d);
    if (!next_frame(r, 5, 0x21, false) || r.size() != 46) return "no dial reply";
    note("dial ok");
    return "";
  }
  if (k == "sms" && a.size() > 2) {
    // The number takes bytes 6 to 9, so at most 8 hex digits count, and the text bytes 10 to 89. A
    // text of 80 characters fills its field without a closing zero.
    Bytes d(90, 0);
    Bytes num = unhex(a[1]);
    std::memcpy(d.data() + 6, num.data(), std::min<size_t>(4, num.size()));
    std::memcpy(d.data() + 10, a[2].data(), std::min<size_t>(80, a[2].size()));
    send_frame(6, 0x01, d);
    note("sms sent");
    return "";
  }
  if (k == "settings-get") {
    send_frame(7, 0x01);
    if (!next_frame(r, 7, 0x02, false) || r.size() != 87) return "no settings reply";
    note("settings " + hex(r.data() + 12, 75));
    return "";
  }
  if (k == "settings-set" && a.size() > 1) {
    Bytes d = unhex(a[1]);
    // Short input is filled with zeros and long input cut, so the frame has 12 + 75 = 87 bytes,
    // the size settings-get expects.
    d.resize(75, 0);
    send_frame(7, 0x03, d);
    note("settings-set sent");
    return "";
  }
  if (k == "await" && a.size() > 1 && a[1].size() == 4) {
    Bytes id = unhex(a[1]);
    // A frame that arrived during an earlier step satisfies this as well, since kept frames are
    // searched first. "0521" waits for main 5, sub 0x21.
    if (!next_frame(r, id[0], id[1], false)) return "no frame " + a[1];
    if (std::memcmp(r.data() + 6, g_session, 4) != 0) return "frame without the session bytes";
    note("frame " + hex(r.data(), r.size()));
    return "";
  }
  if (k == "wait" && a.size() > 1) {
    struct stat st;
    // Looks every 10 ms, for about ten seconds at most, and writes no line to the transcript on
    // success.
    for (int i = 0; i < kWaitMs / 10; ++i) {
      if (::stat(a[1].c_str(), &st) == 0) return "";
      ::usleep(10000);
    }
    return "no go-ahead";
  }
  return "unknown step";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s ADDRESS PHONE FILE STEP...\n", argv[0]);
    return 2;
  }
  // The file is opened before the addresses are parsed, so from here on each failure also leaves a
  // .done result. Before this point there is only exit status 2.
  g_file = argv[3];
  g_out = std::fopen(g_file.c_str(), "w");
  if (!g_out) return 2;
  in_addr own{}, phone{};
  if (inet_pton(AF_INET, argv[1], &own) != 1 || inet_pton(AF_INET, argv[2], &phone) != 1)
    return finish("fail: bad address");
  g_phone = ntohl(phone.s_addr);
  g_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(g_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(6000);
  // Already in network order, as inet_pton leaves it, unlike g_phone.
  a.sin_addr = own;
  if (::bind(g_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    return finish(std::string("fail: cannot bind ") + argv[1] + ":6000: " + std::strerror(errno));
  // Steps share the session and the kept frames, so their order matters, and the first failure
  // ends the run.
  for (int i = 4; i < argc; ++i) {
    std::string e = run(argv[i]);
    if (!e.empty()) return finish(fail_at(argv[i], e));
  }
  return finish("ok");
}
