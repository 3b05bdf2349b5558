// The 802.1X peers from Debian that tests and benchmarks start in their
// namespaces: hostapd as the authenticator (wired driver, its own EAP server
// with EAP-MD5 users) and wpa_supplicant as a PC's supplicant (wired driver,
// EAP-MD5), their configuration written into a folder of the caller's.
#pragma once
#include <string>
#include <vector>

namespace eap_peers {

struct User {
  std::string identity;
  std::string password;
};

// Writes a configuration for each interface and the users' file into `dir`;
// the command that starts one hostapd serving all those interfaces. Its
// frames go to the PAE group address.
std::vector<std::string> hostapd_command(const std::string& dir, const std::vector<std::string>& ifnames,
                                         const std::vector<User>& users);
// hostapd's log line once the interface is served.
std::string hostapd_ready(const std::string& ifname);

// Writes wpa_supplicant's configuration for the user into `dir`; the command
// that starts it on the interface, with its control interface in
// wpa_control_dir(dir).
std::vector<std::string> wpa_supplicant_command(const std::string& dir, const std::string& ifname, const User& user);
std::string wpa_control_dir(const std::string& dir);
// wpa_supplicant's log line once it runs.
constexpr const char kWpaReady[] = "Successfully initialized wpa_supplicant";

}  // namespace eap_peers
