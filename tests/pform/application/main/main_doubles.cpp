// The neighbour services of the platform as recording stand-ins, for the
// tests of this folder.
#include "support/platform_doubles_symbols.inc"
