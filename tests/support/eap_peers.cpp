// The configuration files of the 802.1X peers (hostapd, wpa_supplicant) and
// the commands that start them.
#include "support/eap_peers.h"

#include <fstream>

namespace eap_peers {

std::vector<std::string> hostapd_command(const std::string& dir, const std::vector<std::string>& ifnames,
                                         const std::vector<User>& users) {
  {
    // The inner block closes the file, so the users are on disk before the caller can start
    // hostapd.
    std::ofstream u(dir + "/hostapd.users");
    // Gives lines such as "user" MD5 "pass". The quotes are written as they are, so neither value
    // may contain one.
    for (const User& user : users) u << "\"" << user.identity << "\" MD5 \"" << user.password << "\"\n";
  }
  // One process serves all interfaces: each adds its own configuration file to the arguments, so
  // two interfaces give four entries. All of them name the same users file.
  std::vector<std::string> argv = {"hostapd", "-d"};
  for (const std::string& ifname : ifnames) {
    std::string conf = dir + "/hostapd-" + ifname + ".conf";
    std::ofstream(conf) << "interface=" << ifname
                        << "\ndriver=wired\nieee8021x=1\neapol_version=1\neap_server=1\nuse_pae_group_addr=1\n"
                           "logger_stdout=-1\nlogger_stdout_level=0\neap_user_file="
                        << dir << "/hostapd.users\n";
    argv.push_back(conf);
  }
  return argv;
}

// Has to match hostapd's own wording exactly, as callers look for it in the output.
std::string hostapd_ready(const std::string& ifname) { return ifname + ": Setup of interface done"; }

std::string wpa_control_dir(const std::string& dir) { return dir + "/wpa"; }

std::vector<std::string> wpa_supplicant_command(const std::string& dir, const std::string& ifname, const User& user) {
  std::string conf = dir + "/wpa-" + ifname + ".conf";
  // A wired port has nothing to scan for, hence ap_scan=0. eapol_flags=0 drops the demand for
  // dynamic WEP keys, which EAP-MD5 cannot supply.
  std::ofstream(conf) << "ctrl_interface=" << wpa_control_dir(dir)
                      << "\nap_scan=0\nnetwork={\n key_mgmt=IEEE8021X\n eap=MD5\n identity=\"" << user.identity
                      << "\"\n password=\"" << user.password << "\"\n eapol_flags=0\n}\n";
  return {"wpa_supplicant", "-D", "wired", "-i", ifname, "-c", conf, "-d"};
}

}  // namespace eap_peers
