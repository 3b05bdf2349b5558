// The call-quality report (see qos_report.h). The datagram is written field
// by field, every multi-byte field big-endian: a 108-byte header shaped like
// an IAP header and the call's identification, then N samples of 18 bytes.
#include "pform/application/dsp/qos_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "pform/application/main/log_service.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/net_services.h"
#include "pform/application/dsp/dsp_d2m.h"
#include "sal/sal-sal/sal-common/q_os_time.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

// Gathers the quality figures of one monitored call in a single global record and sends them by
// UDP. Opening resets the record, stores the destination and stamps the call's start; the RTCP
// analysis then stores samples by index, and each send serialises the record and empties the
// sample list. Closing sends once more before it drops the monitoring flag, because sending is
// refused without that flag. The record and the globals are shared with no lock here.
uint32_t g_bQosMonitoring = 0;
uint32_t g_qos_server_ip = 0;
uint16_t g_qos_server_port = 0;
float mos = 0;

namespace {

// Numbers stay in host order and are turned big-endian when the datagram is built; remote_ip is
// copied as it is. The sample count sets the datagram's size and is also the threshold at which
// rtcp_analyse sends.
struct Record {
  uint16_t port = 0;           // the IAP virtual port
  uint32_t remote_ip = 0;      // network order
  int samples = 0;
  uint16_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // Stays 1 until a begin time has been set, is 0 while the call runs, and becomes 1 again for the
  // closing datagram.
  uint8_t final_flag = 1;
  char call_id[32] = {};
  qos_sample list[QOS_SAMPLES_MAX] = {};
} g_rec;

void be16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// A failed lookup gives 0, so the datagram still goes out, with an all-zero address field.
uint32_t own_ip() {
  uint32_t a = 0;
  if (platform_net().hwu_get_ip_address(&a) != 0) return 0;
  return a;
}

// A text cut to 8 characters or filled up to 8 with the character 0.
void eight(char* out, const char* text) {
  char t[32];
  // The appended zeros guarantee at least 8 characters for the copy below: "2045" becomes
  // "20450000". The 8 bytes copied out carry no terminator.
  std::snprintf(t, sizeof t, "%s%s", text ? text : "", "00000000");
  std::memcpy(out, t, 8);
}

void clear_list() { std::memset(g_rec.list, 0, sizeof g_rec.list); }

}  // namespace

int qos_monitor_open(uint32_t server_ip, uint16_t server_port, int samples, uint32_t remote_media_ip) {
  if (server_ip == 0 || server_port == 0 || g_bQosMonitoring) return 0;
  init_variables_for_qos_monitor();
  g_qos_server_ip = server_ip;
  g_qos_server_port = server_port;
  // The clamp to 0..50 keeps the datagram's loop inside the sample list.
  if (samples > QOS_SAMPLES_MAX) samples = QOS_SAMPLES_MAX;
  if (samples < 0) samples = 0;
  // This must come before the begin time is set, since it wipes the call id and puts the final
  // flag back to 1.
  qos_init_msg(remote_media_ip, samples);
  char text[18];
  in_addr ia{};
  ia.s_addr = server_ip;
  vx::inet_ntoa_b(ia, text);
  vx::printf("##########################################\n");
  vx::printf("############ QOS MONITOR OPEN #########\n");
  vx::printf("##########################################\n");
  vx::printf("server_ip   = %s \n", text);
  vx::printf("server_port = %d \n", server_port);
  vx::printf("rtcp_count  = %d \n", samples);
  if (!qos_set_callbegintime()) {
    vx::perror("qos_monitor_open(), qos_set_callbegintime()");
    return 0;
  }
  // Set last, so a failed clock read above leaves monitoring off and later sends do nothing.
  g_bQosMonitoring = 1;
  return 1;
}

// The send result is dropped: the monitoring ends and 1 is returned even if the last datagram
// could not go out.
int qos_monitor_close() {
  g_rec.final_flag = 1;
  qos_send_result_to_monitoring_server();
  g_bQosMonitoring = 0;
  return 1;
}

