// flashtool: the host's tool for the telephone's flash image (the file the
// simulated target maps as its 16 MB NOR flash). It creates an erased image,
// provisions boot-environment keys into it, lists the flash sections and
// dumps the boot environment, the flash file system and the configuration
// record, exports the /configs volume as a FAT image and imports files into
// it, all through the firmware's own code, so that the image is exactly what
// the telephone itself would write and read.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/board_startup.h"
#include "bsp/flash/flash_lock.h"
#include "bsp/flash/fmm.h"
#include "bsp/flash/fwb.h"
#include "bsp/flash/section_backup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/ffs/ffs.h"
#include "pform/application/ffs/ffs_volume.h"
#include "pform/application/ffs/ftl.h"
#include "pform/application/prov/appconfig.h"
#include "pform/application/prov/upgrade_image.h"
#include "sim/dsp_image.h"
#include "sim/flash.h"
#include "sim/sim.h"
#include "sim/volume.h"
#include "vx_fs.h"
#include "vxworks.h"

namespace {

void usage() {
  std::printf(
      "usage: flashtool [--block 128|256] COMMAND IMAGE [ARGS]\n"
      "  create IMAGE                 a new erased 16 MB image\n"
      "  provision IMAGE [--loopback] [--phone ADDRESS] [--pbx ADDRESS] [--upgrade-key FILE]\n"
      "                [KEY=VALUE ...]\n"
      "                               writes boot-environment keys; --loopback sets the\n"
      "                               telephone at 127.0.0.2 and its PBX at 127.0.0.1;\n"
      "                               --phone and --pbx move them: every key that carries\n"
      "                               the address (the boot lines, IPA; SYSTEM_IP, the\n"
      "                               gateway, DNS1 and IPA_SVR) is written with it;\n"
      "                               --upgrade-key sets the key that upgrade images must be\n"
      "                               signed with (the public key file of `upgimg`, e.g.\n"
      "                               state/upgrade-signing.pub)\n"
      "  unset IMAGE KEY ...          removes boot-environment keys\n"
      "  sections IMAGE               the flash sections\n"
      "  env IMAGE                    the boot environment\n"
      "  ls IMAGE                     the entries of the flash file system\n"
      "  record IMAGE                 the configuration record\n"
      "  dspimage IMAGE [--words N] [--seed S] [--codecs 0xBITS]\n"
      "                               writes the simulated DSP's program (three sections of\n"
      "                               N words, 2048 by default) into the section DSP and\n"
      "                               sets DSP_SIZE\n"
      "  ftl IMAGE                    the translation layer's status and open-time repairs\n"
      "  volume-export IMAGE OUT      the /configs volume's sectors into the file OUT, a FAT16\n"
      "                               image for fsck.fat and mtools (mcopy -i OUT ::/name .)\n"
      "  volume-import IMAGE FILE[=/configs/PATH] ...\n"
      "                               copies host files into /configs (by default under their\n"
      "                               own name), making folders as needed; a flash without a\n"
      "                               volume gets one, as at the telephone's first start\n");
}

// The storage steps every command runs first, as the telephone's start runs
// them before anything reads a section: the section table, the /configs
// volume on the translation layer (it holds the backups of the two
// sections' compactions), and the end of a compaction that a power cut
// interrupted in the boot environment or the flash file system. An image
// without a translation layer gets one only with `make_volume` (the
// telephone's first start makes it); without it there is no backup either.
// The mount's console text goes to `text`, shown only when the mount fails;
// false then.
bool start(bool make_volume = false, std::string* text = nullptr) {
  board_storage_startup(0);
  flash_lock_create();
  int r;
  std::string said;
  {
    sim::console_set_echo(false);
    sim::ConsoleCapture cap;
    r = make_volume ? 0 : ftl_open(0);
    bool layer = r == 0;
    if (layer) r = init_ffs0();
    said = cap.text();
    sim::console_set_echo(true);
    if (!layer) r = 0;   // no layer: nothing mounted, nothing to finish
  }
  if (text) *text = said;
  if (r != 0) {
    std::fputs(said.c_str(), stdout);
    std::fprintf(stderr, "flashtool: /configs cannot be mounted\n");
    return false;
  }
  EnvFinishCompaction();
  ffs_FinishCompaction();
  return true;
}

// Whether the section FFS holds a flash file system (a listing formats none).
bool ffs_present() {
  uint32_t base = 0, size = 0;
  if (FMMGetSectionInfo("FFS", &base, &size) != 0) return false;
  const uint8_t* p = sim::flash_base() + (base - 0xB0000000u);
  return p[0] == 'F' && p[1] == 'F' && p[2] == 'S';
}

// The loopback set-up for a telephone run on this host: nothing points at
// the factory defaults' private addresses.
const char* const kLoopback[][2] = {
    {"NETWORK_MODE", "STATIC"},   {"NET_NAT_MODE", "FALSE"},   {"IPA", "127.0.0.2"},
    {"SUBNET_MASK", "255.0.0.0"}, {"IPA_GATEWAY", "127.0.0.1"}, {"DNS1", "127.0.0.1"},
    {"DNS2", "0.0.0.0"},          {"SYSTEM_IP", "127.0.0.1"},   {"IPA_SVR", "127.0.0.1"},
    {"BLINE_MAC0", "cpmac(0,0)host:file e=127.0.0.2:ff000000 g=127.0.0.1"},
    {"BLINE_ESWITCH", "esw(3,0)host:file e=127.0.0.2:ff000000 g=127.0.0.1"},
};

// The upgrade public key in a file (64 hex digits, blanks around them
// allowed), or empty when the file holds no such key.
std::string read_public_key(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) return "";
  char buf[160] = {0};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  std::string key;
  for (size_t i = 0; i < n; ++i) {
    char c = buf[i];
    if (std::isxdigit((unsigned char)c)) key += (char)std::tolower((unsigned char)c);
    else if (!std::isspace((unsigned char)c)) return "";
  }
  return key.size() == 2 * UPGRADE_PUBLIC_KEY_LEN ? key : "";
}

