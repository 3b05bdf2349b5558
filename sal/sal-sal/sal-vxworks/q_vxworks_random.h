// Random numbers for the firmware without the C library's one generator,
// whose seed every task shares (a seed one module sets would decide what the
// next module draws): q_vxworks_rand draws from the target's random source,
// for values that must differ between telephones and between runs (DHCP
// transaction ids, the shell's test patterns). A draw that must follow from a
// seed (the registration back-off from the MAC address) takes a generator of
// its own for that one use (std::minstd_rand seeded there).
#pragma once

// A number from 0 to 2^31 - 1, the range of the C library's rand. Should the
// random source fail, the number comes from a mix of the tick counter and a
// count of draws, so that consecutive draws still differ.
int q_vxworks_rand();