void qos_init_msg(uint32_t remote_media_ip, int samples) {
  g_rec.remote_ip = remote_media_ip;
  g_rec.samples = samples;
  g_rec.final_flag = 1;
  g_rec.year = 0;
  g_rec.month = g_rec.day = g_rec.hour = g_rec.minute = g_rec.second = 0;
  std::memset(g_rec.call_id, 0, sizeof g_rec.call_id);
  vx::printf(" qos dest ip = 0x%x\n", (unsigned)remote_media_ip);
  clear_list();
}

// Builds the 32-character call id as 12 digits of date and time, 8 characters of phone id, 8 of
// the called number and 4 random digits. If the local time can't be had, it returns 0 before
// touching the record.
int qos_set_callbegintime() {
  uint32_t now = q_os_time();
  QTm t{};
  if (q_os_localtime(&now, &t) != 0) return 0;
  g_rec.year = uint16_t(t.tm_year + 1900);
  g_rec.month = uint8_t(t.tm_mon + 1);
  g_rec.day = uint8_t(t.tm_mday);
  g_rec.hour = uint8_t(t.tm_hour);
  g_rec.minute = uint8_t(t.tm_min);
  g_rec.second = uint8_t(t.tm_sec);
  g_rec.final_flag = 0;
  char id[40];
  // The second modulo repairs a negative remainder: 1999 gives -1, then 99, while 2024 gives 24.
  int yy = ((t.tm_year + 1900 - 2000) % 100 + 100) % 100;   // two digits also before 2000
  std::snprintf(id, sizeof id, "%02d%02d%02d%02d%02d%02d", yy, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  // Overwrites the terminator left at position 12; the id is a proper string again only after the
  // last snprintf puts one at position 32.
  eight(id + 12, app_get_phone_id());
  eight(id + 20, save_dst_call_number);
  std::minstd_rand draw(tickGet());  // a generator of this one use
  std::snprintf(id + 28, 5, "%04d", (int)(draw() % 9999));
  vx::printf("Qos begin time: %.32s\n", id);
  std::memcpy(g_rec.call_id, id, 32);
  return 1;
}

// An index outside the list is ignored. The MOS text is cut to 4 characters without a terminator,
// which "4.28" fills exactly.
void qos_set_resultlist(int index, uint16_t type, uint32_t jitter, uint32_t loss, uint32_t delay,
                        const char* mos_text) {
  if (index < 0 || index >= QOS_SAMPLES_MAX) return;
  qos_sample& s = g_rec.list[index];
  s.type = type;
  s.jitter = jitter;
  s.loss = loss;
  s.delay = delay;
  std::memset(s.mos, 0, sizeof s.mos);
  if (mos_text) std::memcpy(s.mos, mos_text, std::min(sizeof s.mos, std::strlen(mos_text)));
}

// Returns the byte count, or -1 when the buffer is null or too small. The largest case is 108 + 18
// * 50 = 1008 bytes.
int qos_build_datagram(uint8_t* out, int capacity) {
  int n = g_rec.samples;
  int length = QOS_HEADER_BYTES + QOS_SAMPLE_BYTES * n;
  if (!out || capacity < length) return -1;
  // Text shorter than its field and the bytes that are not assigned below rely on this fill to go
  // out as zeros.
  std::memset(out, 0, size_t(length));
  out[0] = 0x7E;
  out[1] = 0x80;
  be16(out + 2, g_rec.port);
  be16(out + 4, uint32_t(length));
  out[6] = 0x8B;
  out[7] = 0xA0;
  out[8] = 0x60;
  out[9] = 0;
  out[10] = 1;
  out[11] = 0;
  be16(out + 12, current_server_index == 1 ? 1 : 2);
  uint32_t ip = own_ip();
  std::memcpy(out + 14, &ip, 4);   // already in network order
  be32(out + 18, g_rec.port);
  const char* id = app_get_phone_id();
  if (id) std::memcpy(out + 22, id, std::min<size_t>(16, strnlen(id, 16)));
  std::memcpy(out + 46, &g_rec.remote_ip, 4);
  std::memcpy(out + 50, save_dst_call_number, std::min<size_t>(16, strnlen(save_dst_call_number, 16)));
  be16(out + 66, uint32_t(n));
  be16(out + 68, g_rec.year);
  out[70] = g_rec.month;
  out[71] = g_rec.day;
  out[72] = g_rec.hour;
  out[73] = g_rec.minute;
  out[74] = g_rec.second;
  out[75] = g_rec.final_flag;
  std::memcpy(out + 76, g_rec.call_id, 32);
  for (int k = 0; k < n; ++k) {
    uint8_t* p = out + QOS_HEADER_BYTES + QOS_SAMPLE_BYTES * k;
    // Fields are written one at a time because the wire layout is packed, 2 + 4 + 4 + 4 + 4 = 18
    // bytes, while the struct may hold padding. Delay comes first on the wire and jitter last,
    // unlike the argument order of qos_set_resultlist.
    const qos_sample& s = g_rec.list[k];
    be16(p, s.type);
    be32(p + 2, s.delay);
    be32(p + 6, s.loss);
    be32(p + 10, s.jitter);
    std::memcpy(p + 14, s.mos, 4);
  }
  return length;
}

int qos_send_result_to_monitoring_server() {
  // Callers such as the BYE handling call this without checking, so calls that are not monitored
  // are filtered out here.
  if (!g_bQosMonitoring) return 0;
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    vx::printf("ERROR: qos_send_result_to_monitoring_server(), socket error\n");
    return 0;
  }
  int length = QOS_HEADER_BYTES + QOS_SAMPLE_BYTES * g_rec.samples;
  std::vector<uint8_t> buf;
  try {
    buf.resize(size_t(length));
  } catch (...) {
    vx::printf("ERROR: qos_send_result_to_monitoring_server(), malloc() error\n");
    vx::close(s);
    return 0;
  }
  qos_build_datagram(buf.data(), length);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = g_qos_server_ip;
  to.sin_port = htons(g_qos_server_port);
  int r = vx::sendto(s, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  // The samples are cleared whether or not sendto succeeded, so a failed datagram's samples are
  // not sent again.
  clear_list();
  vx::close(s);
  if (r < 0) {
    vx::printf("ERROR: qos_send_result_to_monitoring_server(), sendto() error\n");
    return 0;
  }
  return 1;
}

void qos_set_monitorcount(int count) {
  g_rec.samples = count > QOS_SAMPLES_MAX ? QOS_SAMPLES_MAX : count < 0 ? 0 : count;
}
int qos_get_monitorcount() { return g_rec.samples; }
void qos_set_phoneinfo_port(uint16_t port) { g_rec.port = port; }

// Turns the figures into a rating r and maps that to a MOS, which it also leaves in the global.
// With jitter 10, delay 100 and loss 1, e is 130, the integer division takes off 3, r is 90.2 -
// 2.5 = 87.7, and the result is about 4.28.
float getMos(int jitter, int delay, uint32_t loss_percent) {
  int e = delay + 2 * jitter + 10;
  // Both formulas take off 4 at e = 160, so the rating does not jump there; beyond it, delay costs
  // four times as much.
  float r = e < 160 ? float(93.2 - e / 40) : float(93.2 - (e - 120) / 10);
  r = r - 2.5f * float(loss_percent);
  if (r < 0) r = 0;
  mos = 1.0f + 0.035f * r + 0.000007f * r * (r - 60.0f) * (100.0f - r);
  return mos;
}

int qos_test_print() { return 1; }

int main_time() {
  uint32_t now = q_os_time();
  QTm t{};
  q_os_localtime(&now, &t);
  vx::printf("The time is %04d-%02d-%02d %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
  return 1;
}

// The return value tells only whether a socket was obtained. A null text sends nothing and still
// gives 1.
int sendtest(const char* text, const char* address, int port) {
  int s = vx::socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    vx::printf("syslog : socket error\n");
    return 0;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = vx::inet_addr(address ? address : "");
  to.sin_port = htons(uint16_t(port));
  if (text) vx::sendto(s, text, std::strlen(text), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  vx::close(s);
  return 1;
}