bool ipv4(const std::string& text) {
  in_addr a;
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// The boot line of a port with the telephone's address and its gateway.
std::string boot_line(const char* device, const std::string& phone, const std::string& gateway) {
  return std::string(device) + "host:file e=" + phone + ":ff000000 g=" + gateway;
}

int provision(int argc, char** argv, int first) {
  // the addresses first: a bad one writes nothing
  std::string phone, pbx;
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a != "--phone" && a != "--pbx") continue;
    std::string v = i + 1 < argc ? argv[i + 1] : "";
    if (!ipv4(v)) {
      std::fprintf(stderr, "flashtool: %s needs an IPv4 address (a.b.c.d), not '%s'\n", a.c_str(), v.c_str());
      return 1;
    }
    (a == "--phone" ? phone : pbx) = v;
    ++i;
  }
  if (!start()) return 1;
  if (EnvInit() == 0) std::printf("flashtool: the boot environment had no header; it has one now\n");
  int failures = 0;
  auto set = [&](const std::string& k, const std::string& v) {
    int r = sys_setenv(k.c_str(), v.c_str());
    if (r != 0) {
      std::fprintf(stderr, "flashtool: %s not stored (%d)\n", k.c_str(), r);
      ++failures;
    }
  };
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--loopback") {
      for (auto& kv : kLoopback) set(kv[0], kv[1]);
      continue;
    }
    if (a == "--phone" || a == "--pbx") {
      ++i;  // taken above
      continue;
    }
    if (a == "--upgrade-key") {
      std::string key = i + 1 < argc ? read_public_key(argv[++i]) : "";
      if (key.empty()) {
        std::fprintf(stderr, "flashtool: --upgrade-key needs a file holding 64 hex digits\n");
        ++failures;
      } else {
        set(UPGRADE_KEY_SETTING, key);
      }
      continue;
    }
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::fprintf(stderr, "flashtool: '%s' is not KEY=VALUE\n", a.c_str());
      ++failures;
      continue;
    }
    set(a.substr(0, eq), a.substr(eq + 1));
  }
  if (!phone.empty() || !pbx.empty()) {
    // what is not given stays as stored (or the loopback's)
    auto stored = [](const char* key, const char* fallback) {
      const char* v = sys_getenv(key);
      return std::string(v && *v ? v : fallback);
    };
    std::string p = phone.empty() ? stored("IPA", "127.0.0.2") : phone;
    std::string g = pbx.empty() ? stored("IPA_GATEWAY", "127.0.0.1") : pbx;
    if (!phone.empty()) set("IPA", phone);
    if (!pbx.empty())
      for (const char* k : {"SYSTEM_IP", "IPA_GATEWAY", "DNS1", "IPA_SVR"}) set(k, pbx);
    set("BLINE_MAC0", boot_line("cpmac(0,0)", p, g));
    set("BLINE_ESWITCH", boot_line("esw(3,0)", p, g));
  }
  return failures ? 1 : 0;
}

