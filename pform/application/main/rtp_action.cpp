// RTP and SRTP start and stop of a call's voice stream, in the call
// manager's task. The SRTP sessions are libsrtp2 sessions: the sending one
// keyed with the PBX's first block, the receiving one with the second, with
// the 80-bit tag by default and the 32-bit tag when the PBX asks for it.
#include "pform/application/main/rtp_action.h"

#include <cstring>
#include <mutex>

#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/test_aids.h"
#include "pform/application/main/voice_services.h"
#include "vx_io.h"

uint8_t current_remote[16];
uint8_t current_srtp_algo;
uint8_t current_srtp_local_key[SRTP_KEY_BLOCK];
uint8_t current_srtp_remote_key[SRTP_KEY_BLOCK];
volatile uint32_t g_tx_coding_type;
volatile uint32_t g_ptime;
volatile uint32_t g_headset_mode;
volatile uint32_t g_sec_servs;
volatile uint32_t g_srtp_start;
srtp_policy_t g_policy;
srtp_t g_tx_session;
srtp_t g_rx_session;
SEM_ID g_semMutex_tx;
SEM_ID g_semMutex_rx;

namespace {

constexpr int kChannelWait = 10;   // ticks the DSP gets between channel commands
constexpr int kMediaSignalEvery = 50;

uint8_t current_local[16];
uint16_t g_stop_count;
volatile uint32_t g_media_signal;

int sm() { return main_mcb.spy[MCB_SPY_SM]; }
const platform_voice_services& voice() { return platform_voice(); }

void words_to_block(uint8_t* block, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  const uint32_t w[4] = {w0, w1, w2, w3};
  std::memcpy(block, w, 16);  // the words hold the socket address as it lies in memory
}

// The port (bytes 2-3) and the address (bytes 4-7) of a socket-address block.
bool same_destination(const uint8_t* a, const uint8_t* b) { return std::memcmp(a + 2, b + 2, 6) == 0; }

void remember_keys() {
  current_srtp_algo = main_mcb.srtp_local_algo;
  std::memcpy(current_srtp_local_key, main_mcb.srtp_local_key, SRTP_KEY_BLOCK);
  std::memcpy(current_srtp_remote_key, main_mcb.srtp_remote_key, SRTP_KEY_BLOCK);
}

void wipe(void* p, size_t n) {
  volatile uint8_t* v = static_cast<volatile uint8_t*>(p);
  while (n--) *v++ = 0;
}

// The library and the two semaphores, once per run of the firmware.
void srtp_ready() {
  static std::once_flag once;
  std::call_once(once, [] {
    srtp_err_status_t st = srtp_init();
    if (st != srtp_err_status_ok) vx::printf("srtp_init status: %d\n", (int)st);
  });
  if (!g_semMutex_tx) g_semMutex_tx = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
  if (!g_semMutex_rx) g_semMutex_rx = semBCreate(SEM_Q_FIFO, SEM_EMPTY);
}

// One session of the policy for the given SSRC kind and key block; the key
// buffer is wiped as soon as the library has taken the key.
srtp_t create_session(srtp_ssrc_type_t type, const uint8_t* key_block) {
  uint8_t key[64] = {};
  std::memcpy(key, key_block, SRTP_KEY_BLOCK);
  g_policy.ssrc.type = type;
  g_policy.ssrc.value = 0;
  g_policy.key = key;
  g_policy.window_size = 128;
  g_policy.allow_repeat_tx = 0;
  g_policy.next = nullptr;
  srtp_t session = nullptr;
  srtp_err_status_t st = srtp_create(&session, &g_policy);
  g_policy.key = nullptr;
  wipe(key, sizeof key);
  if (st != srtp_err_status_ok) {
    logMsg("srtp_create_status: %d\n", (intptr_t)st);
    return nullptr;
  }
  return session;
}

void start_srtp() {
  srtp_ready();
  logMsg(" RtpStartActionApi: g_srtp_start:%d\n", (intptr_t)g_srtp_start);
  if (g_srtp_start) {  // sessions left over from a start without a stop
    g_srtp_start = 0;
    semTake(g_semMutex_rx, WAIT_FOREVER);
    semTake(g_semMutex_tx, WAIT_FOREVER);
    srtp_close(g_tx_session, g_rx_session);
    g_tx_session = g_rx_session = nullptr;
  }
  std::memset(&g_policy, 0, sizeof g_policy);
  if (main_mcb.srtp_local_algo == 1) {
    g_sec_servs = SRTP_SEC_HMAC_SHA1_32;
    logMsg("security setting: sec_serv_conf_and_auth_HMAC_SHA1_32\n");
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&g_policy.rtp);
  } else {
    g_sec_servs = SRTP_SEC_HMAC_SHA1_80;
    logMsg("security setting: sec_serv_conf_and_auth_HAMC_SHA1_80\n");
    srtp_crypto_policy_set_rtp_default(&g_policy.rtp);
  }
  srtp_crypto_policy_set_rtcp_default(&g_policy.rtcp);

