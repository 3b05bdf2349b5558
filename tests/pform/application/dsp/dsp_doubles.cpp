// The platform's neighbour services as recording stand-ins for the voice DSP tests.
#include "support/platform_doubles_symbols.inc"
#include "support/cm_double_symbols.inc"
