// The RTCP reports (see rtcp_report.h). The report follows RFC 3550: the
// NTP time is the wall clock's, the extended highest sequence number and the
// interarrival jitter are the DSP's RFC 3550 figures. Received reports are
// read only from the far end's RTCP address and only when they hold the
// fields that are read.
#include "pform/application/dsp/rtcp_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/dsp/dsp_m2d.h"
#include "pform/application/dsp/qos_report.h"
#include "pform/application/dsp/rtp_manager.h"
#include "pform/application/main/main_mcb.h"
#include "vx_io.h"
#include "vx_net.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

// Sends the telephone's own Sender Reports and turns the far end's into call-quality samples.
// Outgoing, the timer poll requests DSP statistics, and the answer arrives in rtcp_send_report,
// which fills this shared buffer and sends it through the session at g_RTCP_index. Incoming, a
// task per session drains its socket and passes accepted datagrams to rtcp_analyse. The report
// buffer must be initialised before the BYE is made, because the BYE copies its SSRC from there.
uint8_t drn_rtcp[RTCP_SR_BYTES];
uint8_t drn_rtcp_bye[RTCP_BYE_BYTES];

namespace {

// 8 bytes of header and SSRC, 20 of sender information and 24 for one report block.
constexpr int kSrWithBlock = 52;                   // an SR with its first report block

std::atomic<bool> g_armed{false};
std::atomic<uint32_t> g_next_tick{0};
std::atomic<uint32_t> g_period_ticks{0};

struct Counters {
  std::atomic<uint32_t> sr_sent{0}, bye_sent{0}, received{0}, analysed{0}, ignored{0}, foreign{0}, short_reports{0};
} g_count;

// The product is taken in 64 bits so that long periods don't overflow. At 100 ticks a second, 5000
// ms gives 500, while 5 ms would give 0 and is raised to 1.
int ticks_of(int ms) {
  int t = int(int64_t(ms) * sysClkRateGet() / 1000);
  return t > 0 ? t : 1;
}

}  // namespace

void rtcp_ntp_now(uint32_t* seconds, uint32_t* fraction) {
  uint32_t s = 0, f = 0;
  q_os_clock_get_ntp(&s, &f);
  if (seconds) *seconds = s;
  if (fraction) *fraction = f;
}

void initRTCPReportSR() {
  // the SSRC the DSP's channel 0 sends its voice with
  uint32_t ssrc = dsp_tcid0_ssrc;
  q_put_be32(drn_rtcp + 4, ssrc);
  // Version 2 with one report block; 200 is the Sender Report type. The length field counts 32-bit
  // words less one, so 12 stands for 52 bytes.
  drn_rtcp[0] = 0x81;
  drn_rtcp[1] = 200;
  drn_rtcp[2] = 0;
  drn_rtcp[3] = 12;
  std::memset(drn_rtcp + 8, 0, 44);
  // The second packet of the compound, a source description (202), starts right after those 52
  // bytes. Its length 4 means 20 bytes, which brings the total to 72.
  drn_rtcp[52] = 0x81;
  drn_rtcp[53] = 202;
  drn_rtcp[54] = 0;
  drn_rtcp[55] = 4;
  q_put_be32(drn_rtcp + 56, ssrc);
  // Item type 1 is the CNAME, followed by its text length.
  drn_rtcp[60] = 1;
  drn_rtcp[61] = 7;
  std::memcpy(drn_rtcp + 62, "DRN48xx", 7);
  // A zero ends the item list, and two more fill up the 32-bit word.
  drn_rtcp[69] = 0;
  drn_rtcp[70] = drn_rtcp[71] = 0;
}

void makeRTCPReportBYE() {
  drn_rtcp_bye[0] = 0x81;
  drn_rtcp_bye[1] = 203;
  drn_rtcp_bye[2] = 0;
  drn_rtcp_bye[3] = 1;
  std::memcpy(drn_rtcp_bye + 4, drn_rtcp + 4, 4);
}

int open_generateRTCPpacket_timer(int milliseconds) {
  if (milliseconds <= 0) {
    vx::perror("timer: Error in setting the timer\n");
    return 0;
  }
  // Period and due time are stored before the armed flag, so a poll that sees the flag finds both
  // valid. Calling this again restarts the period.
  g_period_ticks = uint32_t(ticks_of(milliseconds));
  g_next_tick = tickGet() + g_period_ticks;
  g_armed = true;
  return 1;
}

