// Many idle telephones on one host: N telephone programs of this build, each
// on a loopback address of its own with its own user id and password,
// register with one PBX simulator serving their address range, and then
// stay idle (nothing but their link tests). Once all have registered (or a
// minute has passed), the run measures a window of real time:
//  - cpu_pct: the CPU of one telephone program (its tasks and the window
//    link), in percent of one core, the mean over the telephones;
//  - cpu_pct_disp: the same with its private display server (the Xvfb the
//    graphical task draws on, and its watcher);
//  - rss_mb, rss_mb_disp: resident memory per telephone, without and with
//    its display server; pss_mb, pss_mb_disp: the same as proportional
//    shares (a page the telephones, or their servers, share is counted
//    once over them all);
//  - registered: the share of telephones that registered and, through the
//    window, sent a link test every period and had each answered (no new
//    start of the registration);
//  - wakes_per_s: the times a telephone's threads were switched to, per
//    second (a figure that a loaded host does not change as it does the CPU);
//  - with_display: the share of telephones whose display server was found
//    (the graphical task runs from the first registration on; without a
//    server the _disp figures are the telephone's alone);
//  - baseline_cpu_pct: an idle process blocked in poll(), measured in the
//    same window the same way;
//  - floor_cpu_pct: a process that only sleeps to the instants an idle
//    telephone wakes at (the board's 3 ms and 10 ms interrupts on one
//    thread, the DSP message task's 10 ms poll on another) and does
//    nothing: what those wake-ups alone cost on this host.
// The time of BM_IdlePhones/N is the CPU seconds per telephone per second.
// The window is short on purpose (a shared host): PHONES_WINDOW_S sets it
// (10 to 60 s, 20 by default); PHONES_KEEP=1 keeps the telephones' folders
// (consoles, the PBX log) under /tmp.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_sleeper.h"

namespace {

const std::string kBin = PHONE_BINARY_DIR;
const char* const kPbx = "127.54.0.1";
constexpr int kLinkTestPeriod = 5;  // seconds: the simulator's default

std::string phone_address(int i) {
  return "127.54." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
}

int window_seconds() {
  const char* w = std::getenv("PHONES_WINDOW_S");
  int s = w ? std::atoi(w) : 20;
  return s < 10 ? 10 : s > 60 ? 60 : s;
}

// fork and exec with stdin, stdout and stderr given (-1: /dev/null).
pid_t spawn(const std::vector<std::string>& args, int in, int out) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(in >= 0 ? in : null, 0);
    ::dup2(out >= 0 ? out : null, 1);
    ::dup2(out >= 0 ? out : null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

bool succeeded(pid_t pid) {
  int st = 0;
  return pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

bool run(const std::vector<std::string>& args) { return succeeded(spawn(args, -1, -1)); }

// Runs the commands, a few at a time; whether all succeeded.
bool run_all(const std::vector<std::vector<std::string>>& commands) {
  bool ok = true;
  for (size_t i = 0; i < commands.size(); i += 8) {
    std::vector<pid_t> batch;
    for (size_t j = i; j < commands.size() && j < i + 8; ++j) batch.push_back(spawn(commands[j], -1, -1));
    for (pid_t p : batch) ok = succeeded(p) && ok;
  }
  return ok;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int st;
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, &st, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &st, 0);
}

// /proc figures of one process: CPU ticks (user + system), its parent, RSS and PSS in kB.
struct Proc {
  long long ticks = 0;
  int ppid = 0;
  long rss_kb = 0, pss_kb = 0;
};

bool read_proc(int pid, Proc* p) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(st, line)) return false;
  size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(line.substr(close + 2));
  std::vector<std::string> f;
  for (std::string w; rest >> w;) f.push_back(w);
  if (f.size() < 13) return false;
  p->ppid = std::atoi(f[1].c_str());
  p->ticks = std::atoll(f[11].c_str()) + std::atoll(f[12].c_str());  // utime, stime
  std::ifstream sm("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string l; std::getline(sm, l);) {
    if (l.rfind("Rss:", 0) == 0) p->rss_kb = std::atol(l.c_str() + 4);
    if (l.rfind("Pss:", 0) == 0) p->pss_kb = std::atol(l.c_str() + 4);
  }
  return true;
}

// The context switches of all the threads of a process so far.
long long switches(int pid) {
  long long n = 0;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream st(dir + "/" + e->d_name + "/status");
      for (std::string l; std::getline(st, l);)
        if (l.find("voluntary_ctxt_switches:") != std::string::npos) n += std::atoll(l.c_str() + l.find(':') + 1);
    }
    ::closedir(d);
  }
  return n;
}

