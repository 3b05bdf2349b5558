// The DSP's messages to the host: one handler per message id, run in the
// DSPR task by proc_recv_msg. Most only trace what the DSP says; four act:
// the restart indication (the capabilities that decide the codecs the host
// offers, answered with the hardware configuration), the ready indication
// (opens channel 0), the receive/transmit statistics (the figures of the
// RTCP sender report and the QoS report) and the error indication.
//
// Not here: the RTCP packet itself (the RTP transport registers its sender).
#pragma once
#include <cstdint>

// Hands one message to its handler (payload: at least 512 words, zero beyond
// what the DSP sent).
void proc_recv_msg(uint16_t id, int tcid, const uint16_t* payload);

// ---- the handlers that act ----
void d2m_restart_indication(int tcid, const uint16_t* p);
void d2m_ready_indication(int tcid, const uint16_t* p);
void d2m_get_rxtx_stat(int tcid, const uint16_t* p);
void d2m_error_indication(int tcid, const uint16_t* p);
void d2m_alarm_indication(int tcid, const uint16_t* p);

// The text of an error number of the error indication.
const char* dsp_error_text(int errnum, char* buffer, int size);

// The capability report the restart indication builds.
constexpr int DSP_INFO_STR_SIZE = 20480;
extern char dsp_info_str[DSP_INFO_STR_SIZE];

// ---- the figures of the RTCP sender report, from the statistics answer ----
struct dsp_rtcp_figures {
  uint32_t ntp_sec, ntp_frac, rtp_timestamp, packet_count, octet_count;
  uint32_t ssrc;            // of the report block
  uint8_t fraction_lost;
  uint32_t cumulative_lost; // 24 bits
  uint32_t ext_highest_seq, jitter, lsr, dlsr;
};
// The RTP transport registers the function that sends the report; until
// then the figures are only kept.
void dsp_register_rtcp_sender(void (*send)(int tcid, const dsp_rtcp_figures& figures));
const dsp_rtcp_figures& dsp_last_rtcp_figures();

// ---- the QoS and RTCP store ----
void init_variables_for_qos_monitor();
uint32_t get_qos_jitter();
uint32_t get_qos_loss();
uint32_t get_total_packet();
void set_last_recv_sr_ticks(uint32_t v);
void set_last_recv_lsr_time(uint32_t v);
void set_last_recv_dlsr_time(uint32_t v);
void set_last_recv_sr_ntp_sec(uint32_t v);
void set_last_recv_sr_ntp_frac(uint32_t v);
void set_last_recv_fraction(uint32_t v);
void set_last_recv_jitter(uint32_t v);
void set_rtcp_count(uint32_t v);
uint32_t get_last_recv_sr_ticks();
uint32_t get_last_recv_lsr_time();
uint32_t get_last_recv_dlsr_time();
uint32_t get_last_recv_sr_ntp_sec();
uint32_t get_last_recv_sr_ntp_frac();
uint32_t get_last_recv_fraction();
uint32_t get_last_recv_jitter();
uint32_t get_rtcp_count();
