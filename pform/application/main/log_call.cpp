// The start and stop of the last call and its QoS line: the called number
// and the start time are kept when the call manager learns the number, and
// at the stop one line with the call's RTCP figures goes to the error log
// and, as an event, to the log server.
#include <cstdio>
#include <cstring>

#include "pform/application/main/log_service.h"
#include "pform/application/main/voice_services.h"
#include "sal/sal-sal/sal-common/q_os_time.h"

char save_dst_call_number[21];
char save_call_start_time[9];
char save_call_stop_time[9];
char save_call_start_time_old[9];
int call_direction = 0;

namespace {
void hms(char* out) {
  vx::tm t{};
  log_gettime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", (int)t.tm_hour, (int)t.tm_min, (int)t.tm_sec);
  std::memcpy(out, text, 8);
  out[8] = '\0';
}
}  // namespace

int log_gettime(vx::tm* out) {
  if (!out) return 0;
  uint32_t now = q_os_time();
  return vx::localtime_r(&now, out) ? 1 : 0;
}

int save_rtp_start_info(const char* number, int forward) {
  if (!number || !*number) return 0;
  std::memset(save_dst_call_number, 0, sizeof save_dst_call_number);
  std::strncpy(save_dst_call_number, number, sizeof save_dst_call_number - 1);
  hms(save_call_start_time);
  call_direction = forward ? 1 : 0;
  return 1;
}

int save_rtp_stop_info(int flag) {
  if (!flag || std::strcmp(save_call_start_time, save_call_start_time_old) == 0) return 1;
  hms(save_call_stop_time);
  char line[128];
  std::snprintf(line, sizeof line, "[QoS] %s %s %s %s J:%d(ms) T:%d L:%d",
                call_direction == 1 ? "Forward" : "Reverse", save_dst_call_number, save_call_start_time,
                save_call_stop_time, (int)platform_voice().get_qos_jitter(), (int)platform_voice().get_total_packet(),
                (int)platform_voice().get_qos_loss());
  if (std::strcmp(save_call_start_time, save_call_stop_time) != 0) {
    save_log_msg(line);
    send_event_syslog(0, line);
  }
  std::memcpy(save_call_start_time_old, save_call_start_time, sizeof save_call_start_time_old);
  return 1;
}
