// Boot lines of the network interfaces: parsing and writing them, the
// Ethernet device tables, attaching the IP stack to an interface from its
// line, the kept lines, and the MAC address of each unit.
#include "bsp/net/boot_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "bsp/board_net_type.h"
#include "bsp/board_reset.h"
#include "bsp/board_startup.h"
#include "bsp/flash/sys_env.h"
#include "bsp/net/sys_enet.h"
#include "pform/application/prov/appconfig.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_lock.h"
#include "target/boot.h"
#include "vx_io.h"
#include "vx_net.h"

// A null device name ends the table, and the last field is the processed flag that usrNetInit2
// sets.
END_TBL_ENTRY usrSwitchEndDevTbl[] = {
    {3, "esw", "esw:3", 0, 0, 0},
    {0, nullptr, nullptr, 0, 0, 0},
};
END_TBL_ENTRY usrNatEndDevTbl[] = {
    {0, "cpmac", "cpmac:0", 0, 0, 0},
    {1, "cpmac", "cpmac:1", 0, 0, 0},
    {0, nullptr, nullptr, 0, 0, 0},
};
// Slots fill from the front and a null slot is free. The strings are heap blocks of BOOTLINE_BYTES
// owned by this array until the reset hook frees them.
char* p_bootline[BOOTLINE_SLOTS] = {};

namespace {
// Built-in boot lines: on this host the telephone's own address is on
// loopback. No FTP account goes into a boot line.
const char kDefaultMac0[] = "cpmac(0,0)host:file e=127.0.0.2:ffffff00 g=127.0.0.1 h=127.0.0.1 tn=phone";
const char kDefaultMac1[] = "cpmac(1,0)host:file e=192.168.100.1:FFFFFF00";
const char kDefaultSwitch[] = "esw(3,0)host:file e=127.0.0.2:fffffe00 g=127.0.0.1 h=127.0.0.1";

// Built-in MAC addresses: one organisationally unique identifier.
const uint8_t kDefaultMac[5][6] = {
    {0x00, 0x1A, 0x7C, 0x00, 0x00, 0x10}, {0x00, 0x1A, 0x7C, 0x00, 0x00, 0x11},
    {0x00, 0x1A, 0x7C, 0x00, 0x00, 0x12}, {0x00, 0x1A, 0x7C, 0x00, 0x00, 0x13},
    {0x00, 0x1A, 0x7C, 0x00, 0x00, 0x1F},
};

// Guards g_loaded, which is read and changed only with this lock held.
QKernelMutex g_mx;
std::set<std::string> g_loaded;  // "esw3", "cpmac0" ... drivers loaded this start
// The variable exists so that the hook is registered during static initialisation; the comma
// expression just gives it a value.
const bool g_reset_hook = (sim::add_reset_hook([] {
                             std::lock_guard<QKernelMutex> lk(g_mx);
                             g_loaded.clear();
                             for (auto& p : p_bootline) {
                               std::free(p);
                               p = nullptr;
                             }
                             // The processed flags must be cleared together with g_loaded. If they
                             // stayed set, usrNetInit2 would skip the devices after a restart and
                             // sysNetInit would report each interface as not found.
                             for (auto* t : {usrSwitchEndDevTbl, usrNatEndDevTbl})
                               for (; t->device; ++t) t->processed = 0;
                           }),
                           true);

// A value too long for its field is cut to size - 1 characters and still terminated; the caller is
// not told.
void copy_field(char* dst, size_t size, const std::string& v) {
  std::snprintf(dst, size, "%s", v.c_str());
}

// Gives names such as "cpmac0". usrNetInit2 builds its g_loaded entries the same way, and the two
// forms must stay equal for the lookup in sysNetInit to work.
std::string iface_name(const BOOT_PARAMS& p) { return std::string(p.bootDev) + std::to_string(p.unitNum); }

// The own address of an e= field, and its netmask (0 when none).
std::string address_part(const char* ead, uint32_t* mask) {
  const char* colon = std::strchr(ead, ':');
  if (mask) *mask = colon ? (uint32_t)std::strtoul(colon + 1, nullptr, 16) : 0;
  return colon ? std::string(ead, colon) : std::string(ead);
}
}  // namespace

