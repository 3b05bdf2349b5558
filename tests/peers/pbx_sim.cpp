// A PBX for the telephone to talk to: it listens for IAP on UDP ports 6000
// and 9000 of its own address, logs every datagram it receives with a check
// of its IAP header, registers the telephone in either protocol family
// (PHONE_START answered with VERS_CHECK, INITIAL_REQ with INITIAL_IND, each
// DATA_REQ with its item), answers link tests (unless told to stay silent)
// and sends what it is told. Several instances on distinct loopback
// addresses stand for a primary and its backup servers.
//
//   pbx_sim [--addr A] [--phone P] [--ttl SECONDS] [--log FILE] [--silent]
//           [--id ID] [--pass PASSWORD] [--vers RESULT] [--tftp ADDRESS] [--exec MODE]
//           [--executives LIST] [--dial-length N] [--phones FIRST-LAST [--accounts FILE]]
//
// --id and --pass: only a KP PHONE_START with that user id and password is
// accepted (others get VERS_CHECK result 2, refused); by default any is.
// --vers: the VERS_CHECK result to answer (0 accepted, 1 version mismatch
// with the upgrade from --tftp, 15 or 17-20 duplicate user id, others
// refused). The own number given to the telephone is its user id's digits.
// --wired-phone: the telephone's address may lie outside 127/8 (a test's
// telephone wired into its own network namespaces).
// --hotel 1: the KP station record asks for the hotel idle screen.
// --lang 1: the KP station record sets the screen language Korean.
// --exec 1: the station record makes the telephone an executive telephone,
// so the KP sequence also fetches the executive/secretary items.
// --exec 2 --executives 2101,,2103: a secretary telephone serving the
// executives of the list's entries (up to four; an empty entry is absent),
// named "EXEC <entry>"; the executive items carry each one's state (its
// entry) and its two texts "EXEC <entry> A" and "B".
// --phones: one PBX for every telephone whose address lies in the range
// (loopback addresses, e.g. 127.0.1.1-127.0.1.100): each is registered, has
// its link tests answered and its calls played on its own, and answers go to
// the address a datagram came from; datagrams from other addresses are
// logged as "ignored" and not answered. The commands address the telephone
// of --phone (by default the first of the range). --accounts FILE gives each
// telephone its own user id and password, a line "ADDRESS ID PASSWORD" each
// ('#' starts a comment); a telephone of the range without a line is refused.
// Without --phones the simulator serves the one telephone of --phone, and
// answers it whatever address a datagram came from.
//
// Commands, one a line on standard input:
//   send HEX            a datagram to the telephone's port 6000, from port 6000
//   answer MID SID HEX  from now on answer a body MID SID with the datagram HEX
//   unanswer MID SID    forget that answer
//   silent on|off       stay silent (no answers at all) or answer again
//   sync                print "sync sent=N" once every datagram received so far is
//                       logged and answered (N: the datagrams sent to the telephone)
//   vers RESULT         answer PHONE_START with this VERS_CHECK result from now on
//   drop SID            drop the next answer to a DATA_REQ for SID (hexadecimal)
//   register on|off     answer the registration (the default) or not
//   calls on|off        play the far end of calls the telephone places (the default)
//   connect             the called party answers: CALL_STATUS 0, tones off
//   hangup              the called party hangs up: CALL_DICONNECT and CALL_STATUS 2
//   family kp|iap       the protocol family of the calls' messages (else that of
//                       the last PHONE_START)
//   incoming NUMBER [NAME]  an incoming call: DGPRING, LED_DATA (the Ringed LED
//                       flickers), CALL_NUMBER, CALL_STATUS 6 and DGP_LCD (the
//                       number and the name); the telephone's hook-off (EVENT_DATA
//                       1/0) or loudspeaker key answers it: DGPRING 0, CALL_STATUS
//                       0, LED_DATA (Ringed off), DURATION from 0:00, AUDIO_CTRL
//                       start towards this simulator's port 9000
//   clear               the PBX clears the call: AUDIO_CTRL stop, CALL_DICONNECT,
//                       then CALL_STATUS 1, or CALL_STATUS 2 while the telephone is
//                       off hook and CALL_STATUS 1 at its hook-on
//   date [YYYY-MM-DD HH:MM:SS]  the PBX's date message (DGP_DATE): that time,
//                       or the host's UTC time now; the telephone's clock follows
//   quit
// A call the telephone places: its hook-off (EVENT_DATA 1/0) or loudspeaker
// key (0/120) gets CALL_STATUS 10 and the dial tone (DGP_TONE 0x10); the
// first digit (EVENT_DATA 4/n) stops the tone; after --dial-length digits
// (default 4), or at once for a DIGIT_STR (en-bloc), the PBX sends
// DIAL_NUMBER, CALL_STATUS 5 and the ring-back tone (0x16). Hook-on (2/0)
// or the end key (0/129) clears the call: tone off, CALL_STATUS 1.
// Every received datagram is printed (and appended to the log file) as
//   recv PORT FROM_IP:FROM_PORT hdr=CHECK name=NAME HEX
// and voice packets (RTP) as the first of a call and then every 500th:
//   rtp PORT FROM_IP:FROM_PORT packets=N pt=PT
// where CHECK is "header" or "header_kp" for a datagram built on one of the
// telephone's two header templates, or "bad:REASON"; the password of a KP
// PHONE_START is logged as "**" bytes. End of input leaves the
// simulator serving until it is stopped.
#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Options {
  std::string addr = "127.0.0.1";
  std::string phone = "127.0.0.2";
  bool phone_given = false;
  // --wired-phone: the telephone is wired into the network namespaces of a
  // test (its address from DHCP or PPPoE, outside 127/8); the simulator's
  // own address stays on loopback.
  bool wired_phone = false;
  std::string phones, accounts;  // --phones FIRST-LAST, --accounts FILE
  int ttl = 5;
  std::string log;
  bool silent = false;
  std::string id, pass;  // empty: any
  int vers = 0;
  std::string tftp = "127.0.0.1";
  bool regist = true;
  int exec = 0;
  std::vector<std::string> executives;   // --executives: the secretary's four entries
  int hotel = 0;   // the KP station record's idle-screen byte
  int lang = -1;   // --lang: the KP station record's language byte (-1: as remembered, else 0)
  bool calls = true;
  int dial_length = 4;
};
std::map<int, int> g_drop;  // sid -> answers to drop

