// Spot news: the ticker text, the spot call shown on request, the long
// spot information sent in parts, and the choice list whose chosen key goes
// back to the PBX; with their indications to the applications.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// The news and call texts are those of the spot display switch
// (xol_cm_normal.h); the news and call indications are built beside the
// call's (xol_cm_ind_ca.h).
constexpr int Q_CM_SPOT_INFO_SIZE = 1056;   // the collected information
constexpr int Q_CM_SPOT_NEWS_MAX = 297;     // the longest news text
constexpr int Q_CM_SPOT_CHOICES = 20;
constexpr int Q_CM_SPOT_CHOICE_WIDE_SIZE = 22;

// The spot_choice section: a count, then 20 entries of an 8-byte key, a
// 32-byte label and a NUL.
struct QCmSpotChoice {
  uint32_t count;
  struct Entry {
    uint8_t key[8];
    char label[33];
  } entry[Q_CM_SPOT_CHOICES];
};
static_assert(sizeof(QCmSpotChoice) == Q_CM_SPOT_CHOICE_SIZE, "the spot-choice section");
QCmSpotChoice* q_cm_spot_choice(QCm* cm);

// The collected spot information the indication points at.
const char* q_cm_spot_info_text();

int q_cm_msg_large_spot_news(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_spot_call(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_spot_info(QCm* cm, const uint8_t* body, int length);
int q_cm_msg_large_spot_choice(QCm* cm, const uint8_t* body, int length);
// The chosen key (8 bytes) back to the PBX: 1; 500; 121 when the send failed.
int q_cm_send_spot_choice(QCm* cm, const uint8_t* key);

void q_cm_ind_ca_spot_info(QCm* cm, const char* text);
void q_cm_ind_ca_spot_choice(QCm* cm);

void q_cm_spot_handlers_install();
