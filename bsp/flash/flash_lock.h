// The flash lock tl_smid: a recursive mutual-exclusion semaphore taken by
// every flash write, boot-environment access, flash-file-system operation and
// configuration-record load and store, for the whole of a composite
// operation. The board start-up creates it (flash_lock_create); before that
// the lock operations fail harmlessly and the start-up steps run unlocked.
#pragma once
#include "vxworks.h"

extern SEM_ID tl_smid;

// Creates tl_smid (a second attempt when the first fails); the handle, or
// null when both attempts failed. A second call keeps the existing lock.
SEM_ID flash_lock_create();

// Holds tl_smid for the life of the object (nests for the holder).
class FlashLock {
 public:
  FlashLock() : taken_(tl_smid && semTake(tl_smid, WAIT_FOREVER) == OK) {}
  ~FlashLock() {
    if (taken_) semGive(tl_smid);
  }
  FlashLock(const FlashLock&) = delete;
  FlashLock& operator=(const FlashLock&) = delete;

 private:
  bool taken_;
};

// Holds the task scheduler locked for the life of the object.
class SchedulerLock {
 public:
  SchedulerLock() { taskLock(); }
  ~SchedulerLock() { taskUnlock(); }
  SchedulerLock(const SchedulerLock&) = delete;
  SchedulerLock& operator=(const SchedulerLock&) = delete;
};
