// Networks of a test's making for the telephone's Ethernet: namespaces held
// by a sleeping process each ("board" for the board-side ends of the veth
// pairs, "lan" and "pc" for the peers), veth pairs between them, commands
// and peer programs run inside them, all removed again by their process ids.
// The test program itself runs in a namespace of its own (test_main), which
// is the telephone's.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace net_world {

// A namespace kept alive by a process of its own.
struct Ns {
  pid_t holder = -1;
  std::string name;
  std::string path() const;  // /proc/<holder>/ns/net
};

// Makes a namespace with its loopback up; holder -1 and `err` set on failure.
Ns make_ns(const std::string& name, std::string* err);
void remove_ns(Ns& ns);

// Runs a command inside the namespace and waits (at most `timeout_ms`);
// its exit status, or -1 (output in *out when given).
int run_in(const Ns& ns, const std::vector<std::string>& argv, std::string* out = nullptr, int timeout_ms = 10000);
// Runs a command in the calling program's own namespace.
int run_here(const std::vector<std::string>& argv, std::string* out = nullptr, int timeout_ms = 10000);
// Starts a program inside the namespace with its output in `log`; its pid or -1.
pid_t spawn_in(const Ns& ns, const std::vector<std::string>& argv, const std::string& log);
// Stops a started program by its pid and reaps it.
void stop(pid_t& pid);
bool alive(pid_t pid);
// Waits (real time) until the text appears in the file; false after timeout_ms.
bool wait_for_text(const std::string& file, const std::string& text, int timeout_ms);
std::string read_file(const std::string& file);

// One ICMP echo from the calling program's namespace to the IPv4 address
// `to`: true when its reply came. Waits at most `polls` times 20 ms of real
// time, running `between` (e.g. a step of the simulated clock) after each
// wait that brought nothing.
bool icmp_echo(const char* to, int polls, const std::function<void()>& between = {});

// A veth pair with one end in each namespace, both up.
bool veth(const Ns& a, const std::string& a_name, const Ns& b, const std::string& b_name, std::string* err);

// Whether the host lets this program make namespaces and veth pairs (root,
// TAP devices, the ip command); the reason when not. The caller makes sure
// it runs in a namespace of its own.
bool usable(std::string* why);

// A temporary folder removed with the object.
struct TempDir {
  TempDir();
  ~TempDir();
  std::string path;
};

}  // namespace net_world