// The processes below `root` (its display server's watcher and server).
std::vector<int> descendants(int root) {
  std::map<int, int> parent;
  if (DIR* d = ::opendir("/proc")) {
    while (dirent* e = ::readdir(d)) {
      int pid = std::atoi(e->d_name);
      Proc p;
      if (pid > 0 && read_proc(pid, &p)) parent[pid] = p.ppid;
    }
    ::closedir(d);
  }
  std::vector<int> out;
  std::set<int> mine = {root};
  for (bool grew = true; grew;) {
    grew = false;
    for (auto& [pid, pp] : parent)
      if (mine.count(pp) && !mine.count(pid)) {
        mine.insert(pid);
        out.push_back(pid);
        grew = true;
      }
  }
  return out;
}

// What the PBX log says of each telephone's address: whether it registered
// (up to line `to`), and its link tests and starts of the registration in
// the lines [from, to) (the window).
struct Heard {
  int link_tests = 0, starts = 0;
  bool registered = false;
};

std::map<std::string, Heard> read_pbx_log(const std::string& path, size_t from = 0, size_t to = SIZE_MAX) {
  std::map<std::string, Heard> h;
  std::ifstream in(path);
  size_t n = 0;
  for (std::string l; n < to && std::getline(in, l); ++n) {
    // "recv PORT FROM_IP:FROM_PORT ...": link tests come to both ports
    if (l.rfind("recv ", 0) != 0 || l.size() < 10) continue;
    size_t ip = l.find(' ', 5) + 1;
    Heard& x = h[l.substr(ip, l.find(':', ip) - ip)];
    bool window = n >= from;
    if (l.find("name=WIDE_LINK_TEST") != std::string::npos) x.link_tests += window;
    else if (l.find("name=WIDE_PHONE_START") != std::string::npos) x.starts += window;
    else if (l.find("name=WIDE_INITIAL_END") != std::string::npos) x.registered = true;
  }
  return h;
}

size_t count_lines(const std::string& path) {
  std::ifstream in(path);
  size_t n = 0;
  for (std::string l; std::getline(in, l);) ++n;
  return n;
}

struct Station {
  std::string addr, dir;
  int console = -1;  // the write end of its console (held open: the console's end stops it)
  pid_t pid = -1;
};