// Writes a DSP image into the flash section "DSP" and records its size.
int write_dsp_image(int argc, char** argv, int first) {
  uint32_t words = 2048, seed = 1;
  long codecs = -1;
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--words" && more) words = (uint32_t)std::strtoul(argv[++i], nullptr, 0);
    else if (a == "--seed" && more) seed = (uint32_t)std::strtoul(argv[++i], nullptr, 0);
    else if (a == "--codecs" && more) codecs = std::strtol(argv[++i], nullptr, 0);
    else {
      std::fprintf(stderr, "flashtool: dspimage: unknown argument '%s'\n", a.c_str());
      return 2;
    }
  }
  if (words == 0 || words > 0x2000) {
    std::fprintf(stderr, "flashtool: dspimage: --words must be 1 to 8192\n");
    return 2;
  }
  if (!start()) return 1;
  if (EnvInit() == 0) std::printf("flashtool: the boot environment was formatted\n");
  sim::DspImageSpec spec = sim::dsp_image_default(words, seed);
  if (codecs >= 0) spec.ipage[0] = (uint16_t)codecs;
  std::vector<uint8_t> img = sim::dsp_image_build(spec);
  uint32_t base = 0, size = 0;
  if (FMMGetSectionInfo("DSP", &base, &size) != 0 || img.size() > size) {
    std::fprintf(stderr, "flashtool: the image (%zu bytes) does not fit the section DSP\n", img.size());
    return 1;
  }
  if (FWBErase(base, size, 0) != 1 || !FWBProgramChecked(base, img.data(), img.size())) {
    std::fprintf(stderr, "flashtool: writing the section DSP failed\n");
    return 1;
  }
  if (sys_setenv("DSP_SIZE", std::to_string(img.size()).c_str()) != 0) {
    std::fprintf(stderr, "flashtool: DSP_SIZE not stored\n");
    return 1;
  }
  std::printf("flashtool: DSP image of %zu bytes at 0x%08x, DSP_SIZE=%zu\n", img.size(), base, img.size());
  return 0;
}

