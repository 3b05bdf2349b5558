// The registration and link-test switches of the period step. A step traces
// its name on the IAP channel; the messages each step sends (PHONE_START,
// LINK_TEST, the add-on module's requests) are built by their senders.
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"

#include "cm/xol-cm-send-wide-msg/xol_cm_send.h"
#include "cm/xol-cm-task/xol_cm_task.h"

volatile uint32_t phone_start_first_send = 0;
volatile uint32_t first_wrong_restart_msg = 0;

void q_cm_regist_start(QCm* cm) {
  cm->regist_running = 1;
  cm->ttl = 10;
  q_cm_task_vars().regist_start_flag = 1;
}

void q_cm_regist_stop(QCm* cm) {
  cm->regist_running = 0;
  q_cm_task_vars().regist_start_flag = 0;
}

void q_cm_linktest_start(QCm*) { q_cm_task_vars().link_start_flag = 1; }
void q_cm_linktest_stop(QCm*) { q_cm_task_vars().link_start_flag = 0; }

void _q_cm_tmr_registerstart(QCm*) {
  first_wrong_restart_msg = 0;
  iapPrint_sendfunction("_q_cm_tmr_registerstart");
}

void _q_cm_tmr_linktest(QCm*) { iapPrint_sendfunction("_q_cm_tmr_linktest"); }

void _q_cm_tmr_aom_setup(QCm*) { iapPrint_sendfunction("_q_cm_tmr_aom_setup"); }

void _q_cm_aom_setup_start(QCm* cm) {
  cm->aom_setup = 1;
  cm->aom_step = 0;
}
