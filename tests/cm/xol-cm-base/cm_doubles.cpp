// The reset flag of the software reboot, as the call manager's tests set it;
// with it the reboot itself stays the recording stand-in of log_service.
#include <atomic>
#include <cstdint>

#include "pform/application/main/reboot.h"

std::atomic<uint32_t> g_test_reset_flag{0};
uint32_t get_app_hw_reset_flag() { return g_test_reset_flag.load(); }
