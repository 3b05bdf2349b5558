// Recording stand-ins for the services around the logging service and the
// reboot path that are not part of these tests (call manager, GUI toolkit,
// background reclaim, upgrade, validators, voice statistics, board start-up,
// platform control block), with the switches the tests set.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vxworks.h"

namespace doubles {

void reset();

extern std::string phone_time;       // what phone_get_time answers
extern std::string phone_id;         // app_get_phone_id
extern std::atomic<int> reclaim_exists;
extern std::atomic<uint32_t> upgrade_running;
extern std::atomic<uint32_t> jitter, total_packets, lost_packets;
extern std::atomic<uint32_t> boot_mode;

// Calls in the order they came: "flush_lcd", "stop_doreclaim_task",
// "maStop", "sys_reset(1)".
std::vector<std::string> calls();
// The LCD task's flush request as the reboot path reaches it (registered
// with the display driver by the world's set-up).
int flush_lcd();
// The picture the LCD task would have shown at the last flush_lcd (RGB).
std::vector<uint8_t> last_flushed_picture();

// While held, stop_doreclaim_task waits until released (the LOG task then
// sits in the middle of a task-trace record).
void hold_reclaim_stop();
void release_reclaim_stop();
int reclaim_stop_waiters();

}  // namespace doubles
