// The voice side's gain tables and tone levels (see dsp_gain.h), at their
// values before the PBX's first DSP-value message.
#include "pform/application/dsp/dsp_gain.h"

// Supplies plain writable arrays that are indexed by volume step without a bounds check, so a
// reader must keep the step below the array's length, 8 or 16.
uint16_t hs_tone_level[8] = {2920, 3277, 4125, 5193, 6538, 8231, 10362, 13045};
uint16_t hf_tone_level[16] = {2920, 2920, 2920, 2920, 2920, 2920, 2920, 2920,
                              3093, 3471, 3894, 4370, 4903, 5501, 6538, 7770};

int HandSet_AnalogRx_Gain_T[8] = {-15, -12, -9, -6, -3, -3, -3, -3};
// Takes over where the analog gain stops at -3: the two together give -3, 1, 5 and 9 for steps 4
// to 7.
int HandSet_Aer_rx_d_Gain_T[8] = {0, 0, 0, 0, 0, 4, 8, 12};
int dHandSet_AnalogTx_Gain_T[8] = {45, 48, 51, 54, 57, 60, 63, 66};
int dHandSet_Aer_tx_d_Gain_T[8] = {0, 0, 0, 0, 0, 0, 0, 0};
int aHandSet_AnalogTx_Gain_T[8] = {53, 57, 60, 63, 66, 69, 72, 75};
int aHandSet_Aer_tx_d_Gain_T[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
int Speaker_AnalogTx_Gain_T[8] = {63, 66, 69, 72, 75, 78, 81, 84};
int Speaker_Aer_tx_d_Gain_T[8] = {0, 0, 0, 0, 0, 0, 0, 0};
int Speaker_AnalogRx_Gain_T[16] = {-27, -24, -21, -18, -15, -12, -9, -6, -6, -6, -6, -6, -6, -6, -6, -6};
// Starts at step 8, after the analog gain has levelled off at -6.
int Speaker_Aer_rx_d_Gain_T[16] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 7, 10, 13, 16, 19, 22, 25};
