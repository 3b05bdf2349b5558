// The ring type and the key-tone set of the Sound & Screen menu: the ring
// type (0..4 basic bells, 5..19 melodies, 20..22 user bells) is kept in the
// call manager's settings record and in the boot-environment key BELL_INDEX.
// Runs in the APP task.
#pragma once

constexpr int Q_APP_RING_TYPES = 23;

// Stores the ring type: ring_color under the lock, BELL_INDEX as its low
// byte in decimal, then the settings record to the PBX.
void bell_type(int type);