  g_tx_session = create_session(ssrc_any_outbound, main_mcb.srtp_remote_key);
  semGive(g_semMutex_tx);
  g_rx_session = create_session(ssrc_any_inbound, main_mcb.srtp_local_key);
  semGive(g_semMutex_rx);
  // the sessions hold the keys now; the control block's deciphered copies go
  wipe(main_mcb.srtp_remote_key, SRTP_KEY_BLOCK);
  wipe(main_mcb.srtp_local_key, SRTP_KEY_BLOCK);
  g_srtp_start = 1;
  vx::printf(" ################# SRTP Start !!! #################\n");
}

// The sending and receiving sessions from the key blocks of the session in
// progress (the DSP restarts its stream from a new SSRC and sequence).
void create_sessions(const uint8_t* send_key, const uint8_t* receive_key) {
  std::memset(&g_policy, 0, sizeof g_policy);
  if (current_srtp_algo == 1) srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&g_policy.rtp);
  else srtp_crypto_policy_set_rtp_default(&g_policy.rtp);
  srtp_crypto_policy_set_rtcp_default(&g_policy.rtcp);
  g_tx_session = create_session(ssrc_any_outbound, send_key);
  semGive(g_semMutex_tx);
  g_rx_session = create_session(ssrc_any_inbound, receive_key);
  semGive(g_semMutex_rx);
}

int use_session(SEM_ID sem, srtp_t* session, bool protect, uint8_t* packet, int* length) {
  if (!sem || !packet || !length) return -1;
  if (semTake(sem, NO_WAIT) != OK) return -1;
  int rc = -1;
  if (g_srtp_start && *session)
    rc = (int)(protect ? srtp_protect(*session, packet, length) : srtp_unprotect(*session, packet, length));
  semGive(sem);
  return rc;
}

}  // namespace

int rtp_start_action_api(uint32_t codec, uint32_t packet_time, uint32_t l0, uint32_t l1, uint32_t l2,
                         uint32_t l3, uint32_t r0, uint32_t r1, uint32_t r2, uint32_t r3) {
  // no stream without a destination
  logMsg("rtp_start_action_api\n");
  if (r1 == RTP_NO_DESTINATION) return 1;
  uint8_t remote[16], local[16];
  words_to_block(remote, r0, r1, r2, r3);
  words_to_block(local, l0, l1, l2, l3);

  // the same destination (with SRTP, the same keys) runs on; another is stopped first
  if (!main_mcb.rtp_running) {
    std::memcpy(current_remote, remote, 16);
    if (main_mcb.srtp_on) remember_keys();
  } else if (!same_destination(current_remote, remote)) {
    rtp_stop_action_api();
    vx::printf("############# RTP is running #############\n");
    vx::printf(" RTP stop and start again!!!\n");
    std::memcpy(current_remote, remote, 16);
    if (main_mcb.srtp_on) remember_keys();
  } else if (!main_mcb.srtp_on) {
    vx::printf("#### Same Destination !!!! ####\n");
    return 1;
  } else if (current_srtp_algo == main_mcb.srtp_local_algo &&
             std::memcmp(current_srtp_local_key, main_mcb.srtp_local_key, SRTP_KEY_BLOCK) == 0 &&
             std::memcmp(current_srtp_remote_key, main_mcb.srtp_remote_key, SRTP_KEY_BLOCK) == 0) {
    vx::printf("#### sRTP Same Destination !!!! ####\n");
    return 1;
  } else {
    rtp_stop_action_api();
    vx::printf("############# sRTP is running #############\n");
    vx::printf(" sRTP stop and start again!!!\n");
    remember_keys();
  }
  std::memcpy(current_local, local, 16);

  // the stream's codec, packet time and headset mode
  main_mcb.rtp_running = 1;
  g_tx_coding_type = codec;
  g_ptime = packet_time;
  g_headset_mode = main_mcb.headset;
  bool record = recording_option && !recording_start;

  // close the voice channels (and the recording one) before they open anew
  taskDelay(kChannelWait);
  voice().app_close_channel(0);
  if (record) {
    taskDelay(kChannelWait);
    voice().app_close_channel(1);
  }

  // the SRTP sessions, when SRTP is on
  if (main_mcb.srtp_on)
    start_srtp();
  else
    g_srtp_start = 0;

  // the headset or the hook decides the speaker
  uint32_t hook = main_mcb.hook_status;
  if (main_mcb.headset) {
    Xspy(sm(), XSPY_EVENT, "[SM]rtp_action: HDSET mode. app_open_channel");
    main_mcb.headset_speaker = 1;
  } else {
    Xspy(sm(), XSPY_EVENT, "[SM]rtp_action: Normal mode(Hook %s). app_open_channel", hook ? "Off" : "On");
  }

  // open the voice channels with the stream's codec and packet time
  taskDelay(kChannelWait);
  voice().app_open_channel(0, (int)codec, (int)packet_time);
  if (record) {
    taskDelay(kChannelWait);
    voice().app_open_channel(1, (int)codec, (int)packet_time);
  }

  // the voice mode: headset, handset or speaker
  if (main_mcb.headset) {
    Xspy(sm(), XSPY_EVENT, "[SM]rtp_action: HDSET mode. app_voice_mode");
    voice().app_voice_mode(0, 0);
  } else {
    Xspy(sm(), XSPY_EVENT, "[SM]rtp_action: Normal mode(Hook %s). app_voice_mode", hook ? "Off" : "On");
    voice().app_voice_mode(0, hook ? 0 : 1);
  }

  // the recording channel joins when recording is asked for
  if (record) {
    voice().app_voice_mode(1, 0);
    voice().enable_recording();
    recording_start = 1;
    vx::printf("recording_option start !!!!!!\n");
  }

  // no tone over the voice
  taskDelay(kChannelWait);
  voice().dsp_tone_off(0);

  // a muted call stays muted
  if (main_mcb.mute) {
    logMsg("rtp_start_action_api -> mute on \n");
    Xspy(sm(), XSPY_EVENT, "CALL dsp_conf_disconnect-----------(%s) ", "rtp_start_action_api");
    voice().dsp_conf_disconnect(0, 0, 0, 0, 1);
  }

  // start the RTP stream and count the call
  voice().rtp_manager_control(32, 0, reinterpret_cast<const uint32_t*>(current_local),
                              reinterpret_cast<const uint32_t*>(current_remote), (int)packet_time, 17, 0);
  increse_total_call();
  return 1;
}

