// The PBX's audio control as the call manager reads it: the SRTP fields
// only at exactly 116 bytes, the codec byte with its default, the frame size
// as the packet time (the default beyond 10 to 250 ms), QoS monitoring, the DTMF
// mode by family, the master-key byte, the stop that restores the frame
// size, and the key blocks deciphered with the key shared with the PBX.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "cm/xol-cm-recv-msg-cb/xol_cm_audio.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_recv.h"
#include "cm/xol-cm-recv-msg-cb/xol_cm_regist.h"
#include "cm/xol-cm-base/xol_cm_lock.h"
#include "pform/application/dsp/qos_report.h"
#include "pform/application/main/main_mcb.h"
#include "pform/application/main/rtp_action.h"
#include "support/cm_world.h"
#include "support/platform_doubles.h"
#include "support/voice_double.h"

namespace {

class AudioCtrl : public CmWorld {
 protected:
  void SetUp() override {
    CmWorld::SetUp();
    voice_double::install();
    phone_start_first_send = 1;
    q_cm_set_state(cm, Q_CM_STATE_IDLE);
    cm->is_req_data_end = 1;
    set_framesize_for_70W(20);
    set_framesize_org_for_70W(20);
    main_mcb.srtp_on = 0;
    main_mcb.dtmf_use = 0;
    g_bQosMonitoring = 0;
    platform_double::clear_calls();
  }
  void TearDown() override {
    if (main_mcb.rtp_running) run_stop();
    g_bQosMonitoring = 0;
    voice_double::remove();
    set_protocol_type(Q_CM_PROTOCOL_KP);
    CmWorld::TearDown();
  }
  void run_stop() {
    std::vector<uint8_t> b(30, 0);
    b[0] = 2;
    send(b);
  }
  // An AUDIO_CTRL body of `length` bytes (class and sid included) built by
  // `fill` over the data bytes from body byte 2; the handler's result.
  int send(std::vector<uint8_t> data, int length = 32) {
    data.resize(size_t(length - 2), 0);
    uint32_t before = q_cm_recv_stats().datagrams;
    pbx_->send_to(kPhoneIp, 6000, iap_datagram(_header, 0x11, 0x33, data));
    // the voice side waits between its channel commands: the clock moves on
    for (int i = 0; i < 300 && q_cm_recv_stats().datagrams == before; ++i) sim::advance_ms(10);
    EXPECT_NE(q_cm_recv_stats().datagrams, before) << "the CM task did not read the datagram";
    for (int i = 0; i < 30; ++i) sim::advance_ms(10);
    return q_cm_recv_stats().last_handler_result;
  }
  static std::vector<uint8_t> start(uint8_t codec = 1) {
    std::vector<uint8_t> d(114, 0);
    d[0] = 0;       // body byte 2: command
    d[1] = codec;   // body byte 3
    d[2] = 127;     // far end 127.0.0.3:7000
    d[5] = 3;
    d[6] = 0x1B;
    d[7] = 0x58;
    return d;
  }
  static int starts() { return int(platform_double::calls_starting("rtp_manager_control(32").size()); }
};

TEST_F(AudioCtrl, TheSrtpFieldsCountOnlyAtExactly116Bytes) {
  struct Case { const char* name; int length; uint8_t algo_remote, algo_local; uint32_t srtp_before, srtp_after; };
  static const Case kCases[] = {
      {"116 with both algorithms", 116, 0, 1, 0, 1},
      {"116 with the far end's 0xFF", 116, 0xFF, 1, 1, 0},
      {"115 keeps the last call's", 115, 0, 1, 1, 1},
      {"117 keeps the last call's", 117, 0, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    main_mcb.srtp_on = c.srtp_before;
    std::vector<uint8_t> d = start();
    d[112] = c.algo_remote;   // body byte 114
    d[113] = c.algo_local;    // body byte 115
    EXPECT_EQ(send(d, c.length), Q_CM_OK);
    EXPECT_EQ(main_mcb.srtp_on, c.srtp_after);
    EXPECT_EQ(starts(), 1);
    run_stop();
    platform_double::clear_calls();
  }
}

TEST_F(AudioCtrl, CodecAndPacketTime) {
  struct Case { uint8_t codec_byte; uint32_t frame; uint32_t want_codec; int want_starts; int want_ptime; };
  static const Case kCases[] = {
      {0, 20, 4, 1, 20}, {1, 20, 3, 1, 20}, {2, 30, 2, 1, 30}, {7, 20, 2, 1, 20},   // phone_dsp 2: G.729
      {1, 250, 3, 1, 250}, {1, 260, 3, 1, 10}, {1, 5, 3, 1, 10},                    // the default beyond 10..250
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("codec byte " + std::to_string(c.codec_byte) + " frame " + std::to_string(c.frame));
    set_framesize_for_70W(c.frame);
    EXPECT_EQ(send(start(c.codec_byte)), Q_CM_OK);
    EXPECT_EQ(cm->codec, c.want_codec);
    EXPECT_EQ(starts(), c.want_starts);
    if (c.want_starts) {
      auto opened = platform_double::calls_starting("app_open_channel(0");
      ASSERT_FALSE(opened.empty());
      EXPECT_EQ(opened.back(), "app_open_channel(" + platform_double::args({0, long(c.want_codec), c.want_ptime}) + ")");
    }
    run_stop();
    platform_double::clear_calls();
  }
}

TEST_F(AudioCtrl, StopRestoresTheFrameSizeAndEndsDtmfAndQos) {
  set_protocol_type(Q_CM_PROTOCOL_KP);
  std::vector<uint8_t> d = start();
  d[16] = 127;   // body bytes 18-21: the monitoring server 127.0.0.1:7100, 3 samples
  d[19] = 1;
  d[20] = 0x1B;
  d[21] = 0xBC;
  d[23] = 3;
  d[25] = 1;     // body byte 27: DTMF as telephone events
  EXPECT_EQ(send(d), Q_CM_OK);
  EXPECT_EQ(main_mcb.dtmf_use, 1);
  EXPECT_EQ(cm->dtmf_send, 1);
  EXPECT_EQ(g_bQosMonitoring, 1u);
  EXPECT_EQ(qos_get_monitorcount(), 3);
  set_framesize_for_70W(40);
  run_stop();
  EXPECT_EQ(get_framesize_for_70W(), 20u);
  EXPECT_EQ(cm->dtmf_send, 0);
  EXPECT_EQ(g_bQosMonitoring, 0u);
  EXPECT_EQ(platform_double::calls_starting("rtp_manager_control(33").size(), 1u);
}

TEST_F(AudioCtrl, FamilyFields) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  std::vector<uint8_t> d = start();
  d[25] = 1;      // DTMF byte: KP only
  d[28] = 0x9C;   // body byte 30: master key 0x80 and above count as 0
  EXPECT_EQ(send(d), Q_CM_OK);
  EXPECT_EQ(main_mcb.dtmf_use, 0);
  EXPECT_EQ(cm->srtp_key_byte, 0);
  run_stop();
  d[28] = 0x12;
  d[27] = 2;      // body byte 29: opposite device, IAP only when exactly 1
  send(d);
  EXPECT_EQ(cm->srtp_key_byte, 0x12);
  EXPECT_EQ(main_mcb.opp_device, 0);
  run_stop();
  set_protocol_type(Q_CM_PROTOCOL_KP);
  send(d);
  EXPECT_EQ(main_mcb.opp_device, 1);
}

TEST_F(AudioCtrl, KeyBlocksAreDecipheredWithTheSharedKey) {
  uint8_t far_key[30], own_key[30];
  for (int i = 0; i < 30; ++i) {
    far_key[i] = uint8_t(i + 1);
    own_key[i] = uint8_t(0xA0 + i);
  }
  std::vector<uint8_t> d = start();
  std::memcpy(d.data() + 52, far_key, 30);   // body bytes 54-83
  std::memcpy(d.data() + 82, own_key, 30);   // body bytes 84-113
  mRC4_Encrypt(reinterpret_cast<const uint8_t*>("TRKq7"), 5, d.data() + 52, 30);
  mRC4_Encrypt(reinterpret_cast<const uint8_t*>("TRKq7"), 5, d.data() + 82, 30);
  d[112] = 0;
  d[113] = 0;
  EXPECT_EQ(send(d, 116), Q_CM_OK);
  EXPECT_EQ(std::memcmp(current_srtp_remote_key, far_key, 30), 0);
  EXPECT_EQ(std::memcmp(current_srtp_local_key, own_key, 30), 0);
  EXPECT_EQ(g_srtp_start, 1u);
}

TEST_F(AudioCtrl, RefusedWhileUnregistered) {
  q_cm_set_state(cm, Q_CM_STATE_UNREGISTER);
  EXPECT_EQ(send(start()), Q_CM_ERR_UNREGISTERED);
  EXPECT_EQ(starts(), 0);
}

}  // namespace
