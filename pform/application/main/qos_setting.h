// The voice type-of-service value that the PBX manager sets: kept in the
// boot-environment key TOS_VALUE and in the platform's control block, from
// which the RTP sockets take it.
#pragma once

// Stores `value` (as decimal text in TOS_VALUE and as the control block's
// byte) and prints both. The call manager calls it for the IAP family only.
void q_cm_msg_qos_set(int value);