int rtp_stop_action_api() {
  // every fiftieth stop of a running stream raises the media signal
  if (main_mcb.rtp_running && ++g_stop_count % kMediaSignalEvery == 0) g_media_signal = 1;
  // the stream no longer runs
  main_mcb.rtp_running = 0;
  if (main_mcb.headset) main_mcb.headset_speaker = 0;
  // close the SRTP sessions
  if (g_srtp_start) {
    vx::printf("srtp close.....\n");
    g_srtp_start = 0;
    semTake(g_semMutex_rx, WAIT_FOREVER);
    semTake(g_semMutex_tx, WAIT_FOREVER);
    srtp_close(g_tx_session, g_rx_session);
    g_tx_session = g_rx_session = nullptr;
    g_sec_servs = SRTP_SEC_NONE;
  }
  // a start after a stop never compares keys: the remembered copies go too
  wipe(current_srtp_local_key, SRTP_KEY_BLOCK);
  wipe(current_srtp_remote_key, SRTP_KEY_BLOCK);
  // stop the RTP stream
  voice().rtp_manager_control(33, 0, reinterpret_cast<const uint32_t*>(current_local),
                              reinterpret_cast<const uint32_t*>(current_remote), (int)g_ptime, 17, 3);
  // the voice channels (and the recording one) go idle
  voice().app_idle_mode(0);
  if (recording_start) {
    voice().app_idle_mode(1);
    recording_start = 0;
    vx::printf("recording stop !!!\n");
  }
  // the next SRTP error is reported again
  first_srtp_error_status = 0;
  return 1;
}

void srtp_close(srtp_t send_session, srtp_t receive_session) {
  if (send_session) {
    srtp_err_status_t st = srtp_dealloc(send_session);
    if (st == srtp_err_status_ok)
      logMsg("srtp_dealloc tx sucess\n");
    else
      logMsg("srtp_dealloc tx- status:%d \n", (intptr_t)st);
  }
  if (receive_session) {
    srtp_err_status_t st = srtp_dealloc(receive_session);
    if (st == srtp_err_status_ok)
      logMsg("srtp_dealloc rx sucess\n");
    else
      logMsg("srtp_dealloc rx- status:%d \n", (intptr_t)st);
  }
}

int srtp_protect_tx(uint8_t* packet, int* length) {
  return use_session(g_semMutex_tx, &g_tx_session, true, packet, length);
}

int srtp_unprotect_rx(uint8_t* packet, int* length) {
  return use_session(g_semMutex_rx, &g_rx_session, false, packet, length);
}

int srtp_sessions_renew() {
  if (!g_srtp_start) return 0;
  g_srtp_start = 0;
  semTake(g_semMutex_rx, WAIT_FOREVER);
  semTake(g_semMutex_tx, WAIT_FOREVER);
  srtp_close(g_tx_session, g_rx_session);
  g_tx_session = g_rx_session = nullptr;
  create_sessions(current_srtp_remote_key, current_srtp_local_key);
  g_srtp_start = (g_tx_session && g_rx_session) ? 1 : 0;
  vx::printf(" ################# SRTP sessions renewed !!! #################\n");
  return g_srtp_start ? 1 : 0;
}

void rtp_set_media_signal(uint32_t v) { g_media_signal = v; }
uint32_t rtp_get_media_signal() { return g_media_signal; }
