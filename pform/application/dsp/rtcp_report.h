// The RTCP of a call: the compound Sender Report with one report block and
// the CNAME "DRN48xx" every 5 seconds (the timer asks the DSP for its
// statistics; the DSP's answer fills the report and sends it), the BYE when
// a session closes, and the analysis of the far end's Sender Reports, whose
// loss, jitter and round-trip delay become the samples of the call-quality
// report.
//
// Not here: the sockets and the RTCP tasks' life (rtp_manager.h), the
// quality report's datagram (qos_report.h).
#pragma once
#include <cstdint>

#include "pform/application/dsp/dsp_d2m.h"

constexpr int RTCP_SR_BYTES = 72;
constexpr int RTCP_BYE_BYTES = 8;
constexpr int RTCP_RX_MAX = 1024;
constexpr int RTCP_PERIOD_MS = 5000;

extern uint8_t drn_rtcp[RTCP_SR_BYTES];
extern uint8_t drn_rtcp_bye[RTCP_BYE_BYTES];

void initRTCPReportSR();
void makeRTCPReportBYE();
// Arms the Sender Report timer (period in ms); 1 armed, 0 failed.
int open_generateRTCPpacket_timer(int milliseconds);
int close_generateRTCPpacket_timer();
// The timer's routine: asks the DSP for its statistics.
void generateRTCPpacket();
// Run by the sending task at every round: the timer's expiry is acted on
// there (the timer itself only marks it).
void rtcp_timer_poll();
// True while the report timer runs (a session is open).
bool rtcp_timer_armed();
// Fills the report from the DSP's figures and sends it (the statistics
// answer's sender).
void rtcp_send_report(int tcid, const dsp_rtcp_figures& f);
void send_RTCP_sr();
void rtcp_rx_task(intptr_t index);
void rtcp_manager_rx_polling(int index);
// Analyses one received RTCP datagram of the session (`from`: its source
// address in network order); exposed for the tests.
void rtcp_analyse(int index, const uint8_t* data, int length, uint32_t from);

// The NTP time of the wall clock (seconds since 1900 and the fraction).
void rtcp_ntp_now(uint32_t* seconds, uint32_t* fraction);

struct rtcp_counters {
  uint32_t sr_sent, bye_sent, received, analysed, ignored, foreign, short_reports;
};
rtcp_counters rtcp_get_counters();
