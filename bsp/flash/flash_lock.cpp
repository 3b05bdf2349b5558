// The flash lock and its creation at board start-up.
#include "bsp/flash/flash_lock.h"

#include "target/boot.h"

SEM_ID tl_smid = nullptr;

namespace {
// A board reset loses RAM: the start-up makes the lock anew.
const bool g_reset_hook = (sim::add_reset_hook([] { tl_smid = nullptr; }), true);
}  // namespace

SEM_ID flash_lock_create() {
  (void)g_reset_hook;
  if (tl_smid) return tl_smid;
  tl_smid = semMCreate(0);
  if (!tl_smid) tl_smid = semMCreate(0);
  return tl_smid;
}
