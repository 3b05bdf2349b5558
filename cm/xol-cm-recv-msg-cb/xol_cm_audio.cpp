// The audio-control handler and the per-call voice settings (see
// xol_cm_audio.h). The handler only passes the message on: the voice side
// opens the DSP channel and the RTP session and decides whether a start
// towards the same far end keeps the running session.
#include "cm/xol-cm-recv-msg-cb/xol_cm_audio.h"

#include <atomic>
#include <cstring>

#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "common/common-qlib/core/q_bytes.h"
#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_channel.h"
#include "pform/application/dsp/qos_report.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "pform/application/net/eth_hooks.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vx_net.h"

#define CM_TRACE(level, ...) dbg_cmPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

namespace {
std::atomic<uint32_t> g_jitter_value{100};
std::atomic<uint32_t> g_framesize_value{Q_CM_DEFAULT_FRAME_SIZE};
std::atomic<uint32_t> g_framesize_value_org{Q_CM_DEFAULT_FRAME_SIZE};

// A socket-address block: length, family, port and address in network order.
void make_block(uint32_t* words, uint32_t ip_network_order, uint16_t port) {
  uint8_t b[16] = {16, AF_INET, uint8_t(port >> 8), uint8_t(port)};
  std::memcpy(b + 4, &ip_network_order, 4);
  std::memcpy(words, b, 16);
}

int frame_size_now() { return int(get_framesize_for_70W()); }
int codec_now() { return int(get_cm_current_codec()); }

const bool g_registered = (dsp_register_call_settings(codec_now, frame_size_now), true);

// The voice settings can be read and set from the target shell, as every
// function of the telephone can on its own shell.
void shell_symbols() {
  sim::shell_add_symbol("get_framesize_for_70W", get_framesize_for_70W);
  sim::shell_add_symbol("set_framesize_for_70W", set_framesize_for_70W);
  sim::shell_add_symbol("get_jitter_for_70W", get_jitter_for_70W);
  sim::shell_add_symbol("get_tos_for_70W", get_tos_for_70W);
}
}  // namespace

void q_cm_audio_shell_init() { shell_symbols(); }

// The voice TOS byte has one store, the network set-up's, which the RTP
// sockets read: the PBX's DSP value and the network set-up write the same.
uint32_t get_tos_for_70W() { return uint32_t(kp_get_tos()); }
void set_tos_for_70W(uint32_t v) { kp_set_tos(int(v)); }
uint32_t get_jitter_for_70W() { return g_jitter_value; }
void set_jitter_for_70W(uint32_t v) { g_jitter_value = v; }
uint32_t get_framesize_for_70W() { return g_framesize_value; }
void set_framesize_for_70W(uint32_t v) { g_framesize_value = v; }
void set_framesize_org_for_70W(uint32_t v) { g_framesize_value_org = v; }
uint32_t get_framesize_org_for_70W() { return g_framesize_value_org; }

uint32_t q_cm_audio_codec(const QCm* cm, uint8_t c) {
  uint32_t code = c < 3 ? c : (cm ? cm->phone_dsp : 2);
  switch (code) {
    case 0: return 4;
    case 1: return 3;
    case 2: return 2;
    default: return 3;
  }
}

