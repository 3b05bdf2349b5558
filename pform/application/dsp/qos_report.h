// The call-quality report: while the PBX has a call monitored, every
// Sender Report of the far end gives one sample (jitter, loss, round-trip
// delay and a MOS estimate), and one UDP datagram with the call's
// identification and its samples goes to the monitoring server whenever the
// sample count is reached, when the far end says BYE, and a last time when
// the call's voice stops.
//
// Not here: the analysis of the reports (rtcp_report.h).
#pragma once
#include <cstdint>

constexpr int QOS_SAMPLES_MAX = 50;
constexpr int QOS_HEADER_BYTES = 108;
constexpr int QOS_SAMPLE_BYTES = 18;

struct qos_sample {
  uint16_t type;
  uint32_t delay, loss, jitter;
  char mos[4];
};

extern uint32_t g_bQosMonitoring;
extern uint32_t g_qos_server_ip;     // network order
extern uint16_t g_qos_server_port;
extern float mos;

// The addresses in network order; 1 opened, 0 refused.
int qos_monitor_open(uint32_t server_ip, uint16_t server_port, int samples, uint32_t remote_media_ip);
int qos_monitor_close();
void qos_init_msg(uint32_t remote_media_ip, int samples);
int qos_set_callbegintime();
void qos_set_resultlist(int index, uint16_t type, uint32_t jitter, uint32_t loss, uint32_t delay, const char* mos_text);
int qos_send_result_to_monitoring_server();
void qos_set_monitorcount(int count);
int qos_get_monitorcount();
void qos_set_phoneinfo_port(uint16_t port);
float getMos(int jitter, int delay, uint32_t loss_percent);

// The datagram as it would go out now (for the tests and the shell).
int qos_build_datagram(uint8_t* out, int capacity);

int qos_test_print();
int main_time();
int sendtest(const char* text, const char* address, int port);
