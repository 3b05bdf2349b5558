// Recording stand-ins for what the platform's MAIN task, key road and
// start-up defaults call in the rest of the telephone, for tests of the
// platform side. reset() registers the stand-ins of the layers above the
// platform (the call manager's protocol type, voice, the network set-up, the
// boot menus) through the doors they use when they start. The platform's
// own services that a test replaces (logging and reboot, the LED and text
// display handlers) are definitions under support/doubles/, which a test
// folder names in its doubles.txt (see tests/CMakeLists.txt).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform_double {

// Back to: protocol type 0, address 127.0.0.2, MAC 00:11:22:33:44:55,
// no upgrade running; every record empty; the stand-ins
// registered.
void reset();

// What the stand-ins answer.
void set_protocol_type(int type);
int protocol_type();
void set_ip_address(uint32_t network_order);
uint32_t ip_address();
void set_mac(const uint8_t* mac);
void mac(uint8_t* out);
void set_upgrade_running(uint32_t word);
uint32_t upgrade_running();

// Every call, as "name(arg, ...)" or "name(arg, "text")", in order.
void record(const std::string& call);
// The arguments of a recorded call as "a, b, c".
std::string args(std::initializer_list<long> values);
std::vector<std::string> calls();
// Only the calls whose text starts with the prefix.
std::vector<std::string> calls_starting(const std::string& prefix);
void clear_calls();

}  // namespace platform_double
