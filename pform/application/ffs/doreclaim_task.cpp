// The busy flags: plain words written by many tasks without a lock (a raise
// that lands between the reclaim's look and its clearing is not seen); the
// accesses are atomic so that the host's threads see whole words.
#include "pform/application/ffs/doreclaim_task.h"

int bFlag_busy_by_user = 0;
int bFlag_busy_by_svr = 0;

void set_busy_by_user_flag() { __atomic_store_n(&bFlag_busy_by_user, 1, __ATOMIC_RELAXED); }
void clear_busy_by_user_flag() { __atomic_store_n(&bFlag_busy_by_user, 0, __ATOMIC_RELAXED); }
int get_busy_by_user_flag() { return __atomic_load_n(&bFlag_busy_by_user, __ATOMIC_RELAXED); }
void set_busy_by_svr_flag() { __atomic_store_n(&bFlag_busy_by_svr, 1, __ATOMIC_RELAXED); }
void clear_busy_by_svr_flag() { __atomic_store_n(&bFlag_busy_by_svr, 0, __ATOMIC_RELAXED); }
int get_busy_by_svr_flag() { return __atomic_load_n(&bFlag_busy_by_svr, __ATOMIC_RELAXED); }