// Parses device(unit,proc)host:file followed by key=value fields separated by spaces. Everything
// is collected in a local structure, so a line that is rejected leaves *out untouched.
bool boot_string_to_struct(const char* text, BOOT_PARAMS* out) {
  if (!text || !out) return false;
  BOOT_PARAMS p{};
  const char* s = text;
  const char* paren = std::strchr(s, '(');
  // The device name must have at least one character and leave room for its terminator; unlike the
  // other fields it is refused rather than cut.
  if (!paren || paren == s || paren - s >= BOOT_FIELD_LEN) return false;
  copy_field(p.bootDev, sizeof p.bootDev, std::string(s, paren));
  char* end = nullptr;
  p.unitNum = (int)std::strtol(paren + 1, &end, 10);
  // strtol leaves end at its start when it finds no digits, so a missing unit number is an error.
  if (end == paren + 1) return false;
  // The processor number is optional: "cpmac(0)" parses with procNum 0.
  if (*end == ',') p.procNum = (int)std::strtol(end + 1, &end, 10);
  if (*end != ')') return false;
  s = end + 1;
  const char* sp = std::strchr(s, ' ');
  std::string hostfile = sp ? std::string(s, sp) : std::string(s);
  size_t colon = hostfile.find(':');
  // Without a colon, find gives npos and substr takes the whole text as the host name; the boot
  // file then stays empty.
  copy_field(p.hostName, sizeof p.hostName, hostfile.substr(0, colon));
  if (colon != std::string::npos) copy_field(p.bootFile, sizeof p.bootFile, hostfile.substr(colon + 1));
  while (sp) {
    while (*sp == ' ') ++sp;
    // Trailing spaces end the line without an error.
    if (!*sp) break;
    const char* next = std::strchr(sp, ' ');
    std::string field = next ? std::string(sp, next) : std::string(sp);
    // After the last field next is null, which ends the loop.
    sp = next;
    size_t eq = field.find('=');
    // The first '=' splits the field, so a value may contain further '=' signs but no space. A
    // field without one rejects the whole line.
    if (eq == std::string::npos) return false;
    std::string k = field.substr(0, eq), v = field.substr(eq + 1);
    // A repeated key overwrites the earlier value, and an unknown key rejects the line. The flags
    // are read with base 0, so the 0x form written by boot_struct_to_string reads back.
    if (k == "e") copy_field(p.ead, sizeof p.ead, v);
    else if (k == "b") copy_field(p.bad, sizeof p.bad, v);
    else if (k == "h") copy_field(p.had, sizeof p.had, v);
    else if (k == "g") copy_field(p.gad, sizeof p.gad, v);
    else if (k == "u") copy_field(p.usr, sizeof p.usr, v);
    else if (k == "pw") copy_field(p.passwd, sizeof p.passwd, v);
    else if (k == "tn") copy_field(p.targetName, sizeof p.targetName, v);
    else if (k == "s") copy_field(p.startupScript, sizeof p.startupScript, v);
    else if (k == "o") copy_field(p.other, sizeof p.other, v);
    else if (k == "f") p.flags = (int)std::strtol(v.c_str(), nullptr, 0);
    else return false;
  }
  *out = p;
  return true;
}