Options g_opt;

// What the simulator keeps of one telephone: its registration and its call.
enum class Call { idle, dialing, ringback, connected, released, ringing };
struct Phone {
  std::string addr;                // where its answers go (port 6000)
  bool kp = true;                  // the family of its last PHONE_START
  std::string own;                 // the own number given to it (digits)
  uint8_t ip[4] = {127, 0, 0, 2};  // the address its PHONE_START gave
  Call call = Call::idle;
  std::string dialled;
  uint32_t call_id = 0x1000;
  bool off_hook = false;           // its hook (or loudspeaker) as its events said
  Bytes station;                   // its station record as its last PHONE_DB0 gave it (empty: none)
  bool station_kp = true;
};
// Serving many telephones (--phones FIRST-LAST): each address of the range
// is a telephone of its own; --accounts gives each its user id and password.
struct Account {
  std::string id, pass;
};
uint32_t g_first = 0, g_last = 0;  // host order; 0: one telephone, --phone
std::map<uint32_t, Account> g_accounts;
bool g_have_accounts = false;
std::map<uint32_t, Phone> g_phones;
Phone* g_ph = nullptr;   // the telephone being served
Phone* g_cmd = nullptr;  // the telephone the commands address (--phone)
FILE* g_log = nullptr;
int g_sock[2] = {-1, -1};  // ports 6000 and 9000
const uint16_t kPorts[2] = {6000, 9000};
std::map<std::pair<int, int>, Bytes> g_answers;
volatile sig_atomic_t g_stop = 0;

std::string hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(t, sizeof t, i ? " %02X" : "%02X", b[i]);
    s += t;
  }
  return s;
}

bool parse_hex(const std::string& text, Bytes* out) {
  out->clear();
  int nibble = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == ' ' || c == ':' || c == '\t') continue;
    else return false;
    if (nibble < 0) {
      nibble = v;
    } else {
      out->push_back((uint8_t)(nibble << 4 | v));
      nibble = -1;
    }
  }
  return nibble < 0;
}

// The check of the ten-byte header against the telephone's templates:
// _header (7E 80 .. .. .. .. dtask 8B 10 11) and _header_kp (stask 10).
std::string check_header(const Bytes& d) {
  if (d.size() < 10) return "bad:short";
  if (d[0] != 0x7E || d[1] != 0x80) return "bad:magic";
  size_t len = (size_t)(d[4] << 8 | d[5]);
  if (len != d.size()) return "bad:length";
  if (d[8] != 0x10 || d[9] != 0x11) return "bad:main_sub";
  if (d[6] != 2 && d[6] != 7) return "bad:dtask";
  if (d[7] == 0x8B) return "header";
  if (d[7] == 0x10) return "header_kp";
  return "bad:stask";
}

const char* wide_name(uint8_t mid, uint8_t sid) {
  if (mid != 0x27 && mid != 0x29) return "?";
  switch (sid) {
    case 0x00: return "WIDE_EVENT_DATA";
    case 0x01: return "WIDE_PHONE_START";
    case 0x02: return "WIDE_INITIAL_REQ";
    case 0x04: return "WIDE_PROGRAM_BUSY";
    case 0x05: return "WIDE_DIGIT_STR";
    case 0x06: return "WIDE_PHONE_DB0";
    case 0x0A: return "WIDE_PROGRAM_MSG";
    case 0x0D: return "WIDE_SOFT_KEY";
    case 0x0E: return "WIDE_PROG_KEY";
    case 0x0F: return "WIDE_CONF_GROUP";
    case 0x11: return "WIDE_CONF_DIAL";
    case 0x12: return "WIDE_CONF_SET";
    case 0x13: return "WIDE_CONF_DELETE";
    case 0x14: return "WIDE_CONF_ADD";
    case 0x15: return "WIDE_CONF_TRANS";
    case 0x16: return "WIDE_TEXT_MSG";
    case 0x17: return "WIDE_TEXT_SEND";
    case 0x18: return "WIDE_SMS_SEND";
    case 0x19: return "WIDE_SMS_OPEN";
    case 0x1B: return "WIDE_SMS_TEXT";
    case 0x1C: return "WIDE_DATA_REQ";
    case 0x1F: return "WIDE_SMS_CANCEL";
    case 0x20: return "WIDE_TEXT_STOP";
    case 0x21: return "WIDE_SPOT_CHOICE";
    case 0x22: return "WIDE_EXEC_STATE";
    case 0x23: return "WIDE_EXEC_DATA";
    case 0x27: return "WIDE_INITIAL_END";
    case 0x31: return "WIDE_LOGOUT_RESP";
    case 0x36: return "WIDE_LINK_TEST";
    default: return "WIDE";
  }
}

void say(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
  if (g_log) {
    std::fprintf(g_log, "%s\n", line.c_str());
    std::fflush(g_log);
  }
}