int q_cm_msg_large_audio_ctrl(QCm* cm, const uint8_t* body, int length) {
  // refused: no message, or the telephone is not registered
  if (!cm || !body || length < 1) return Q_CM_ERR_ARGS;
  if (get_cm_current_state() == Q_CM_STATE_UNREGISTER) return Q_CM_ERR_UNREGISTERED;
  vx::printf("audio ctrl, msg_size = %d, size = %d\n", Q_CM_AUDIO_CTRL_FULL, length);
  bool full = length == Q_CM_AUDIO_CTRL_FULL;
  // bytes beyond the received length read as zero
  uint8_t b[Q_CM_AUDIO_CTRL_FULL] = {};
  std::memcpy(b, body, size_t(length < Q_CM_AUDIO_CTRL_FULL ? length : Q_CM_AUDIO_CTRL_FULL));
  bool iap = get_protocol_type() == Q_CM_PROTOCOL_IAP;
  // the far end's kind of device
  if (iap) set_opp_device(b[29]);
  else set_opp_device_KP(b[29]);
  // IAP: the SRTP master key's index
  if (iap) {
    cm->srtp_key_byte = b[30] >= 0x80 ? 0 : b[30];
    set_srtp_master_key(cm->srtp_key_byte);
  }
  // the far end's RTP address and port
  uint32_t far_ip;
  std::memcpy(&far_ip, b + 4, 4);   // network order as it travels
  uint16_t far_port = q_be16(b + 8);
  // the full message carries the SRTP algorithms and keys
  if (full) {
    vx::printf("srtp_algo_remote = %d, srtp_algo_local = %d\n", b[114], b[115]);
    if (b[114] < 0xFF && b[115] < 0xFF) {
      set_srtp_onoff(1);
      set_srtp_algorithm(b[114], b[115]);
      set_kp_srtp_key(b + 54, b + 84);
      std::memset(b + 54, 0, 60);   // the deciphered keys are the voice side's now
    } else {
      set_srtp_onoff(0);
    }
  }
  // the audio command
  int command = b[2];
  switch (command) {
    case Q_KV_AUDIO_TX_START: CM_TRACE(2, "command==Q_KV_AUDIO_TX_START(%d)", command); break;
    case Q_KV_AUDIO_RX_START: CM_TRACE(2, "command==Q_KV_AUDIO_RX_START(%d)", command); break;
    case Q_KV_AUDIO_TX_STOP: CM_TRACE(2, "command==Q_KV_AUDIO_TX_STOP(%d)", command); break;
    case Q_KV_AUDIO_RX_STOP: CM_TRACE(2, "command==Q_KV_AUDIO_RX_STOP(%d)", command); break;
    default: CM_TRACE(2, "command==%d", command); break;
  }
  char text[18];
  in_addr ia{};
  ia.s_addr = far_ip;
  vx::inet_ntoa_b(ia, text);
  if (command == Q_KV_AUDIO_TX_START || command == Q_KV_AUDIO_RX_START) {
    // start: the voice stream to the far end, with its QoS monitor
    int spy = get_rtpspykey();
    Xspy(spy, XSPY_EVENT, "RTP START  ############");
    Xspy(spy, XSPY_EVENT, "dest ip = %s ", text);
    CM_TRACE(2, "opp addr = %s, opp port = %d", text, far_port);
    uint32_t frame = get_framesize_for_70W();
    CM_TRACE(2, "framesize = %d", (int)frame);
    // a frame size the voice side cannot take (outside 10 to 250 ms) falls
    // back to the default instead of leaving the call without voice
    uint32_t packet_time = frame & 0xFF;
    if (frame < 10 || frame > 250) {
      CM_TRACE(2, "framesize %d out of 10..250: packet time %d", (int)frame, (int)Q_CM_DEFAULT_FRAME_SIZE);
      packet_time = Q_CM_DEFAULT_FRAME_SIZE;
    }
    cm->codec = q_cm_audio_codec(cm, b[3]);
    if (cm->codec == 4) CM_TRACE(2, "codec == PCMA(%d)", (int)cm->codec);
    else if (cm->codec == 3) CM_TRACE(2, "codec == PCMU(%d)", (int)cm->codec);
    else CM_TRACE(2, "codec == G729(%d)", (int)cm->codec);
    if (b[18] != 0 && b[18] != 0xFF) {
      uint32_t qos_ip;
      std::memcpy(&qos_ip, b + 18, 4);
      qos_set_phoneinfo_port(cm->v_port);
      qos_monitor_open(qos_ip, q_be16(b + 22), q_be16(b + 24), far_ip);
      CM_TRACE(2, "QOSMonitor Opened");
    }
    if (!iap) cm->dtmf_send = b[27];
    set_dtmf_use(cm->dtmf_send);
    uint32_t local[4], remote[4];
    make_block(local, 0, Q_CM_LOCAL_RTP_PORT);
    make_block(remote, far_ip, far_port);
    cm_send_to_rtp_message(0, cm->codec, packet_time, local, remote);
  } else if (command == Q_KV_AUDIO_TX_STOP || command == Q_KV_AUDIO_RX_STOP) {
    // stop: the stream and its QoS monitor end
    CM_TRACE(2, "RTP STOP  ############");
    qos_monitor_close();
    CM_TRACE(2, "QOSMonitor Closed");
    cm->dtmf_send = 0;
    cm_send_to_rtp_message(1, 0, 0, nullptr, nullptr);
    set_framesize_for_70W(get_framesize_org_for_70W());
    q_cm_task_vars().flash_clean_start = 0;
  }
  return Q_CM_OK;
}
