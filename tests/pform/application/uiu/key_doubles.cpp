// The neighbour services of the platform as recording stand-ins, for the
// tests of this folder.
#include "support/cm_double_symbols.inc"
#include "support/platform_doubles_symbols.inc"
