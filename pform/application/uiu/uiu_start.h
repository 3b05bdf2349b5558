// The user-interface unit's start: hands MAIN (below it) the unit's entry
// points that MAIN calls (pform/application/main/uiu_services.h). The
// bring-up calls it once, before MAIN is created and takes events.
#pragma once

void uiu_register_platform();