// The inverse of boot_string_to_struct. Null parameters give an empty string, and text longer than
// the buffer loses its tail.
void boot_struct_to_string(const BOOT_PARAMS* p, char* out, int size) {
  if (!out || size <= 0) return;
  if (!p) {
    out[0] = 0;
    return;
  }
  std::string s = std::string(p->bootDev) + "(" + std::to_string(p->unitNum) + "," + std::to_string(p->procNum) +
                  ")" + p->hostName + ":" + p->bootFile;
  // Empty fields are left out, so the line carries only what is set.
  auto add = [&](const char* k, const char* v) {
    if (v && *v) s += std::string(" ") + k + "=" + v;
  };
  add("e", p->ead);
  add("b", p->bad);
  add("h", p->had);
  add("g", p->gad);
  add("u", p->usr);
  add("pw", p->passwd);
  // Zero flags leave this text empty, so add writes no f= field; parsing gives zero again.
  char flags[16] = "";
  if (p->flags) std::snprintf(flags, sizeof flags, "0x%x", (unsigned)p->flags);
  add("f", flags);
  add("tn", p->targetName);
  add("s", p->startupScript);
  add("o", p->other);
  std::snprintf(out, (size_t)size, "%s", s.c_str());
}

// Keeps the line in the first free slot. When the allocation fails the line is dropped without a
// report.
void sys_save_params(const BOOT_PARAMS* params) {
  if (!params) return;
  for (auto& slot : p_bootline) {
    if (slot) continue;
    slot = static_cast<char*>(std::calloc(1, BOOTLINE_BYTES));
    if (!slot) return;
    boot_struct_to_string(params, slot, BOOTLINE_BYTES);
    return;
  }
  // all five slots are taken: the line is not kept
}

namespace {
// Finds the first kept line whose parsed device and unit give this name. Stopping at an empty slot
// is right because slots are filled in order and released only all together.
char** find_line(const char* name) {
  if (!name) return nullptr;
  for (auto& slot : p_bootline) {
    if (!slot) break;
    BOOT_PARAMS p{};
    if (boot_string_to_struct(slot, &p) && iface_name(p) == name) return &slot;
  }
  return nullptr;
}
}  // namespace

// Returns 1 when a kept line was found and parsed, otherwise 0 with the output unchanged.
int TnibootStringToSturct(const char* name, BOOT_PARAMS* out) {
  char** slot = find_line(name);
  if (!slot || !out) return 0;
  return boot_string_to_struct(*slot, out) ? 1 : 0;
}

// Rewrites the slot in place. If params names another device or unit, the line is found under that
// new name from then on.
int TnibootSturctToString(const char* name, const BOOT_PARAMS* params) {
  char** slot = find_line(name);
  if (!slot || !params) return 0;
  boot_struct_to_string(params, *slot, BOOTLINE_BYTES);
  return 1;
}

// Attaches one interface: parse the line, check that its driver was loaded, set the address, keep
// the line. Each failure returns -1 before the line is kept.
int sysNetInit(const char* boot_line) {
  BOOT_PARAMS p{};
  if (!boot_line || !*boot_line || !boot_string_to_struct(boot_line, &p)) return -1;
  std::string name = iface_name(p);
  {
    // The lock covers only the lookup and is released before the address is set.
    std::lock_guard<QKernelMutex> lk(g_mx);
    if (!g_loaded.count(name)) {
      vx::printf("Interface %s%d Not Found. Could not attach to IP stack.\n", p.bootDev, p.unitNum);
      return -1;
    }
  }
  vx::printf("[BOOTMSG] Found %s%d interface. Attaching IP stack to it.\n", p.bootDev, p.unitNum);
  uint32_t mask = 0;
  std::string addr = address_part(p.ead, &mask);
  vx::printf("[BOOTMSG] Setting IP address %s for %s%d interface.\n", addr.c_str(), p.bootDev, p.unitNum);
  const char* mode = sys_getenv("NETWORK_MODE");
  // Only the exact text STATIC sets the address here; with any other mode, or none, the line is
  // just kept.
  bool is_static = mode && !std::strcmp(mode, "STATIC");
  if (is_static) {
    vx::printf("%s%d inet add %s netmask 0x%x\n", p.bootDev, p.unitNum, addr.c_str(), (unsigned)mask);
    vx::printf("bring %s up.\n", name.c_str());
    if (vx::ifAddrSet(name.c_str(), addr.c_str()) != 0) {
      vx::printf("Failed to bring %s up.\n", name.c_str());
      return -1;
    }
  }
  vx::printf("[BOOTMSG] Attached TCP/IP interface to %s unit %d\n", p.bootDev, p.unitNum);
  // (the simulated stack has one route, to loopback: the default route
  // through the gateway is not kept)
  sys_save_params(&p);
  return 0;
}

