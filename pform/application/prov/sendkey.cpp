// The `s`/`sendkey` shell command: one argument names a key (or a hook
// change), which goes to the call manager through the key-report road as a
// single key-down report, as if it came from the keypad.
#include <atomic>
#include <cstring>

#include "mxp.h"
#include "pform/application/prov/setting_access.h"

namespace {

struct SendKey {
  const char* argument;
  SendKeyReport report;
};

// The argument must match a row exactly, case included, and the first match wins, so each name
// must appear once. Digits carry their own value, while "*" is key 14 and "#" is key 15. The two
// hook rows set the first member, so "hoff" becomes a hook report of 1 instead of key 1.
const SendKey kKeys[] = {
    {"0", {false, 0}},    {"1", {false, 1}},    {"2", {false, 2}},    {"3", {false, 3}},
    {"4", {false, 4}},    {"5", {false, 5}},    {"6", {false, 6}},    {"7", {false, 7}},
    {"8", {false, 8}},    {"9", {false, 9}},    {"*", {false, 14}},   {"#", {false, 15}},
    {"hoff", {true, 1}},  {"hon", {true, 0}},   {"sp", {false, 50}},  {"h", {false, 49}},
    {"tr", {false, 48}},  {"co", {false, 19}},  {"o", {false, 28}},   {"l", {false, 31}},
    {"d", {false, 30}},   {"aom", {false, 18}}, {"vu", {false, 16}},  {"vd", {false, 17}},
    {"wu", {false, 112}}, {"wd", {false, 113}}, {"se", {false, 25}},  {"m", {false, 24}},
    {"e", {false, 27}},   {"c", {false, 26}},   {"r", {false, 32}},   {"u", {false, 29}},
};

const char* const kUsage[] = {
    "\n[ SENDKEY COMMAND ] \n",
    "s(sendkey)       key_value\n",
    "------------------------\n",
    "key               key_value\n",
    "------------------------\n",
    "0~9, #, *             0~9, #, * \n",
    "hookoff               hoff \n",
    "hookon                hon \n",
    "speaker               sp \n",
    "hold                  h\n",
    "transfer              tr \n",
    "conference            co \n",
    "aom(redial)           aom \n",
    "vol up                vu \n",
    "vol down              vd \n",
    "wheel up              wu \n",
    "wheel down          wd \n",
    "send                  se \n",
    "menu                  m \n",
    "end                   e \n",
    "cancel                c \n",
    "ok                    o \n",
    "right                 r \n",
    "left                  l \n",
    "up                    u \n",
    "down                  d \n",
    "------------------------\n\n",
};

bool g_registered = false;

// Null means that no receiver is registered for this kind of report; sendkey_cmd then counts the
// report in g_dropped.
std::atomic<sendkey_key_report> g_key_report{nullptr};
std::atomic<sendkey_hook_report> g_hook_report{nullptr};
std::atomic<uint32_t> g_dropped{0};

}  // namespace

void sendkey_register_reports(sendkey_key_report key_down, sendkey_hook_report hook) {
  g_key_report.store(key_down);
  g_hook_report.store(hook);
}

uint32_t sendkey_dropped_reports() { return g_dropped.load(); }

// report may be null when the caller only wants to know whether the name exists; on a false answer
// it is left untouched.
bool sendkey_lookup(const char* argument, SendKeyReport* report) {
  if (!argument) return false;
  for (const SendKey& k : kKeys) {
    if (std::strcmp(k.argument, argument) == 0) {
      if (report) *report = k.report;
      return true;
    }
  }
  return false;
}

int sendkey_cmd(int argc, char** argv) {
  if (argc < 2 || !argv || !argv[1]) {
    for (const char* line : kUsage) XdbgPutS(line);
    return 0;
  }
  SendKeyReport r;
  if (!sendkey_lookup(argv[1], &r)) {
    XdbgPutS("\n[ SENDKEY COMMAND ] \n");
    XdbgPutS("sk(sendkey)            key_value\n");
    return 0;
  }
  // Each pointer is loaded once, so the one tested for null is the one called even if a
  // registration comes in between.
  sendkey_key_report key_down = g_key_report.load();
  sendkey_hook_report hook = g_hook_report.load();
  // A missing receiver of one kind does not divert its reports to the other: with only key_down
  // registered, "hon" is dropped and "5" still arrives as 5.
  if (r.hook && hook) hook(r.value);
  else if (!r.hook && key_down) key_down(r.value);
  else ++g_dropped;
  return 0;
}

// The flag is set before the two registrations and later calls leave at once, so each name is
// added a single time. Both names share one handler.
int send_key_cmd_init() {
  if (g_registered) return 1;
  g_registered = true;
  gg_add_cmd("s", sendkey_cmd, "Sendkey command");
  gg_add_cmd("sendkey", sendkey_cmd, "Sendkey command");
  return 1;
}