void BM_IdlePhones(benchmark::State& state) {
  const int n = (int)state.range(0);
  char tmpl[] = "/tmp/bench-phones-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string root = tmpl;
  // each telephone has a flash image of 16 MB of its own
  struct statvfs fs {};
  const unsigned long long need = (unsigned long long)(n + 1) * 17 * 1024 * 1024;
  if (::statvfs(root.c_str(), &fs) == 0 && (unsigned long long)fs.f_bavail * fs.f_frsize < need) {
    ::rmdir(root.c_str());
    state.SkipWithError(("/tmp has less free space than the " + std::to_string(need >> 20) +
                         " MB the telephones' flash images need")
                            .c_str());
    return;
  }
  struct Remove {  // the folder goes with the run, however it ends
    std::string path;
    ~Remove() {
      if (!std::getenv("PHONES_KEEP")) run({"/bin/rm", "-rf", path});
    }
  } remove{root};
  const std::string flashtool = kBin + "/tools/flashtool/flashtool";
  // one provisioned image, copied and given each telephone's address and account
  const std::string image = root + "/image.bin";
  if (!run({flashtool, "create", image}) || !run({flashtool, "provision", image, "--loopback", "--pbx", kPbx}) ||
      !run({flashtool, "dspimage", image})) {
    state.SkipWithError("flashtool could not make the image");
    return;
  }
  std::vector<Station> st((size_t)n);
  std::string accounts;
  std::vector<std::vector<std::string>> copies, provisions;
  for (int i = 0; i < n; ++i) {
    Station& s = st[(size_t)i];
    s.addr = phone_address(i);
    s.dir = root + "/p" + std::to_string(i);
    ::mkdir(s.dir.c_str(), 0700);
    std::string id = std::to_string(3000 + i), pass = "pw" + std::to_string(i);
    accounts += s.addr + " " + id + " " + pass + "\n";
    copies.push_back({"/bin/cp", image, s.dir + "/flash.bin"});
    provisions.push_back(
        {flashtool, "provision", s.dir + "/flash.bin", "--phone", s.addr, "PHONE_ID=" + id, "PHONE_PASS=" + pass});
  }
  if (!run_all(copies) || !run_all(provisions)) {
    state.SkipWithError("flashtool could not provision a telephone");
    return;
  }
  std::ofstream(root + "/accounts") << accounts;
  const std::string log = root + "/pbx.log";
  pid_t pbx = spawn({kBin + "/peers/peer_pbx_sim", "--addr", kPbx, "--phones",
                     phone_address(0) + "-" + phone_address(n - 1), "--accounts", root + "/accounts", "--log", log},
                    -1, -1);
  // the idle baseline: a process blocked in poll() for good
  pid_t idle = ::fork();
  if (idle == 0) {
    for (;;) ::poll(nullptr, 0, -1);
  }
  // the floor: the idle telephone's wake-ups with nothing done
  pid_t floor_pid = ::fork();
  if (floor_pid == 0) {
    std::thread poll_task([] { sleep_through({{10000000, 10000000}}); });
    sleep_through({{3000000, 3000000}, {10000000, 1000000}});  // the two timers started apart
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto since = [begin = std::chrono::steady_clock::now()] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  for (Station& s : st) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) continue;
    int out = ::open((s.dir + "/console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    s.pid = spawn({kBin + "/phone", "--state", s.dir}, p[0], out);
    ::close(p[0]);
    ::close(out);
    s.console = p[1];
    // a little apart: display servers that start at the same moment race for a number
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // until all have registered, at most a minute
  for (int i = 0; i < 600; ++i) {
    auto h = read_pbx_log(log);
    int done = 0;
    for (Station& s : st) done += h[s.addr].registered;
    if (done == n) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // a period to settle after the start, then the window
  std::this_thread::sleep_for(std::chrono::seconds(kLinkTestPeriod));
  const int window = window_seconds();
  // each telephone's display server (its watcher and its Xvfb)
  std::map<int, std::vector<int>> display;
  for (Station& s : st) display[s.pid] = descendants(s.pid);
  auto sample = [&](std::map<int, Proc>* out) {
    for (Station& s : st) {
      read_proc(s.pid, &(*out)[s.pid]);
      for (int d : display[s.pid]) read_proc(d, &(*out)[d]);
    }
    read_proc(idle, &(*out)[idle]);
    read_proc(floor_pid, &(*out)[floor_pid]);
  };
  std::map<int, Proc> before, after;
  std::map<int, long long> switched;
  for (auto _ : state) {
    for (Station& s : st) switched[s.pid] = switches(s.pid);
    sample(&before);
    size_t first = count_lines(log);
    double w0 = since();
    std::this_thread::sleep_for(std::chrono::seconds(window));
    sample(&after);
    double w1 = since();
    for (Station& s : st) switched[s.pid] = switches(s.pid) - switched[s.pid];
    size_t last = count_lines(log);
    const double tck = (double)::sysconf(_SC_CLK_TCK), secs = w1 - w0;
    auto cpu = [&](int pid) { return (double)(after[pid].ticks - before[pid].ticks) / tck / secs; };
    double phone_cpu = 0, disp_cpu = 0, rss = 0, rss_disp = 0, pss = 0, pss_disp = 0, wakes = 0;
    int with_display = 0;
    for (Station& s : st) {
      with_display += !display[s.pid].empty();
      phone_cpu += cpu(s.pid);
      wakes += (double)switched[s.pid] / secs;
      rss += (double)after[s.pid].rss_kb;
      pss += (double)after[s.pid].pss_kb;
      for (int d : display[s.pid]) {
        disp_cpu += cpu(d);
        rss_disp += (double)after[d].rss_kb;
        pss_disp += (double)after[d].pss_kb;
      }
    }
    // registered: no new start in the window, and a link test at least every
    // period through it (the simulator answers each at once)
    auto h = read_pbx_log(log, first, last);
    int ok = 0;
    for (Station& s : st) {
      const Heard& x = h[s.addr];
      ok += x.registered && x.starts == 0 && x.link_tests >= window / kLinkTestPeriod - 1;
    }
    state.SetIterationTime(phone_cpu / n);
    state.counters["cpu_pct"] = 100.0 * phone_cpu / n;
    state.counters["cpu_pct_disp"] = 100.0 * (phone_cpu + disp_cpu) / n;
    state.counters["rss_mb"] = rss / n / 1024.0;
    state.counters["rss_mb_disp"] = (rss + rss_disp) / n / 1024.0;
    state.counters["pss_mb"] = pss / n / 1024.0;
    state.counters["pss_mb_disp"] = (pss + pss_disp) / n / 1024.0;
    state.counters["registered"] = (double)ok / n;
    state.counters["with_display"] = (double)with_display / n;
    state.counters["wakes_per_s"] = wakes / n;
    state.counters["baseline_cpu_pct"] = 100.0 * cpu(idle);
    state.counters["floor_cpu_pct"] = 100.0 * cpu(floor_pid);
    state.counters["window_s"] = secs;
  }
  for (Station& s : st) {
    if (s.console >= 0) ::close(s.console);  // the console's end stops the telephone
  }
  for (Station& s : st) stop(s.pid);
  stop(idle);
  stop(floor_pid);
  stop(pbx);
}
BENCHMARK(BM_IdlePhones)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
