// Stand-ins of the neighbours of the code under test.
#include "support/gui_doubles_symbols.inc"
