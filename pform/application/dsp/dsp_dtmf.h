// Dial keys during a call: the call manager hands each key to the DTMF
// sender task, which paces the digits (190 ms apart) and has each one either
// signalled as RTP telephone events (the event payload of RFC 2833) inside
// the running voice stream, with a short local tone as feedback, or played
// in band by the DSP. The event packets are made by the RTP sender, which
// offers every outgoing voice packet to mDTMF_SendCheck_sRTP; an event
// packet then goes out in its place.
#pragma once
#include <cstdint>

#include "pform/application/dsp/rtp_manager.h"

constexpr int DTMF_EVENT_BYTES = 16;
constexpr int DTMF_DIGITS_MAX = 100;

extern uint32_t dtmf_type;          // 0 in-band, else telephone events
extern int trace_rtp_dtmf;
extern int vDTMF_State;
extern int vDTMF_Payload, vDTMF_Duration, vDTMF_Volume, vDTMF_Period;

int key_buffer_for_dtmf(int ignored, int key, int payload_type);
void DTMF_TASK(intptr_t payload_type);
int kp_send_dtmf(int tcid, int digit, int payload_type);
int PlayReceivedDTMF(int tcid, int digit, int payload_type);
int gen_dtmf(int tcid, int digit);

int mDTMF_QueMake();
int mDelete_MsgQueue();
int mDTMF_Init();
int mDTMF_InitPeriod(int period);
int mDTMF_InitPayload(int payload_type);
int mDTMF_Send(const char* text);
// 0 when an event packet went out in place of the voice packet, -1 when no
// digit is pending. `header`: the voice packet's 12-byte RTP header.
int mDTMF_SendCheck_sRTP(int socket, const uint8_t* header, const rtp_sockaddr& remote, uint32_t srtp);
int mDTMF_SendCheck(int socket, const uint8_t* header, const rtp_sockaddr& remote);
// Drops the digits still waiting (a new session starts with none).
void mDTMF_ClearPending();

MSG_Q_ID mMSG_QueMake();
int mMSG_QueDelete(MSG_Q_ID q);
int mMSG_QueSend(int number, const void* data, int length);
int mMSG_QueRecv(int number, void* buffer, int length);
int mMSG_QueRecvNoWait(int number, void* buffer, int length);
int mMSG_SendDTMF(const char* text);
int mMSG_RecvDTMF(void* buffer, int length);
int mUDP_Send(int socket, const uint8_t* data, int length, const rtp_sockaddr& to);

void dump(const uint8_t* data, int length, int width, int length_override);
void mMEM_Dump(const char* title, const uint8_t* data, int length);
