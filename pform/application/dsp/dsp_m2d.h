// The host-to-DSP commands: one sender per message kind, each building its
// payload words and handing them to dsp_send_msg (dsp_msg.h), plus the few
// that compute something: the codec profile from the enabled codecs and the
// packet time, the RTP encapsulation with its random SSRC, the echo
// canceller, the tone generator and caller ID. Senders report nothing.
//
// Not here: which command is sent when (the channel layer, the tone code,
// the restart handling).
#pragma once
#include <cstdint>

// ---- codec types of the DSP ----
constexpr uint16_t DSP_CODEC_G723 = 0x51;
constexpr uint16_t DSP_CODEC_G729 = 0x44;
constexpr uint16_t DSP_CODEC_PCMU = 0x09;
constexpr uint16_t DSP_CODEC_PCMA = 0x08;
constexpr uint16_t DSP_CODEC_G726 = 0x0C;
constexpr uint16_t DSP_CODEC_G722 = 0x60;
constexpr uint16_t DSP_CODEC_ILBC = 0xCB;
constexpr uint16_t DSP_CODEC_SID = 0xE0;

// ---- codec enable flags (set from the DSP's capabilities at each restart) ----
extern uint8_t G711Ulaw_v, G711Alaw_v, G723_1_v, G726_32K_v, G729AB_v, G728_v, SID_p, G722_64_v, iLBC_v;
// Back to the start values (u-law, A-law and comfort noise).
void dsp_codec_flags_reset();

// The SSRC of the last encapsulation sent for TCID 0 (for the RTCP reports).
extern uint32_t dsp_tcid0_ssrc;
// Connectivity words of the analog codec configuration.
extern uint32_t ext_connectivity;
extern uint32_t useSpeaker;

int get_vifsize_from_ptime(int codec_type, int ptime);
void dsp_8to16_be(uint16_t* dest, const uint8_t* src, int count);

// ---- the catalogue ----
void dsp_idle_mode(int ch);
void dsp_pcm_loopback_mode(int ch, int v);
void dsp_status_request(int ch);
void dsp_tone_off(int ch);
void dsp_tone_on2(int ch, const uint16_t* program, int n);   // program: a 25-word record
void dsp_tone_on3(int ch, int f1, int f2, int l1, int l2, int p0, int p1, int p2, int p3, int p4, int p5);
void dsp_aer_mute_indication(int ch, int v);
void dsp_snd_loopback_on(int ch);
void dsp_snd_loopback_off(int ch);
void dsp_rcv_loopback_on(int ch);
void dsp_rcv_loopback_off(int ch);
void dsp_pcm_pattern_det_ctrl(int ch, int a, int b, int c, int d);
void dsp_caller_id_ctrl(int ch, const char* date, const char* number, const char* name, int v);
void dsp_conf_connect(int ch, int a, int b, int c, int d);
void dsp_conf_disconnect(int ch, int a, int b, int c, int d);
void dsp_profile_define(int ch, int codec_type, int ptime);
void dsp_pattern_generation_control(int ch, int a, int b);
void dsp_gain_ctrl(int ch, int mask, int tx_dg, int rx_dg, int tx_ag, int rx_ag);
void dsp_pcm_pkttrace(int ch, int a, int b, int c, int d);
void dsp_hw_config(int wide);
void dsp_analog_codec_reg_ctrl(int ch, int a, int b, int c, int d);
void dsp_get_gains(int ch);
void dsp_p2p_rx_stm_config(int ch);
void dsp_req_voice_notification(int ch);
void dsp_slim_config(int ch, int v);
void dsp_agc_control(int ch, int control, int sat_thresh, int sat_hangover);
void dsp_analog_codec_config(int ch, int connectivity, int second);
void dsp_ipp_mode_control(int ch, int v);
void dsp_get_agc_dbgstat(int ch, int v);
void dsp_dtmf_mode(int ch);
void dsp_voice_mode(int ch);
void dsp_open_channel(int ch);
void dsp_close_channel(int ch);
void dsp_commit_state(int ch);
void dsp_vp_config(int ch, int ignored);
void dsp_vad_config(int ch, int mode);
void dsp_ec_config(int ch, int bits, int path, int tx_ag, int rx_ag, int rx_dg, int tx_dg, int clip, int clt,
                   int thresh);
void dsp_ec_config2(int ch, int tx_ag, int rx_ag, int rx_dg, int tx_dg, int clip, int clt, int thresh);
// mask, then the fourteen parameters tail_length .. rx_linear_thresh
void dsp_aer(int ch, int mask, const int params[14]);
void dsp_tdm_config(int ch);
void dsp_channel_state(int ch);
void dsp_encap_control(int ch, int mode);
void dsp_encode_config(int ch, int payload_type, int ptime);
void dsp_p2p_to_pkt_config(int ch);
void dsp_digit_actions_config(int ch, int v);
void dsp_mfdet_config(int ch, int flag);
void dsp_stats_req(int ch, int kinds, int kinds2, int reset);
void dsp_trans_commit(int ch);
void dsp_sid_options(int ch);
void dsp_vqm_control(int ch);
void dsp_tx_nmu_config(int ch);
void dsp_rx_nmu_config(int ch);
void dsp_plc_config(int ch, int v);
// n records of 3 bytes (at most 16)
void dsp_conn_req(int ch, int n, const uint8_t* records);
void dsp_security_ctrl(int ch, int v);
void dsp_security_prof(int ch);
void dsp_equalizer_config(int ch, int which);   // 1 handsfree, 2 handset
void dsp_equalizer_config2(int ch, int v);

// Senders that exist and send nothing.
void dsp_bert_mode(int ch);
void dsp_bidir_silence_det_ctrl(int ch);
void dsp_boot_core_control(int ch);
void dsp_channel_rst_request(int ch);
void dsp_dc_offset_filter_ctrl(int ch);
void dsp_digitsig_rqst(int ch);
void dsp_get_ecpath_coeff(int ch);
void dsp_mem_read(int ch);
void dsp_mem_write(int ch);
void dsp_multiple_tone_detect_config(int ch);
void dsp_net_encap_control(int ch);
void dsp_security_key_ctrl(int ch);
void dsp_send_packet(int ch);
void dsp_sys_dbg_request(int ch);