bool rtcp_timer_armed() { return g_armed; }

int close_generateRTCPpacket_timer() {
  g_armed = false;
  return 1;
}

void generateRTCPpacket() { dsp_stats_req(0, 2, 0, 0); }

void rtcp_timer_poll() {
  if (!g_armed) return;
  uint32_t now = tickGet();
  // The signed difference survives the tick counter's wrap: with now at 0xFFFFFFF0 and the due
  // tick at 0x10 it is -32, so not yet due.
  if (int32_t(now - g_next_tick.load()) < 0) return;
  // Counted from now and not from the missed due time, so a late poll causes one report and no
  // burst.
  g_next_tick = now + g_period_ticks;
  generateRTCPpacket();
}

void rtcp_send_report(int, const dsp_rtcp_figures& f) {
  // the SSRC is the one the DSP sends its voice with
  q_put_be32(drn_rtcp + 4, dsp_tcid0_ssrc);
  q_put_be32(drn_rtcp + 56, dsp_tcid0_ssrc);
  uint32_t sec, frac;
  rtcp_ntp_now(&sec, &frac);
  q_put_be32(drn_rtcp + 8, sec);
  q_put_be32(drn_rtcp + 12, frac);
  q_put_be32(drn_rtcp + 16, f.rtp_timestamp);
  q_put_be32(drn_rtcp + 20, f.packet_count);
  q_put_be32(drn_rtcp + 24, f.octet_count);
  q_put_be32(drn_rtcp + 28, f.ssrc);
  drn_rtcp[32] = f.fraction_lost;
  // The cumulative loss has a 24-bit field, so the top byte of the value is not sent.
  drn_rtcp[33] = uint8_t(f.cumulative_lost >> 16);
  drn_rtcp[34] = uint8_t(f.cumulative_lost >> 8);
  drn_rtcp[35] = uint8_t(f.cumulative_lost);
  q_put_be32(drn_rtcp + 36, f.ext_highest_seq);
  q_put_be32(drn_rtcp + 40, f.jitter);
  q_put_be32(drn_rtcp + 44, f.lsr);
  q_put_be32(drn_rtcp + 48, f.dlsr);
  send_RTCP_sr();
}

void send_RTCP_sr() {
  const rtp_session_entry& e = manager_info[g_RTCP_index];
  // The DSP's answer comes after the request, and the session may have closed by then; the report
  // is then dropped without an error.
  if (!e.in_use || e.rtcp_socket < 0) return;
  if (rtp_send_all(e.rtcp_socket, drn_rtcp, RTCP_SR_BYTES, e.ctrl.remote_rtcp)) g_count.sr_sent++;
  else vx::printf("Error in sending rtcp(sr)\n");
}

void rtcp_rx_task(intptr_t index) {
  for (;;) {
    rtcp_manager_rx_polling(int(index));
    taskDelay(2);
  }
}