sockaddr_in address(const std::string& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

unsigned long g_sent = 0;  // datagrams sent to the telephone

void send_to_phone(const Bytes& d) {
  sockaddr_in to = address(g_ph->addr, 6000);
  if (::sendto(g_sock[0], d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
    say(std::string("error send: ") + std::strerror(errno));
  else
    ++g_sent;
}

// The LARGE LINK_TEST answer: bytes 4-5 of the body the next period.
Bytes link_test_answer() {
  Bytes d = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x12, 0x02, 0x8B, 0x10, 0x11, 0x11, 0x36, 0x00, 0x00};
  d.push_back((uint8_t)(g_opt.ttl >> 8));
  d.push_back((uint8_t)g_opt.ttl);
  d.resize(18, 0);
  return d;
}


// ---------------------------------------------------------------- registration


Bytes large(uint8_t sid, size_t body_length) {
  Bytes d(10 + body_length, 0);
  const uint8_t h[10] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
  std::memcpy(d.data(), h, 10);
  d[4] = (uint8_t)(d.size() >> 8);
  d[5] = (uint8_t)d.size();
  d[10] = 0x11;
  d[11] = sid;
  return d;
}

// Body byte n of a datagram.
uint8_t& at(Bytes& d, size_t n) { return d[10 + n]; }

void put_text(Bytes& d, size_t from, size_t size, const std::string& t, uint8_t pad = ' ') {
  for (size_t i = 0; i < size; ++i) at(d, from + i) = i < t.size() ? (uint8_t)t[i] : pad;
}

// Eight digits packed two a byte, 0xF filling.
void put_bcd(Bytes& d, size_t from, const std::string& digits, size_t bytes) {
  std::string v;
  for (char c : digits)
    if (c >= '0' && c <= '9') v += c;
  for (size_t i = 0; i < bytes; ++i) {
    int hi = 2 * i < v.size() ? v[2 * i] - '0' : 0xF;
    int lo = 2 * i + 1 < v.size() ? v[2 * i + 1] - '0' : 0xF;
    at(d, from + i) = (uint8_t)(hi << 4 | lo);
  }
}

void put_ip(Bytes& d, size_t from, const std::string& dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted.c_str(), &a);
  uint32_t v = ntohl(a.s_addr);
  for (int i = 0; i < 4; ++i) at(d, from + i) = (uint8_t)(v >> (24 - 8 * i));
}

std::string field(const Bytes& d, size_t from, size_t size) {
  std::string t;
  for (size_t i = 0; i < size && 10 + from + i < d.size() && d[10 + from + i]; ++i) t += (char)d[10 + from + i];
  return t;
}

Bytes vers_check(int result) {
  Bytes d = large(0x01, 70);
  at(d, 2) = (uint8_t)result;
  at(d, 3) = 1;                        // soft-menu version
  at(d, 4) = 0x99;                     // the version to load on a mismatch
  at(d, 5) = 0x99;
  put_ip(d, 6, g_opt.tftp);
  at(d, 10) = 0x01;                    // phone id; KP: the assigned port
  at(d, 11) = 0x01;
  put_bcd(d, 12, g_ph->own, 4);
  for (int i = 0; i < 4; ++i) at(d, 16 + i) = g_ph->ip[i];
  at(d, 26) = (uint8_t)(g_opt.ttl >> 8);  // IAP: the link-test period
  at(d, 27) = (uint8_t)g_opt.ttl;
  at(d, 34) = 0x01;                    // IAP: the assigned port
  at(d, 35) = 0x01;
  put_text(d, 38, 16, "PBX SIMULATOR");
  put_text(d, 54, 16, g_opt.addr);     // IAP: the call-manager node
  return d;
}

// A list of 16-byte texts from body byte 2 (or `from`).
Bytes texts(uint8_t sid, size_t body_length, int n, const char* stem, size_t from = 2) {
  Bytes d = large(sid, body_length);
  for (int i = 0; i < n; ++i) put_text(d, from + 16 * (size_t)i, 16, std::string(stem) + " " + std::to_string(i + 1));
  return d;
}

// A page of a soft-menu or program-key table.
Bytes page(uint8_t sid, uint8_t number, int first_id, int entries, const char* stem) {
  Bytes d = large(sid, 292);
  at(d, 2) = number;
  for (int k = 0; k < 16; ++k) {
    size_t e = 4 + 18 * (size_t)k;
    if (k >= entries) {
      at(d, e) = 0xFF;
      continue;
    }
    at(d, e) = (uint8_t)(first_id + k);
    put_text(d, e + 2, 16, std::string(stem) + " " + std::to_string(first_id + k));
  }
  return d;
}

// ---- the station record ----
// A PBX keeps what a telephone sent it of its own settings (language,
// ring type, name ...): the telephone's PHONE_DB0 is remembered and is the
// station record of its next registration's initial data.
void remember_station(const Bytes& d) {
  if (d.size() <= 12 || (d[10] != 0x27 && d[10] != 0x29) || d[11] != 0x06) return;
  g_ph->station.assign(d.begin() + 12, d.end());
  g_ph->station_kp = d[7] == 0x10;
}

bool remembered_station(Bytes& d) {
  if (g_ph->station.empty() || g_ph->station_kp != g_ph->kp) return false;
  for (size_t i = 0; i < g_ph->station.size() && 12 + i < d.size(); ++i) d[12 + i] = g_ph->station[i];
  return true;
}

// ---------------------------------------------------------------- a secretary's executives

// "2101,,2103": the four entries, the absent ones empty.
std::vector<std::string> executive_entries(const std::string& list) {
  std::vector<std::string> e(4);
  size_t k = 0, from = 0;
  while (k < 4) {
    size_t comma = list.find(',', from);
    e[k++] = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return e;
}

// The station record's executives: numbers (8 BCD digits, all 0xF when
// absent) from record byte 92, names (11 bytes) from byte 108.
void put_executives(Bytes& d) {
  for (size_t k = 0; k < 4; ++k) {
    const std::string& n = g_opt.executives[k];
    put_bcd(d, 2 + 92 + 4 * k, n, 4);
    put_text(d, 2 + 108 + 11 * k, 11, n.empty() ? "" : "EXEC " + std::to_string(k));
  }
}

// EXEC_STATE of each present executive: its number and a state (its entry).
std::vector<Bytes> executive_states() {
  std::vector<Bytes> all;
  for (size_t k = 0; k < 4; ++k) {
    if (g_opt.executives[k].empty()) continue;
    Bytes d = large(0x3A, 8);
    put_bcd(d, 2, g_opt.executives[k], 4);
    at(d, 6) = (uint8_t)k;
    all.push_back(d);
  }
  return all;
}

// EXEC_DATA: four records of 36 bytes (number, two 16-byte texts), the
// absent entries' numbers all 0xF.
Bytes executive_texts() {
  Bytes d = large(0x3C, 146);
  for (size_t k = 0; k < 4; ++k) {
    size_t r = 2 + 36 * k;
    const std::string& n = g_opt.executives[k];
    put_bcd(d, r, n, 4);
    if (n.empty()) continue;
    put_text(d, r + 4, 16, "EXEC " + std::to_string(k) + " A");
    put_text(d, r + 20, 16, "EXEC " + std::to_string(k) + " B");
  }
  return d;
}

std::vector<Bytes> item(uint8_t sid) {
  switch (sid) {
    case 0x09: {
      Bytes d = large(0x09, g_ph->kp ? 204 : 96);
      remembered_station(d);   // the simulator's own options below still hold
      if (g_ph->kp) {
        put_bcd(d, 2 + 16, g_ph->own, 4);   // stn_tel
        at(d, 2 + 21) = (uint8_t)g_opt.exec;  // executive/secretary mode
        at(d, 2 + 9) = (uint8_t)g_opt.hotel;  // idle screen
        if (!g_opt.executives.empty()) put_executives(d);
        if (g_opt.lang >= 0) at(d, 2 + 4) = (uint8_t)g_opt.lang;   // language
      } else {
        put_bcd(d, 2, g_ph->own, 4);
      }
      return {d};
    }
    case 0x11: return {page(0x11, 0, 1, 16, "MENU"), page(0x11, 0xFF, 17, 4, "MENU")};
    case 0x13: return {page(0x13, 0, 1, 16, "KEY"), page(0x13, 0xFF, 17, 2, "KEY")};
    case 0x0E: {
      Bytes a = texts(0x0E, 164, 10, "MSG", 4), b = texts(0x0E, 164, 10, "MSG", 4);
      at(a, 2) = 1;
      at(b, 2) = 11;
      return {a, b};
    }
    case 0x1D: return {texts(0x1D, 194, 12, "IDLE")};
    case 0x0D: return {texts(0x0D, 162, 10, "ONOFF")};
    case 0x22: return {texts(0x22, 162, 10, "TEXT")};
    case 0x12: {
      Bytes d = large(0x12, 22);
      at(d, 3) = 4;
      for (int i = 0; i < 18; ++i) at(d, 4 + (size_t)i) = (uint8_t)(i < 4 ? i + 1 : 0xFF);
      return {d};
    }
    case 0x76: {
      Bytes d = large(0x76, 22);
      at(d, 3) = 3;
      for (int i = 0; i < 18; ++i) at(d, 4 + (size_t)i) = (uint8_t)(i < 3 ? i + 1 : 0xFF);
      return {d};
    }
    case 0x18: {
      Bytes d = large(0x18, 302);
      for (int g = 0; g < 5; ++g) {
        for (int m = 0; m < 4; ++m)
          for (int b = 0; b < 11; ++b) at(d, 2 + 60 * (size_t)g + 11 * (size_t)m + (size_t)b) = 0xFF;
        put_text(d, 2 + 60 * (size_t)g + 44, 16, "GROUP " + std::to_string(g + 1));
      }
      return {d};
    }
    case 0x0F: return {large(0x0F, 264)};
    case 0x3A: {
      if (!g_opt.executives.empty()) return executive_states();
      Bytes d = large(0x3A, 8);
      put_bcd(d, 2, g_ph->own, 4);
      return {d};
    }
    case 0x3B: return {texts(0x3B, 130, 8, "FIXED")};
    case 0x3C: {
      if (!g_opt.executives.empty()) return {executive_texts()};
      Bytes d = large(0x3C, 146);
      put_bcd(d, 2, g_ph->own, 4);
      return {d};
    }
    default: return {};
  }
}

uint32_t host_address(const std::string& dotted) {
  in_addr a{};
  return ::inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

// Whether a KP PHONE_START's user id and password are those of the telephone
// being served: its account of --accounts, else --id and --pass (empty: any).
bool account_matches(const std::string& id, const std::string& pass) {
  Account want{g_opt.id, g_opt.pass};
  if (g_have_accounts) {
    auto it = g_accounts.find(host_address(g_ph->addr));
    if (it == g_accounts.end()) return false;
    want = it->second;
  }
  return (want.id.empty() || id == want.id) && (want.pass.empty() || pass == want.pass);
}

// The registration's answers; true when the datagram was one of its steps.
bool registration(const Bytes& d) {
  if (!g_opt.regist || d.size() < 12 || d[10] != 0x29) return false;
  uint8_t sid = d[11];
  if (sid == 0x01) {
    g_ph->kp = d[7] == 0x10;
    int result = g_opt.vers;
    if (g_ph->kp && d.size() >= 54) {
      std::string id = field(d, 20, 16), pass = field(d, 36, 8);
      g_ph->own = id;
      if (!account_matches(id, pass)) {
        say("refused PHONE_START: unknown user id or wrong password");
        result = 2;
      }
    } else if (!g_ph->kp && d.size() >= 92) {
      g_ph->own = field(d, 66, 16);
    }
    for (int i = 0; i < 4 && d.size() >= 22; ++i) g_ph->ip[i] = d[10 + 8 + (size_t)i];
    send_to_phone(vers_check(result));
    return true;
  }
  if (sid == 0x02) {
    Bytes ind = large(0x00, 4);
    at(ind, 2) = 0x09;
    send_to_phone(ind);
    return true;
  }
  if (sid == 0x1C && d.size() >= 14) {
    uint8_t want = d[13];
    auto drop = g_drop.find(want);
    if (drop != g_drop.end() && drop->second > 0) {
      if (--drop->second == 0) g_drop.erase(drop);
      char t[64];
      std::snprintf(t, sizeof t, "dropped the answer to DATA_REQ 0x%02X", want);
      say(t);
      return true;
    }
    for (const Bytes& a : item(want)) send_to_phone(a);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- calls the telephone places


Bytes normal(uint8_t sid, size_t body_length) {
  Bytes d = large(sid, body_length);
  d[10] = 0x10;
  return d;
}
void call_status(uint8_t s) {
  Bytes d = large(0x03, 4);
  at(d, 2) = s;
  send_to_phone(d);
}
// DGP_TONE: kind 0x10 dial, 0x16 ring-back, 0 off
void tone(uint8_t kind) {
  Bytes d = normal(0x14, 6);
  at(d, 3) = kind;
  at(d, 4) = kind ? 1 : 0;
  send_to_phone(d);
}
void dialled(const std::string& number) {
  g_ph->dialled = number;
  Bytes d = large(0x07, 31);
  ++g_ph->call_id;
  for (int i = 0; i < 4; ++i) at(d, 2 + (size_t)i) = (uint8_t)(g_ph->call_id >> (24 - 8 * i));
  put_bcd(d, 6, number, 8);
  put_text(d, 14, 16, "CALLED " + number, 0);
  send_to_phone(d);
  call_status(5);
  tone(0x16);
  g_ph->call = Call::ringback;
  say("call to " + number);
}
// The digits of a DIGIT_STR (bytes 12-27, two a byte, 0xA '*', 0xB '#').
std::string digit_str(const Bytes& d) {
  std::string t;
  for (size_t i = 12; i < 28 && i < d.size(); ++i) {
    for (int n : {d[i] >> 4, d[i] & 0xF}) {
      if (n == 0xF) return t;
      t += n < 10 ? (char)('0' + n) : n == 10 ? '*' : '#';
    }
  }
  return t;
}
void clear_call() {
  tone(0);
  call_status(1);
  g_ph->call = Call::idle;
  g_ph->dialled.clear();
}

// ---------------------------------------------------------------- incoming calls

bool g_family_set = false, g_family_kp = true;
bool call_kp() { return g_family_set ? g_family_kp : g_ph->kp; }

Bytes dgp_ring(uint8_t ring) {
  Bytes d = normal(0x18, 6);
  at(d, 3) = ring;
  return d;
}

// The Ringed LED flickering (pattern 3) or off. KP: every program key and
// the other four LEDs "no change", the LEDs at body byte 2 + device.
Bytes ringed_led(bool on) {
  if (!call_kp()) {
    Bytes d = large(0x1E, 4);
    at(d, 2) = 0x7D;
    at(d, 3) = on ? 0x03 : 0x00;
    return d;
  }
  Bytes d = large(0x1E, 129);
  for (size_t k = 0; k < 100; ++k) at(d, 2 + k) = 0x08;
  for (size_t dev : {0x78, 0x79, 0x7A, 0x7E}) at(d, 2 + dev) = 0x08;
  at(d, 2 + 0x7D) = on ? 3 : 0;
  return d;
}

void put_call_id(Bytes& d) {
  for (int i = 0; i < 4; ++i) at(d, 2 + (size_t)i) = (uint8_t)(g_ph->call_id >> (24 - 8 * i));
}

// The display: line 1 the number, line 2 (position 16) the name.
Bytes lcd_text(const std::string& number, const std::string& name) {
  Bytes stream = {0x01, 0x01, 0x08, (uint8_t)number.size()};
  stream.insert(stream.end(), number.begin(), number.end());
  for (uint8_t b : {0x1D, 0x10, 0x08}) stream.push_back(b);
  stream.push_back((uint8_t)name.size());
  stream.insert(stream.end(), name.begin(), name.end());
  stream.push_back(0x00);
  Bytes d = normal(0x13, 2 + stream.size());
  for (size_t i = 0; i < stream.size(); ++i) at(d, 2 + i) = stream[i];
  return d;
}

// The audio start (0) or stop (2): PCMA, the far end at this simulator's port 9000.
Bytes audio_ctrl(uint8_t command) {
  Bytes d = large(0x33, 32);
  at(d, 2) = command;
  put_ip(d, 4, g_opt.addr);
  at(d, 8) = 9000 >> 8;
  at(d, 9) = 9000 & 0xFF;
  return d;
}

void incoming(const std::string& number, const std::string& name) {
  ++g_ph->call_id;
  g_ph->call = Call::ringing;
  send_to_phone(dgp_ring(1));
  send_to_phone(ringed_led(true));
  Bytes n = large(0x05, 31);
  put_call_id(n);
  put_bcd(n, 6, number, 8);
  put_text(n, 14, 16, name, 0);
  send_to_phone(n);
  call_status(6);
  send_to_phone(lcd_text(number, name));
  say("incoming " + number + " " + name);
}

void answered() {
  send_to_phone(dgp_ring(0));
  call_status(0);
  send_to_phone(ringed_led(false));  // after the status: no longer ringing
  send_to_phone(normal(0x10, 8));  // DURATION: control 0, from 0:00
  send_to_phone(audio_ctrl(0));
  g_ph->call = Call::connected;
  say("answered");
}

void pbx_clears() {
  send_to_phone(audio_ctrl(2));
  Bytes d = large(0x34, 6);
  put_call_id(d);
  send_to_phone(d);
  bool ringing = g_ph->call == Call::ringing;
  if (ringing) send_to_phone(dgp_ring(0));
  if (g_ph->off_hook) {
    call_status(2);
    g_ph->call = Call::released;
    say("cleared, waiting for the hook-on");
  } else {
    call_status(1);
    g_ph->call = Call::idle;
    say("cleared");
  }
  if (ringing) send_to_phone(ringed_led(false));
}

// The far end of a call the telephone places; true when the datagram was one
// of its steps.
bool placed_call(const Bytes& d) {
  if (!g_opt.calls || d.size() < 12 || (d[10] != 0x27 && d[10] != 0x29)) return false;
  uint8_t sid = d[11];
  if (sid == 0x05) {  // DIGIT_STR: en-bloc, the whole number at once
    if (g_ph->call == Call::idle || g_ph->call == Call::dialing) dialled(digit_str(d));
    return true;
  }
  if (sid != 0x00 || d.size() < 14) return false;
  uint8_t ev = d[12], data = d[13];
  bool off = (ev == 1 && data == 0) || (ev == 0 && data == 120);
  bool on = (ev == 2 && data == 0) || (ev == 0 && data == 129);
  if (off) g_ph->off_hook = true;
  if (on) g_ph->off_hook = false;
  if (g_ph->call == Call::ringing) {
    if (off) answered();
    return true;
  }
  if (g_ph->call == Call::idle && off) {
    g_ph->call = Call::dialing;
    g_ph->dialled.clear();
    call_status(10);
    tone(0x10);
  } else if (g_ph->call == Call::dialing && ev == 4 && data < 12) {
    if (g_ph->dialled.empty()) tone(0);
    g_ph->dialled += data < 10 ? (char)('0' + data) : data == 10 ? '*' : '#';
    if ((int)g_ph->dialled.size() >= g_opt.dial_length) dialled(g_ph->dialled);
  } else if (g_ph->call != Call::idle && on) {
    clear_call();
  }
  return true;
}

// The datagram as logged: the password of a KP PHONE_START (body bytes
// 36-43) is shown as "**" bytes, never in the clear.
std::string logged(const Bytes& d) {
  bool kp_start = d.size() >= 54 && d[7] == 0x10 && d[10] == 0x29 && d[11] == 0x01;
  if (!kp_start) return hex(d);
  std::string s = hex(Bytes(d.begin(), d.begin() + 46));
  for (int i = 0; i < 8; ++i) s += " **";
  if (d.size() > 54) s += " " + hex(Bytes(d.begin() + 54, d.end()));
  return s;
}

// Voice packets (RTP version 2) that reach the media port during a call:
// the first of each call and then one line every 500, not one line each.
bool voice_packet(int which, const Bytes& d, const char* ip, uint16_t port) {
  static uint64_t count = 0;
  static uint64_t call = ~0ull;
  if (d.size() < 12 || (d[0] & 0xC0) != 0x80) return false;
  if (call != g_ph->call_id) {
    call = g_ph->call_id;
    count = 0;
  }
  if (count++ % 500 == 0) {
    char line[128];
    std::snprintf(line, sizeof line, "rtp %u %s:%u packets=%llu pt=%u", kPorts[which], ip, port,
                  (unsigned long long)count, d[1] & 0x7Fu);
    say(line);
  }
  return true;
}

// The telephone a datagram from `from` is served as: the one of --phone, or
// with --phones the one at the sender's address; null for a sender outside
// the range.
Phone* sender(const sockaddr_in& from, const char* ip) {
  if (!g_first) return g_cmd;
  uint32_t a = ntohl(from.sin_addr.s_addr);
  if (a < g_first || a > g_last) return nullptr;
  Phone& p = g_phones[a];
  if (p.addr.empty()) p.addr = ip;
  return &p;
}

void received(int which, const Bytes& d, const sockaddr_in& from) {
  char ip[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
  g_ph = sender(from, ip);
  if (!g_ph) {
    char line[96];
    std::snprintf(line, sizeof line, "ignored %u %s:%u: not a telephone of the range", kPorts[which], ip,
                  ntohs(from.sin_port));
    say(line);
    g_ph = g_cmd;
    return;
  }
  struct Back {  // the commands address --phone again
    ~Back() { g_ph = g_cmd; }
  } back;
  if (voice_packet(which, d, ip, ntohs(from.sin_port))) return;
  uint8_t mid = d.size() > 10 ? d[10] : 0, sid = d.size() > 11 ? d[11] : 0;
  char head[96];
  std::snprintf(head, sizeof head, "recv %u %s:%u hdr=%s name=%s ", kPorts[which], ip, ntohs(from.sin_port),
                check_header(d).c_str(), wide_name(mid, sid));
  say(head + logged(d));
  if (g_opt.silent) return;
  remember_station(d);
  auto it = g_answers.find({mid, sid});
  if (it != g_answers.end()) send_to_phone(it->second);
  else if (which == 0 && registration(d)) return;
  else if (which == 0 && placed_call(d)) return;
  else if ((mid == 0x29 || mid == 0x27) && sid == 0x36) send_to_phone(link_test_answer());
}

void drain_sockets() {
  for (int i = 0; i < 2; ++i) {
    for (;;) {
      uint8_t buf[4096];
      sockaddr_in from{};
      socklen_t fl = sizeof from;
      ssize_t n = ::recvfrom(g_sock[i], buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
      if (n < 0) break;
      received(i, Bytes(buf, buf + n), from);
    }
  }
}

bool command(const std::string& line) {
  char word[32] = {0};
  int used = 0;
  if (std::sscanf(line.c_str(), "%31s %n", word, &used) < 1) return true;
  std::string rest = line.substr((size_t)used);
  std::string w = word;
  if (w == "quit") return false;
  if (w == "sync") {
    drain_sockets();
    say("sync sent=" + std::to_string(g_sent));
  } else if (w == "silent") {
    g_opt.silent = rest.rfind("on", 0) == 0;
    say(std::string("silent ") + (g_opt.silent ? "on" : "off"));
  } else if (w == "vers") {
    g_opt.vers = std::atoi(rest.c_str());
    say("vers " + std::to_string(g_opt.vers));
  } else if (w == "register") {
    g_opt.regist = rest.rfind("on", 0) == 0;
    say(std::string("register ") + (g_opt.regist ? "on" : "off"));
  } else if (w == "drop") {
    unsigned sid = 0;
    if (std::sscanf(rest.c_str(), "%x", &sid) != 1) say("error drop: SID expected");
    else say("drop " + std::to_string(++g_drop[(int)sid]));
  } else if (w == "calls") {
    g_opt.calls = rest.rfind("on", 0) == 0;
    say(std::string("calls ") + (g_opt.calls ? "on" : "off"));
  } else if (w == "connect") {
    tone(0);
    call_status(0);
    g_ph->call = Call::connected;
    say("connected");
  } else if (w == "family") {
    g_family_set = true;
    g_family_kp = rest.rfind("kp", 0) == 0;
    say(std::string("family ") + (g_family_kp ? "kp" : "iap"));
  } else if (w == "incoming") {
    char number[17] = {0};
    int used_n = 0;
    if (std::sscanf(rest.c_str(), "%16s %n", number, &used_n) < 1) {
      say("error incoming: NUMBER expected");
      return true;
    }
    std::string name = used_n > 0 && (size_t)used_n <= rest.size() ? rest.substr((size_t)used_n) : "";
    if (name.size() > 16) name.resize(16);
    incoming(number, name);
  } else if (w == "clear") {
    pbx_clears();
  } else if (w == "hangup") {
    Bytes x = large(0x34, 6);
    for (int i = 0; i < 4; ++i) at(x, 2 + (size_t)i) = (uint8_t)(g_ph->call_id >> (24 - 8 * i));
    send_to_phone(x);
    call_status(2);
    g_ph->call = Call::released;
    say("hung up");
  } else if (w == "date") {
    // the PBX's date message, which sets the telephone's clock
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    std::tm t{};
    if (std::sscanf(rest.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &sec) == 6) {
      t.tm_year = y - 1900;
      t.tm_mon = mo - 1;
      t.tm_mday = d;
      t.tm_hour = h;
      t.tm_min = mi;
      t.tm_sec = sec;
      std::time_t at_time = ::timegm(&t);   // normalises and gives the weekday
      ::gmtime_r(&at_time, &t);
    } else if (rest.empty()) {
      std::time_t now = std::time(nullptr);
      ::gmtime_r(&now, &t);
    } else {
      say("error date: YYYY-MM-DD HH:MM:SS expected");
      return true;
    }
    if (t.tm_year < 100 || t.tm_year > 199) {
      say("error date: a year of 2000 to 2099 expected");
      return true;
    }
    Bytes x = normal(0x0F, 11);
    at(x, 4) = (uint8_t)t.tm_wday;
    at(x, 5) = (uint8_t)t.tm_mday;
    at(x, 6) = (uint8_t)(t.tm_mon + 1);
    at(x, 7) = (uint8_t)t.tm_hour;
    at(x, 8) = (uint8_t)t.tm_min;
    at(x, 9) = (uint8_t)t.tm_sec;
    at(x, 10) = (uint8_t)(t.tm_year - 100);
    send_to_phone(x);
    say("date sent");
  } else if (w == "send") {
    Bytes d;
    if (!parse_hex(rest, &d) || d.empty()) say("error send: not hexadecimal bytes");
    else send_to_phone(d);
  } else if (w == "answer" || w == "unanswer") {
    unsigned mid = 0, sid = 0;
    int n = 0;
    if (std::sscanf(rest.c_str(), "%x %x %n", &mid, &sid, &n) < 2) {
      say("error " + w + ": MID SID expected");
      return true;
    }
    if (w == "unanswer") {
      g_answers.erase({(int)mid, (int)sid});
      return true;
    }
    Bytes d;
    if (!parse_hex(rest.substr((size_t)n), &d) || d.empty()) say("error answer: not hexadecimal bytes");
    else g_answers[{(int)mid, (int)sid}] = d;
  } else {
    say("error: unknown command '" + w + "'");
  }
  return true;
}

bool loopback(uint32_t a) { return (a >> 24) == 127; }

// --phones FIRST-LAST: the range of the telephones' loopback addresses.
bool parse_range(const std::string& text) {
  size_t dash = text.find('-');
  uint32_t first = dash == std::string::npos ? 0 : host_address(text.substr(0, dash));
  uint32_t last = dash == std::string::npos ? 0 : host_address(text.substr(dash + 1));
  if (!loopback(first) || !loopback(last) || last < first) {
    std::fprintf(stderr, "pbx_sim: --phones needs FIRST-LAST, two loopback addresses in order, not '%s'\n",
                 text.c_str());
    return false;
  }
  g_first = first;
  g_last = last;
  return true;
}

// --accounts FILE: "ADDRESS ID PASSWORD" a line, each address in the range.
bool read_accounts(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "pbx_sim: cannot read the accounts '%s': %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  char line[256];
  int number = 0;
  bool ok = true;
  while (ok && std::fgets(line, sizeof line, f)) {
    ++number;
    if (char* hash = std::strchr(line, '#')) *hash = 0;
    char addr[64], id[64], pass[64], more[2];
    int n = std::sscanf(line, "%63s %63s %63s %1s", addr, id, pass, more);
    if (n <= 0) continue;
    uint32_t a = host_address(addr);
    if (n != 3 || a < g_first || a > g_last || std::strlen(id) > 16 || std::strlen(pass) > 8) {
      std::fprintf(stderr,
                   "pbx_sim: %s:%d: not \"ADDRESS ID PASSWORD\" with an address of the range, an id of at "
                   "most 16 characters and a password of at most 8\n",
                   path.c_str(), number);
      ok = false;
    } else if (!g_accounts.emplace(a, Account{id, pass}).second) {
      std::fprintf(stderr, "pbx_sim: %s:%d: %s has an account already\n", path.c_str(), number, addr);
      ok = false;
    }
  }
  std::fclose(f);
  g_have_accounts = ok;
  return ok;
}

void usage() {
  std::fprintf(stderr,
               "usage: pbx_sim [--addr A] [--phone P] [--ttl SECONDS] [--log FILE] [--silent]\n"
               "               [--id ID] [--pass PASSWORD] [--vers RESULT] [--tftp ADDRESS] [--exec MODE] [--hotel 1] [--lang 1]\n"
               "               [--executives LIST]\n"
               "               [--dial-length N] [--phones FIRST-LAST [--accounts FILE]]\n"
               "  A PBX on UDP 6000 and 9000 of address A (default 127.0.0.1) for the telephone at P\n"
               "  (default 127.0.0.2), or for every telephone of the range FIRST-LAST, each with its\n"
               "  user id and password from the lines \"ADDRESS ID PASSWORD\" of FILE. It registers\n"
               "  the telephone unless told\n"
               "  otherwise. Commands on standard input: send, answer, unanswer, silent, vers, drop,\n"
               "  register, calls, connect, hangup, family, incoming, clear, sync,\n"
               "  quit.\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](std::string* to) {
      if (i + 1 >= argc) return false;
      *to = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--addr" && next(&v)) g_opt.addr = v;
    else if (a == "--phone" && next(&v)) g_opt.phone = v, g_opt.phone_given = true;
    else if (a == "--phones" && next(&v)) g_opt.phones = v;
    else if (a == "--accounts" && next(&v)) g_opt.accounts = v;
    else if (a == "--log" && next(&v)) g_opt.log = v;
    else if (a == "--ttl" && next(&v)) g_opt.ttl = std::atoi(v.c_str());
    else if (a == "--silent") g_opt.silent = true;
    else if (a == "--wired-phone") g_opt.wired_phone = true;
    else if (a == "--id" && next(&v)) g_opt.id = v;
    else if (a == "--pass" && next(&v)) g_opt.pass = v;
    else if (a == "--vers" && next(&v)) g_opt.vers = std::atoi(v.c_str());
    else if (a == "--tftp" && next(&v)) g_opt.tftp = v;
    else if (a == "--exec" && next(&v)) g_opt.exec = std::atoi(v.c_str());
    else if (a == "--executives" && next(&v)) g_opt.executives = executive_entries(v);
    else if (a == "--hotel" && next(&v)) g_opt.hotel = std::atoi(v.c_str());
    else if (a == "--lang" && next(&v)) g_opt.lang = std::atoi(v.c_str());
    else if (a == "--dial-length" && next(&v)) g_opt.dial_length = std::atoi(v.c_str());
    else {
      usage();
      return 2;
    }
  }
  if (!g_opt.phones.empty() && !parse_range(g_opt.phones)) return 2;
  if (!g_opt.accounts.empty() && (!g_first || !read_accounts(g_opt.accounts))) {
    if (!g_first) std::fprintf(stderr, "pbx_sim: --accounts needs --phones\n");
    return 2;
  }
  if (g_first && !g_opt.phone_given) {
    in_addr f{};
    f.s_addr = htonl(g_first);
    char t[INET_ADDRSTRLEN];
    g_opt.phone = ::inet_ntop(AF_INET, &f, t, sizeof t);
  }
  in_addr probe{};
  if (::inet_pton(AF_INET, g_opt.addr.c_str(), &probe) != 1 || (ntohl(probe.s_addr) >> 24) != 127) {
    std::fprintf(stderr, "pbx_sim: '%s' is not a loopback address (127.x.y.z)\n", g_opt.addr.c_str());
    return 2;
  }
  if (::inet_pton(AF_INET, g_opt.phone.c_str(), &probe) != 1 ||
      ((ntohl(probe.s_addr) >> 24) != 127 && !g_opt.wired_phone)) {
    std::fprintf(stderr, "pbx_sim: the telephone '%s' is not a loopback address\n", g_opt.phone.c_str());
    return 2;
  }
  uint32_t cmd_addr = g_first ? ntohl(probe.s_addr) : 0;
  g_cmd = &g_phones[cmd_addr];
  g_cmd->addr = g_opt.phone;
  g_ph = g_cmd;
  if (g_opt.ttl < 5 || g_opt.ttl > 65534) g_opt.ttl = 5;
  if (!g_opt.log.empty() && !(g_log = std::fopen(g_opt.log.c_str(), "a"))) {
    std::fprintf(stderr, "pbx_sim: cannot write the log '%s': %s\n", g_opt.log.c_str(), std::strerror(errno));
    return 1;
  }
  for (int i = 0; i < 2; ++i) {
    g_sock[i] = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // a wired telephone of the same namespace listens on these ports of
    // every address (with the same option): each gets its own datagrams
    int on = 1;
    if (g_opt.wired_phone && g_sock[i] >= 0) ::setsockopt(g_sock[i], SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = address(g_opt.addr, kPorts[i]);
    if (g_sock[i] < 0 || ::bind(g_sock[i], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::fprintf(stderr, "pbx_sim: cannot listen on %s:%u: %s\n", g_opt.addr.c_str(), kPorts[i],
                   std::strerror(errno));
      return 1;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGTERM, [](int) { g_stop = 1; });
  ::signal(SIGINT, [](int) { g_stop = 1; });
  say("ready " + g_opt.addr);
  bool input = true;
  std::string pending;
  while (!g_stop) {
    pollfd p[3] = {{g_sock[0], POLLIN, 0}, {g_sock[1], POLLIN, 0}, {input ? 0 : -1, POLLIN, 0}};
    int r = ::poll(p, 3, 1000);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents || p[1].revents) drain_sockets();
    if (input && (p[2].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) {
        input = false;  // end of input: go on serving until stopped
        continue;
      }
      pending.append(buf, (size_t)n);
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!command(line)) {
          g_stop = 1;
          break;
        }
      }
    }
  }
  if (g_log) std::fclose(g_log);
  return 0;
}
