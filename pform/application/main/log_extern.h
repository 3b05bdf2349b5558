// What the logging service and the remote log line call below them that has
// no header of its own yet: the boot menus' address validator. (The
// background reclaim's calls are in pform/application/ffs/doreclaim_task.h.)
#pragma once
#include <cstdint>

#include "pform/application/ffs/doreclaim_task.h"

// Boot-menu settings: 1 for a usable IPv4 address text.
int ip_valid(const char* text);