void rtcp_manager_rx_polling(int index) {
  rtp_session_entry& e = manager_info[index];
  int s = e.rtcp_socket;
  if (s < 0) return;
  for (;;) {
    fd_set rd;
    FD_ZERO(&rd);
    FD_SET(s, &rd);
    timeval tv{0, 0};
    // A zero timeout makes this a pure poll: the loop ends once nothing is waiting, or on an
    // error.
    if (vx::select(s + 1, &rd, nullptr, nullptr, &tv) <= 0) return;
    uint8_t buf[RTCP_RX_MAX];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    int n = vx::recvfrom(s, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    if (n <= 0) continue;
    // Checked after the read, so datagrams that arrive while receiving is off are discarded
    // instead of piling up in the socket.
    if (!e.in_use || !(e.ctrl.direction & RTP_DIR_RECV)) continue;
    // only the far end's RTCP address is listened to
    if (from.sin_addr.s_addr != rtp_addr_ip(e.ctrl.remote_rtcp) ||
        ntohs(from.sin_port) != rtp_addr_port(e.ctrl.remote_rtcp)) {
      g_count.foreign++;
      continue;
    }
    rtcp_analyse(index, buf, n, from.sin_addr.s_addr);
  }
}

// Looks at the first packet of a compound datagram and no further. Lengths are checked before each
// group of fields is read, and a Sender Report that passes becomes one quality sample.
void rtcp_analyse(int, const uint8_t* p, int n, uint32_t) {
  g_count.received++;
  if (n < 4) {
    g_count.short_reports++;
    return;
  }
  int type = p[1];
  if (type == 203) {   // BYE
    qos_send_result_to_monitoring_server();
    return;
  }
  if (type != 200) {
    g_count.ignored++;
    return;
  }
  int length_field = (p[2] << 8) | p[3];
  // 6 stands for (6 + 1) * 4 = 28 bytes, a Sender Report with no report block and so no loss or
  // jitter to read. It shows up in the received counter alone.
  if (length_field == 6) {
    vx::printf("p_rtcp->length == 0x06(28byte) ,so rtcp analysis is skipped\n");
    return;
  }
  // the first report block's fields end at byte 52
  if (n < kSrWithBlock || (p[0] & 0x1F) == 0) {
    g_count.short_reports++;
    return;
  }
  g_count.analysed++;
  uint32_t t = tickGet();
  set_last_recv_sr_ntp_sec(q_be32(p + 8));
  set_last_recv_sr_ntp_frac(q_be32(p + 12));
  set_last_recv_sr_ticks(t);
  set_last_recv_lsr_time(q_be32(p + 44));
  set_last_recv_dlsr_time(q_be32(p + 48));
  set_last_recv_fraction(p[32]);
  set_last_recv_jitter(q_be32(p + 40));
  uint32_t fraction = p[32];
  uint32_t jitter = q_be32(p + 40);
  // The fraction is in 256ths: 64 gives 25 percent, and anything below 3 rounds down to 0.
  uint32_t loss = fraction * 100 / 256;
  // the round trip: now - DLSR - LSR, in ms of the middle 32 bits of NTP time
  int64_t delay = 0;
  uint32_t lsr = get_last_recv_lsr_time(), dlsr = get_last_recv_dlsr_time();
  // A zero LSR means the far end has not yet had a report from here, so no round trip can be
  // worked out and the delay stays 0.
  if (dlsr != 0 && lsr != 0) {
    uint32_t sec, frac;
    rtcp_ntp_now(&sec, &frac);
    // The seconds are cut to 16 bits to match LSR. For example, now 1000.5 s, LSR 999 s and DLSR
    // 1.25 s give 1000500 - 1250 - 999000 = 250 ms.
    int64_t now_ms = int64_t(sec & 0xFFFF) * 1000 + int64_t((uint64_t(frac) * 1000) >> 32);
    int64_t dlsr_ms = int64_t(dlsr) * 1000 / 65536;
    int64_t lsr_ms = int64_t(lsr >> 16) * 1000 + int64_t(lsr & 0xFFFF) * 1000 / 65536;
    delay = now_ms - dlsr_ms - lsr_ms;
    if (delay < 0) delay += 65536 * 1000;   // the 16-bit seconds wrapped
    // A result still outside 0 to 60000 ms is taken as unusable and counts as no delay.
    if (delay < 0 || delay > 60000) delay = 0;
  }
  set_last_recv_dlsr_time(0);
  float mos = getMos(int(jitter), int(delay), loss);
  // Keeping the value within 0 to 5 also keeps the text at 4 characters, the size of the sample's
  // MOS field.
  if (mos < 0 || mos > 5.0f) mos = 0;
  char text[8];
  std::snprintf(text, sizeof text, "%1.2f", double(mos));
  uint32_t count = get_rtcp_count();
  qos_set_resultlist(int(count), 5, jitter, loss, uint32_t(delay), text);
  ++count;
  // With a monitor count of 3, samples go to indexes 0, 1 and 2; the third one triggers the send,
  // and the index starts again at 0.
  if (count >= uint32_t(qos_get_monitorcount())) {
    qos_send_result_to_monitoring_server();
    count = 0;
  }
  set_rtcp_count(count);
}

// Each counter is read on its own, so the figures may be slightly out of step with one another
// while the tasks run.
rtcp_counters rtcp_get_counters() {
  return {g_count.sr_sent, g_count.bye_sent, g_count.received, g_count.analysed, g_count.ignored, g_count.foreign,
          g_count.short_reports};
}