int dump_record() {
  if (!start()) return 1;
  if (!ffs_present()) {
    std::printf("no flash file system in the section FFS\n");
    return 1;
  }
  ffs_init();
  const char* path = sys_getenv("gwconfig");
  if (!path) path = "/etc/gwconf";
  FFS_FILE* h = ffs_fopen(path, "rb");
  if (!h) {
    std::printf("no configuration record at %s\n", path);
    return 1;
  }
  std::vector<uint8_t> bytes(GW_CONFIG_RECORD_SIZE, 0);
  size_t n = ffs_fread2(bytes.data(), 1, bytes.size(), h);
  ffs_fclose(h);
  static gw_config_record r;
  gw_config_decode(bytes.data(), r);
  std::printf("path        %s (%zu bytes)\n", path, n);
  std::printf("magic       0x%04x%s\n", r.magic, r.magic == GW_CONFIG_MAGIC ? "" : " (not valid)");
  std::printf("spylevel    %u\ncodec       %u\nptime       %u\n", r.spylevel, r.codec_type, r.ptime);
  std::printf("vad %u  cng %u  ec %u  agc %u  nlp %u\n", r.vad, r.cng, r.ec, r.agc, r.nlp);
  std::printf("volumes     hs tx %u rx %u, hf tx %u rx %u\n", r.hs_txvol, r.hs_rxvol, r.hf_txvol, r.hf_rxvol);
  // the web passwords are secrets: shown masked, as the shell shows them
  std::printf("web admin   %.19s / %s\n", r.web_admin_id, r.web_admin_pw[0] ? "********" : "");
  std::printf("web user    %.19s / %s\n", r.web_user_id, r.web_user_pw[0] ? "********" : "");
  for (int i = 0; i < GW_PORT_MAPS; ++i) {
    if (r.tcp_map_addr[i][0]) std::printf("tcp map %2d  %.15s:%.5s\n", i, r.tcp_map_addr[i], r.tcp_map_port[i]);
    if (r.udp_map_addr[i][0]) std::printf("udp map %2d  %.15s:%.5s\n", i, r.udp_map_addr[i], r.udp_map_port[i]);
  }
  for (int i = 0; i < GW_DHCP_RESERVATIONS; ++i)
    if (r.dhcp[i].in_use) std::printf("dhcp %3d    %.15s %.12s\n", i, r.dhcp[i].ip, r.dhcp[i].mac);
  std::printf("ipv6 %u  ipsec %u\n", r.ipv6, r.ipsec);
  return 0;
}

// The translation layer opened as the start-up opens it; its console text
// is shown only when it fails. Then the rest of the commands' first steps.
bool open_layer() {
  board_storage_startup(0);
  int r;
  std::string text;
  {
    sim::console_set_echo(false);
    sim::ConsoleCapture cap;
    r = ftl_open(0);
    text = cap.text();
    sim::console_set_echo(true);
  }
  if (r != 0) {
    std::fputs(text.c_str(), stdout);
    std::fprintf(stderr, "flashtool: no translation layer on this image (ftl_open gave %d)\n", r);
    return false;
  }
  return true;
}

// The open-time report is the first open's: the compactions are finished
// (which mounts /configs and opens the layer again) once it is printed.
int ftl_status_cmd() {
  if (!open_layer()) return 1;
  print_ftl_status();
  printFTLError();
  return start() ? 0 : 1;
}

int volume_export(const char* out) {
  if (!open_layer() || !start()) return 1;
  int n = retFlashTotalSector();
  std::vector<uint8_t> img(size_t(n) * 512);
  for (int s = 0; s < n; ++s) {
    if (ftl_read(s, &img[size_t(s) * 512]) != 0) {
      std::fprintf(stderr, "flashtool: sector %d of /configs cannot be read\n", s);
      return 1;
    }
  }
  FILE* f = std::fopen(out, "wb");
  if (!f || std::fwrite(img.data(), 1, img.size(), f) != img.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "flashtool: cannot write %s\n", out);
    return 1;
  }
  std::printf("flashtool: %d sectors of /configs written to %s\n", n, out);
  return 0;
}

