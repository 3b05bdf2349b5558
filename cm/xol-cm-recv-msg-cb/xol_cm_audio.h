// The PBX's audio control: the LARGE message AUDIO_CTRL starts and stops the
// voice of a call (codec, far end's RTP address, QoS monitoring, SRTP keys
// and algorithms, DTMF mode), and the three per-call voice settings the
// PBX's DSP-value message and the network set-up write: the IP type of
// service, the jitter value and the frame size.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"

constexpr int Q_KV_AUDIO_TX_START = 0;
constexpr int Q_KV_AUDIO_RX_START = 1;
constexpr int Q_KV_AUDIO_TX_STOP = 2;
constexpr int Q_KV_AUDIO_RX_STOP = 3;
constexpr int Q_CM_AUDIO_CTRL_FULL = 116;   // the length that carries the SRTP fields
constexpr uint16_t Q_CM_LOCAL_RTP_PORT = 9000;
constexpr uint32_t Q_CM_DEFAULT_FRAME_SIZE = 10;   // ms, until the PBX's DSP value says otherwise

// Registers the voice settings' getters and setters with the target shell.
void q_cm_audio_shell_init();

int q_cm_msg_large_audio_ctrl(QCm* cm, const uint8_t* body, int length);

uint32_t get_tos_for_70W();
void set_tos_for_70W(uint32_t v);
uint32_t get_jitter_for_70W();
void set_jitter_for_70W(uint32_t v);
uint32_t get_framesize_for_70W();
void set_framesize_for_70W(uint32_t v);
// The frame size the last DSP-value message gave (restored at each stop).
void set_framesize_org_for_70W(uint32_t v);
uint32_t get_framesize_org_for_70W();
// The voice-side codec number (2 G.729, 3 PCMU, 4 PCMA) of a message's codec byte.
uint32_t q_cm_audio_codec(const QCm* cm, uint8_t codec_byte);
