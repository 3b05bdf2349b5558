// The voice side's gain tables, one entry per volume step: analog and
// echo-canceller digital gains of handset and loudspeaker, and the tone
// levels. The channel layer reads them whenever it applies a volume; the
// PBX's DSP-value message rewrites them (each entry one aligned store).
#pragma once
#include <cstdint>

extern int dHandSet_AnalogTx_Gain_T[8];
extern int dHandSet_Aer_tx_d_Gain_T[8];
extern int aHandSet_AnalogTx_Gain_T[8];
extern int aHandSet_Aer_tx_d_Gain_T[8];
extern int HandSet_AnalogRx_Gain_T[8];
extern int HandSet_Aer_rx_d_Gain_T[8];
extern int Speaker_AnalogTx_Gain_T[8];
extern int Speaker_Aer_tx_d_Gain_T[8];
extern int Speaker_AnalogRx_Gain_T[16];
extern int Speaker_Aer_rx_d_Gain_T[16];
extern uint16_t hs_tone_level[8];
extern uint16_t hf_tone_level[16];