int volume_import(int argc, char** argv, int first) {
  std::string text;
  if (!start(true, &text)) return 1;
  if (!sim::volume()) {
    std::fputs(text.c_str(), stdout);
    std::fprintf(stderr, "flashtool: /configs cannot be mounted\n");
    return 1;
  }
  if (text.find("will be formatted") != std::string::npos) std::printf("flashtool: /configs was formatted\n");
  int failures = 0;
  for (int i = first; i < argc; ++i) {
    std::string a = argv[i];
    size_t eq = a.find('=');
    std::string host = a.substr(0, eq);
    std::string to;
    if (eq != std::string::npos) {
      to = a.substr(eq + 1);
    } else {
      size_t slash = host.rfind('/');
      to = "/configs/" + (slash == std::string::npos ? host : host.substr(slash + 1));
    }
    if (to.compare(0, 9, "/configs/") != 0 || to.size() == 9) {
      std::fprintf(stderr, "flashtool: %s: the target must be a path below /configs/\n", to.c_str());
      ++failures;
      continue;
    }
    if (section_backup_reserved(to.c_str())) {
      std::fprintf(stderr, "flashtool: %s: the name is reserved for the flash's own backups\n", to.c_str());
      ++failures;
      continue;
    }
    FILE* f = std::fopen(host.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "flashtool: %s: cannot read\n", host.c_str());
      ++failures;
      continue;
    }
    std::vector<char> data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    // the folders on the way
    for (size_t at = to.find('/', 9); at != std::string::npos; at = to.find('/', at + 1))
      vx::mkdir(to.substr(0, at).c_str());
    int fd = vx::open(to.c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0);
    int w = fd >= 0 ? vx::write(fd, data.data(), data.size()) : -1;
    int c = fd >= 0 ? vx::fs_close(fd) : -1;
    if (fd < 0 || w != int(data.size()) || c != 0) {
      std::fprintf(stderr, "flashtool: %s: not stored in /configs (%s)\n", to.c_str(), std::strerror(errnoGet()));
      ++failures;
      continue;
    }
    std::printf("flashtool: %s -> %s (%zu bytes)\n", host.c_str(), to.c_str(), data.size());
  }
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  uint32_t block = sim::kFlashBlock128K;
  if (i + 1 < argc && std::strcmp(argv[i], "--block") == 0) {
    block = std::strcmp(argv[i + 1], "256") == 0 ? sim::kFlashBlock256K : sim::kFlashBlock128K;
    i += 2;
  }
  if (argc - i < 2) {
    usage();
    return 2;
  }
  std::string cmd = argv[i], image = argv[i + 1];
  sim::console_set_echo(true);
  // /configs is the volume on the image's flash, never a host folder
  sim::volume_set_host_default(false);
  sim::flash_set_block_size(block);
  if (cmd == "create") {
    ::unlink(image.c_str());
    if (!sim::flash_open(image)) return 1;
    sim::flash_close();
    std::printf("flashtool: %s: an erased 16 MB image\n", image.c_str());
    return 0;
  }
  struct stat st {};
  if (::stat(image.c_str(), &st) != 0) {
    std::fprintf(stderr, "flashtool: %s: no such image (use create)\n", image.c_str());
    return 1;
  }
  if (!sim::flash_open(image)) return 1;
  int rc = 0;
  if (cmd == "provision") {
    rc = provision(argc, argv, i + 2);
  } else if (cmd == "unset") {
    if (!start()) rc = 1;
    for (int k = i + 2; rc == 0 && k < argc; ++k) {
      if (sys_unsetenv(argv[k]) != 0) {
        std::fprintf(stderr, "flashtool: %s not set\n", argv[k]);
        rc = 1;
      }
    }
  } else if (cmd == "dspimage") {
    rc = write_dsp_image(argc, argv, i + 2);
  } else if (cmd == "sections") {
    if (start()) FMMDumpAllSections();
    else rc = 1;
  } else if (cmd == "env") {
    if (start()) sh_printenv();
    else rc = 1;
  } else if (cmd == "ls") {
    if (!start()) {
      rc = 1;
    } else if (!ffs_present()) {
      // listing only: a file system that is not there is not formatted
      std::printf("no flash file system in the section FFS\n");
    } else {
      ffs_init();
      ffs_ls(1);
    }
  } else if (cmd == "record") {
    rc = dump_record();
  } else if (cmd == "ftl") {
    rc = ftl_status_cmd();
  } else if (cmd == "volume-export" && i + 2 < argc) {
    rc = volume_export(argv[i + 2]);
  } else if (cmd == "volume-import") {
    rc = volume_import(argc, argv, i + 2);
  } else {
    usage();
    rc = 2;
  }
  sim::settle(1000);
  sim::flash_close();
  std::fflush(stdout);
  std::_Exit(rc);
}