// First marks the table's drivers as loaded, then attaches the interfaces. The order matters,
// because sysNetInit refuses a name that is not yet in g_loaded.
void usrNetInit2(END_TBL_ENTRY* table) {
  if (!table) return;
  for (int i = 0; table[i].device; ++i) {
    END_TBL_ENTRY& e = table[i];
    // A second call with the same table loads nothing again, but the attach steps below still run.
    if (e.processed) continue;
    std::lock_guard<QKernelMutex> lk(g_mx);
    g_loaded.insert(std::string(e.device) + std::to_string(e.unit));
    e.processed = 1;
  }
  auto attach = [](const char* key, const char* found, const char* null_msg, const char* builtin) {
    // Before the environment is ready the built-in line is used without a message; afterwards a
    // missing variable is reported and the built-in line used.
    const char* line = env_initialized ? sys_getenv(key) : nullptr;
    if (line) vx::printf("%s", found);
    else if (env_initialized) vx::printf("%s", null_msg);
    return sysNetInit(line ? line : builtin);
  };
  if (DRN_TNETV1050_CPMAC0)
    attach("BLINE_MAC0", "[BOOTMSG] CPMAC0 Bootline found\n", "CPMAC0 Bootline is NULL\n", kDefaultMac0);
  if (DRN_TNETV1050_CPMAC1)
    attach("BLINE_MAC1", "[BOOTMSG] CPMAC1 Bootline found\n", "CPMAC1 Bootline is NULL\n", kDefaultMac1);
  // The results for the two CPMAC ports are ignored; a failed switch attach removes BOOTCFG and
  // calls sysToMonitor.
  if (DRN_TNETV1050_ESWITCH &&
      attach("BLINE_ESWITCH", "[BOOTMSG] ESWITCH Bootline found\n", "ESWITCH Bootline NULL\n", kDefaultSwitch) != 0) {
    vx::printf("[BOOTMSG] sysNetInit() Error !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\n\n\n\n\n\n");
    sys_unsetenv("BOOTCFG");
    sysToMonitor();
  }
}

// Builds the address in layers: built-in table, then environment, then, for unit 0, the clone
// address. The result is 0 in every case.
int sysEnetAddrGet(int unit, uint8_t* out) {
  if (!out) return 0;
  // A unit outside 0 to 3 gets the fifth table entry, and no environment variable replaces it.
  int idx = unit >= 0 && unit <= 3 ? unit : 4;
  std::memcpy(out, kDefaultMac[idx], 6);
  if (env_initialized) {
    switch (unit) {
      case 0:
      case 3:
        sysEnetAddrCvt(out, sys_getenv("HWA_0"));
        break;
      case 1:
        // Unit 1 takes the address in HWA_0 plus one in the last byte: 0x10 becomes 0x11, while
        // 0xFF wraps to 0x00 without a carry.
        if (sysEnetAddrCvt(out, sys_getenv("HWA_0")) == 0) out[5] = uint8_t(out[5] + 1);
        break;
      case 2:
        sysEnetAddrCvt(out, sys_getenv("HWA_2"));
        break;
      default:
        break;
    }
  }
  if (unit == 0) {
    uint8_t clone[13] = {0};
    // The clone address counts only when it is exactly 12 characters long, which with the
    // terminator fills the 13-byte buffer. Coming last, it overrides HWA_0.
    if (appCheck_MacClone(clone) && std::strlen(reinterpret_cast<char*>(clone)) == 12) {
      vx::printf("[BOOTMSG] MAC Clone operation.\n");
      sysEnetAddr2Cvt(out, reinterpret_cast<char*>(clone));
    }
  }
  return 0;
}
