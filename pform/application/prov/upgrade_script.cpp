// Upgrade descriptions, download scripts and the TFTP file functions (see
// upgrade_script.h). Script arguments come from a downloaded file: they are
// confined below /configs, and a line too long for the line buffer is
// skipped whole rather than read as two commands.
#include "pform/application/prov/upgrade_script.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "bsp/flash/section_backup.h"
#include "bsp/flash/sys_env.h"
#include "pform/application/prov/upgrade_display.h"
#include "pform/application/prov/upgrade_param.h"
#include "pform/application/prov/upgrade_print.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vx_tftp.h"
#include "vxworks.h"

namespace {

// Fetches upgrade descriptions over TFTP into the shared upgrade_param record, moves single files
// between a server and the volume, and runs download scripts line by line. config_download lends
// two buffers to store_remote_configuration, which fetches and cleans the text that
// upgrade_description_parse then copies into the record. down_run builds its paths from that
// record, so the descriptions must be parsed and the script file stored first. File downloads meet
// in tftp_fetch_to_file, and script arguments pass through clean_field and upgrade_script_path
// before the volume is touched. The buffer pointers and the last text are file-wide, so two
// description fetches must not overlap.
constexpr const char* kConfigs = "/configs";

// The two description buffers while a fetch runs.
char* g_dl_buf = nullptr;
char* g_clean_buf = nullptr;
// Outlives the two fetch buffers, so upgrade_description_text stays valid after config_download
// returns; a failed fetch leaves the previous text in place.
char g_last_text[UPGRADE_DESC_BUFFER];

void copy_value(char* dst, const char* src) {
  std::snprintf(dst, UPGRADE_NAME_LEN, "%s", src);
}

bool allowed_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '/' || c == '-';
}

// Characters outside the allowed set are dropped, not refused, which is how quotes, brackets and
// blanks disappear: "/configs/web"); becomes /configs/web. On false `out` has no terminator and
// must not be read.
bool clean_field(const std::string& in, char* out, size_t out_size) {
  size_t n = 0;
  for (char c : in) {
    if (c == '\r' || c == '\n') break;
    if (!allowed_char(c)) continue;
    if (n + 1 >= out_size) return false;
    out[n++] = c;
  }
  out[n] = '\0';
  return true;
}

}  // namespace

// Blanks go first, so an indented "#" still counts as the start of a comment line, while a "#"
// further along a line is kept. For example "  # old", CR LF, "[DSP] = a b" comes out as
// "[DSP]=ab".
void SharpToReturnSkip(const char* in, char* out, size_t out_size) {
  if (!out_size) return;
  std::string blanks_out;
  for (const char* p = in; *p; ++p)
    if (*p != ' ' && *p != '\t') blanks_out += *p;
  std::string kept;
  size_t i = 0;
  while (i < blanks_out.size()) {
    size_t end = blanks_out.find_first_of("\r\n", i);
    size_t next = end;
    if (next != std::string::npos) {
      // the line end: CR, LF or CR LF
      if (blanks_out[next] == '\r' && next + 1 < blanks_out.size() && blanks_out[next + 1] == '\n') ++next;
      ++next;
    } else {
      next = blanks_out.size();
    }
    // The line end travels with its line, so a dropped comment leaves no empty line behind.
    if (blanks_out[i] != '#') kept.append(blanks_out, i, next - i);
    i = next;
  }
  std::snprintf(out, out_size, "%s", kept.c_str());
}

// Looks at the first occurrence of the key, wherever it stands in a line. With key "[DSP]", the
// line "[DSP]=x.bin" gives "x.bin". A key with nothing after its "=" returns true with an empty
// value; on false `out` is untouched, so callers that want it empty must clear it themselves.
bool nmmp_util_string_search(const char* text, const char* key, char* out, size_t out_size) {
  if (!text || !key || !*key || !out || !out_size) return false;
  const char* k = std::strstr(text, key);
  if (!k) return false;
  if (k > text && k[-1] == '#') return false;  // a key commented out
  const char* p = k + std::strlen(key);
  const char* eol = p + std::strcspn(p, "\r\n");
  const char* eq = std::strchr(p, '=');
  if (!eq || eq >= eol) return false;  // no "=" on the key's line
  ++eq;
  size_t n = 0;
  for (const char* q = eq; q < eol && n < UPGRADE_VALUE_MAX && n + 1 < out_size; ++q)
    if (*q != ' ' && *q != '\t') out[n++] = *q;
  out[n] = '\0';
  return true;
}

const char* upgrade_description_text() { return g_last_text; }

// Needs both buffers set by config_download. Returns the number of raw bytes received, not the
// cleaned length, and 0 for a failure or an empty file; the cleaned text is left in g_clean_buf.
int store_remote_configuration(const char* server, const char* file) {
  if (!g_dl_buf || !g_clean_buf) return 0;
  int data = -1, err = -1;
  // A started transfer hands back two descriptors, one for the file data and one for error text,
  // and both have to be closed on every path from here on.
  if (vx::tftpXfer(server, 0, file, "get", "binary", &data, &err) != OK) return 0;
  size_t got = 0;
  bool too_long = false;
  char piece[513];
  for (;;) {
    int n = vx::read(data, piece, sizeof piece);
    if (n <= 0) break;
    // The ">=" keeps one byte free for the terminator, so the longest accepted description is
    // UPGRADE_DESC_BUFFER - 1 bytes.
    if (got + (size_t)n >= UPGRADE_DESC_BUFFER) {
      too_long = true;  // nothing past the buffer: the description is refused
      break;
    }
    std::memcpy(g_dl_buf + got, piece, (size_t)n);
    got += (size_t)n;
  }
  vx::close(data);
  char etext[128];
  // The end of the data does not tell a complete transfer from a broken one, so the error channel
  // is read afterwards. MSG_DONTWAIT keeps a transfer that reported nothing from blocking here.
  int en = vx::recv(err, etext, sizeof etext - 1, MSG_DONTWAIT);
  vx::close(err);
  if (too_long) {
    upg_trace("UPGRADE: Error - description %s is longer than %u bytes", file, (unsigned)UPGRADE_DESC_BUFFER - 1);
    return 0;
  }
  if (en > 0) {
    etext[en] = '\0';
    upg_trace("UPGRADE: Error - %s: %s", file, etext);
    return 0;
  }
  g_dl_buf[got] = '\0';
  SharpToReturnSkip(g_dl_buf, g_clean_buf, UPGRADE_DESC_BUFFER);
  std::snprintf(g_last_text, sizeof g_last_text, "%s", g_clean_buf);
  return (int)got;
}

// The three kinds fill different parts of the record. A missing directory key empties its field
// and the matching environment key, while a missing key of the file kind leaves the earlier value
// standing.
void upgrade_description_parse(const char* t, int kind) {
  char v[UPGRADE_VALUE_MAX + 1];
  UpgradeParam& u = upgrade_param;
  switch (kind) {
    case UPGRADE_DESC_LOADER:
      if (!nmmp_util_string_search(t, "[DRN48XX]", v, sizeof v)) v[0] = '\0';
      copy_value(u.project_dir, v);
      // The loader value also serves as the company until a path description brings a [COMPANY] of
      // its own.
      copy_value(u.company, v);
      sys_setenv("PROJECT_DIR", u.project_dir);
      break;
    case UPGRADE_DESC_PATH:
      if (nmmp_util_string_search(t, "[COMPANY]", v, sizeof v)) copy_value(u.company, v);
      if (!nmmp_util_string_search(t, "[DRN4870W]", v, sizeof v)) v[0] = '\0';
      copy_value(u.upgrade_dir, v);
      sys_setenv("UPGRADE_DIR", u.upgrade_dir);
      break;
    case UPGRADE_DESC_FILE:
      if (nmmp_util_string_search(t, "[PROGRAM]", v, sizeof v)) {
        copy_value(u.program, v);
        // The value is searched as a list of words: "MAINAPP,DSP" sets want_main and want_dsp to 1
        // and the other two to 0. Without a [PROGRAM] key all four keep their earlier settings.
        u.want_main = std::strstr(v, "MAINAPP") ? 1 : 0;
        u.want_dsp = std::strstr(v, "DSP") ? 1 : 0;
        u.want_boot = std::strstr(v, "BOOTROM") ? 1 : 0;
        u.want_script = std::strstr(v, "STRING") ? 1 : 0;
      }
      // The square brackets belong to the key, so a bare MAINAPP inside the [PROGRAM] value is not
      // mistaken for this line.
      if (nmmp_util_string_search(t, "[MAINAPP]", v, sizeof v)) copy_value(u.main_file, v);
      if (nmmp_util_string_search(t, "[BOOTROM]", v, sizeof v)) copy_value(u.boot_file, v);
      if (nmmp_util_string_search(t, "[DSP]", v, sizeof v)) copy_value(u.dsp_file, v);
      if (nmmp_util_string_search(t, "[STRING]", v, sizeof v)) copy_value(u.script_file, v);
      break;
    default:
      break;
  }
}

// The 1 returned says that the fetch was attempted, not that a description arrived; when nothing
// was received the record is not changed.
int config_download(const char* server, const char* file, int kind) {
  if (!server || !*server || !file || !*file) {
    upg_trace("UPGRADE: Error - Parameter(server address or filename) was wrong");
    return 0;
  }
  upg_trace("UPGRADE: Activated(%s, %s)", server, file);
  std::unique_ptr<char[]> dl(new (std::nothrow) char[UPGRADE_DESC_BUFFER]);
  std::unique_ptr<char[]> clean(new (std::nothrow) char[UPGRADE_DESC_BUFFER]);
  if (!dl || !clean) {
    upg_trace("UPGRADE: Error - Allocate memory error(0x400)");
    return 0;
  }
  g_dl_buf = dl.get();
  g_clean_buf = clean.get();
  int got = store_remote_configuration(server, file);
  if (got > 0) upgrade_description_parse(g_clean_buf, kind);
  // Cleared before the unique_ptrs free the memory, so that store_remote_configuration called
  // outside a fetch returns 0 instead of writing through a stale pointer.
  g_dl_buf = nullptr;
  g_clean_buf = nullptr;
  return 1;
}

// ---- TFTP file functions ----

int tftp_fetch_to_file(const char* server, const char* remote, const char* local_path, const char* mode,
                       TftpFetchCheck check) {
  // the compactions' backups are the firmware's own: a file of that name
  // would be taken for one at the next start
  if (section_backup_reserved(local_path)) {
    upg_print("refused download into \"%s\": the name is reserved for the flash's own backups\n", local_path);
    return vx::S_tftpLib_INVALID_DESCRIPTOR;
  }
  // The download goes into a neighbour file, for example /configs/a.txt.part, so a failed
  // transfer, close or check leaves an existing target as it was.
  std::string part = std::string(local_path) + ".part";
  int fd = vx::open(part.c_str(), vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
  if (fd < 0) return errnoGet() ? errnoGet() : -1;
  int r = vx::tftpCopy(server, 0, remote, "get", mode, fd);
  int err = r == OK ? 0 : errnoGet();
  // Data can still fail to reach the volume at the close, so this counts as a failure too; an
  // error from the transfer itself is kept as the earlier reason.
  if (vx::fs_close(fd) != 0 && r == OK) err = vx::S_tftpLib_INVALID_DESCRIPTOR;
  // Runs after the close, when the file is complete, and before the rename, so a download that the
  // check turns down never replaces the target.
  if (!err && check && !check(part.c_str())) err = vx::S_tftpLib_INVALID_DESCRIPTOR;
  if (err) {
    vx::unlink(part.c_str());
    return err;
  }
  // the volume refuses to rename over a file: the old one goes first, the
  // whole new one is already beside it
  if (vx::rename(part.c_str(), local_path) != 0) {
    vx::unlink(local_path);
    if (vx::rename(part.c_str(), local_path) != 0) return vx::S_tftpLib_INVALID_DESCRIPTOR;
  }
  return 0;
}

int tftpdown_autoupgrade(const char* server, const char* remote, const char* local) {
  char path[300];
  std::snprintf(path, sizeof path, "%s/%s", kConfigs, local);
  int e = tftp_fetch_to_file(server, remote, path, "binary");
  if (e) {
    // tftp_fetch_to_file uses the descriptor code for a reserved name and for a failed close,
    // check or rename, and -1 for an open without an errno; these print as an open error, other
    // codes as a tftpCopy error.
    upg_print(e == vx::S_tftpLib_INVALID_DESCRIPTOR || e < 0 ? "tftpdown_autoupgrade(), error, open, file=%s \n"
                                                             : "tftpdown_autoupgrade(), error, tftpCopy, file=%s \n",
              local);
    return 0;
  }
  return 1;
}

// The directory applies on both sides: "web" and "a.htm" fetch web/a.htm into /configs/web/a.htm.
// Null or empty means the file lies directly in /configs.
int tftpdown(const char* server, const char* file, const char* directory) {
  if (!server || !file || !*file) return 0;
  char remote[300], local[300];
  if (directory && *directory) {
    std::snprintf(remote, sizeof remote, "%s/%s", directory, file);
    std::snprintf(local, sizeof local, "%s/%s/%s", kConfigs, directory, file);
  } else {
    std::snprintf(remote, sizeof remote, "%s", file);
    std::snprintf(local, sizeof local, "%s/%s", kConfigs, file);
  }
  int e = tftp_fetch_to_file(server, remote, local, "binary");
  if (e) {
    upg_print(e < 0 || e == vx::S_tftpLib_INVALID_DESCRIPTOR ? "tftpdown(), error, open, file=%s \n"
                                                             : "tftpdown(), error, tftpCopy, file=%s \n",
              file);
    return 0;
  }
  return 1;
}

int tftp_get_file(const char* server, const char* remote, const char* local_path, const char* mode) {
  if (!server || !remote || !local_path) return 0;
  int e = tftp_fetch_to_file(server, remote, local_path, mode ? mode : "binary");
  if (e) {
    upg_print(e < 0 || e == vx::S_tftpLib_INVALID_DESCRIPTOR ? "tftp_get_file(), error, open \n"
                                                             : "tftp_get_file(), error, tftpCopy \n");
    return 0;
  }
  return 1;
}

int create_file_to_ffs(const char* path, const char* text) {
  if (!path || !text) return 0;
  int fd = vx::open(path, vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0644);
  size_t n = std::strlen(text);
  // A short write counts as a failure. The open has already truncated the file, so its old content
  // is gone by then.
  if (fd < 0 || vx::write(fd, text, n) != (int)n) {
    if (fd >= 0) vx::fs_close(fd);
    upg_print("- %s file create fail \n", path);
    return 0;
  }
  vx::fs_close(fd);
  return 1;
}

// Here the directory is the local folder, /configs when null; the server sees the bare file name.
int tftp_put_file_to_server(const char* server, const char* file, const char* directory) {
  if (!server || !file) return 0;
  char local[300];
  std::snprintf(local, sizeof local, "%s/%s", directory ? directory : kConfigs, file);
  int fd = vx::open(local, vx::VX_O_RDONLY, 0);
  if (fd < 0) return 0;
  vx::tftpCopy(server, 0, file, "put", "binary", fd);
  vx::fs_close(fd);
  return 1;
}

// ---- the download script ----

bool make_param(const char* text, char* out, size_t out_size) {
  const char* q = std::strchr(text, '"');
  if (!q) return false;
  // Takes everything from the first quote to the line end and leaves it to clean_field to strip
  // the closing quote and bracket.
  return clean_field(q, out, out_size);
}

// Rebuilds the path from its components: "web/img" becomes /configs/web/img and "/CONFIGS//web/"
// becomes /configs/web. A null or empty argument is refused, since no component remains.
bool upgrade_script_path(const char* argument, char* out, size_t out_size) {
  std::string a = argument ? argument : "";
  std::string rest;
  size_t n = std::strlen(kConfigs);
  // The character after the prefix must be "/" or the end, otherwise "/configs2/x" would pass as a
  // path below /configs.
  if (a.size() >= n && strncasecmp(a.c_str(), kConfigs, n) == 0 && (a.size() == n || a[n] == '/'))
    rest = a.substr(n);
  else if (!a.empty() && a[0] == '/')
    return false;  // another device or folder
  else
    rest = "/" + a;
  std::string path = kConfigs;
  size_t i = 0, parts = 0;
  while (i <= rest.size()) {
    size_t j = rest.find('/', i);
    if (j == std::string::npos) j = rest.size();
    std::string c = rest.substr(i, j - i);
    // Refusing the dot components outright keeps a path from climbing out of /configs after the
    // prefix has been accepted.
    if (c == "." || c == "..") return false;
    if (!c.empty()) {
      path += "/" + c;
      ++parts;
    }
    i = j + 1;
  }
  // A path that does not fit is refused, because a cut one could name a different file.
  if (parts == 0 || path.size() + 1 > out_size) return false;  // the volume itself is no target
  std::snprintf(out, out_size, "%s", path.c_str());
  return true;
}

namespace {
// A directory line: its argument, confined to /configs, handed to the
// volume's operation; 1 when it was carried out.
int path_line(const char* line, const char* verb, int (*op)(const char*)) {
  char arg[UPGRADE_SCRIPT_LINE + 1], path[UPGRADE_SCRIPT_LINE + 16];
  if (!make_param(line, arg, sizeof arg)) return 0;
  if (!upgrade_script_path(arg, path, sizeof path)) {
    upg_print("down_run: refused %s \"%s\": not below /configs\n", verb, arg);
    return 0;
  }
  return op(path) == 0 ? 1 : 0;
}
}  // namespace

int parse_mkdir(const char* line) { return path_line(line, "mkdir", [](const char* p) { return vx::mkdir(p); }); }
int parse_xdelete(const char* line) { return path_line(line, "delete", [](const char* p) { return vx::xdelete(p); }); }
int parse_rmdir(const char* line) { return path_line(line, "rmdir", [](const char* p) { return vx::rmdir(p); }); }

// The fields are server, file and directory, but the server field is ignored in favour of the
// argument. With prefix "drn/v2/", tftpdown("srv","a.htm","web") fetches drn/v2/web/a.htm into
// /configs/web/a.htm.
int parse_tftpdown_file(const char* line, const char* server, const DownScriptLayout& layout) {
  const char* q = std::strchr(line, '"');
  if (!q) return 0;
  std::string s = q;
  size_t c1 = s.find(',');
  size_t c2 = c1 == std::string::npos ? c1 : s.find(',', c1 + 1);
  if (c1 == std::string::npos || (c2 == std::string::npos && !layout.directory_optional)) {
    upg_print("down_run: tftpdown line without a file and a directory\n");
    return 0;
  }
  // Length between the two commas: in the text "srv","a.htm","web" they stand at 5 and 13, giving
  // 7 characters including the quotes. A missing second comma lets the field run to the line end.
  size_t file_end = c2 == std::string::npos ? std::string::npos : c2 - c1 - 1;
  size_t c3 = c2 == std::string::npos ? c2 : s.find(',', c2 + 1);
  // A directory of "0" means none, whether the script writes it or the field is left out.
  char file[UPGRADE_SCRIPT_LINE + 1], dir[UPGRADE_SCRIPT_LINE + 1] = "0";
  bool fields = clean_field(s.substr(c1 + 1, file_end), file, sizeof file);
  if (fields && c2 != std::string::npos)
    fields = clean_field(s.substr(c2 + 1, c3 == std::string::npos ? std::string::npos : c3 - c2 - 1), dir,
                         sizeof dir);
  // an empty directory field is "none" only where the field may be left out
  if (fields && !dir[0] && layout.directory_optional) std::strcpy(dir, "0");
  if (!fields || !file[0] || !dir[0]) {
    upg_print("down_run: tftpdown line without a file and a directory\n");
    return 0;
  }
  const char* prefix = layout.remote_prefix ? layout.remote_prefix : "";
  char remote[1100], local_arg[2 * UPGRADE_SCRIPT_LINE + 4], local[2 * UPGRADE_SCRIPT_LINE + 16];
  if (std::strcmp(dir, "0") == 0) {
    std::snprintf(remote, sizeof remote, "%s%s", prefix, file);
    std::snprintf(local_arg, sizeof local_arg, "%s", file);
  } else {
    std::snprintf(remote, sizeof remote, "%s%s/%s", prefix, dir, file);
    std::snprintf(local_arg, sizeof local_arg, "%s/%s", dir, file);
  }
  // Checked before the transfer starts, so a file or directory field holding ".." costs no
  // download.
  if (!upgrade_script_path(local_arg, local, sizeof local)) {
    upg_print("down_run: refused tftpdown into \"%s\": not below /configs\n", local_arg);
    return 0;
  }
  if (!layout.procedure) upg_print("TFTP DOWN : server [%s] sourcefile [%s]\n", server, remote);
  int e = tftp_fetch_to_file(server, remote, local, "binary");
  if (e) {
    upg_print(layout.procedure ? "tftpdown_autoupgrade(), error, tftpCopy, file=%s \n"
                               : "tftpdown_file(), error, tftpCopy, file=%s \n",
              local + std::strlen(kConfigs) + 1);
    return 0;
  }
  return 1;
}

int down_run(const char* server) {
  const UpgradeParam& u = upgrade_param;
  char path[UPGRADE_NAME_LEN + 16];
  if (!upgrade_script_path(u.script_file, path, sizeof path)) {
    upg_print("Error : Cannot open \n");
    return 0;
  }
  char prefix[2 * UPGRADE_NAME_LEN + 4];
  // The remote prefix ends in a slash so that names can be appended directly: "drn" and "v2" give
  // "drn/v2/". 516 bytes hold two names of 255 characters, both slashes and the terminator.
  if (std::snprintf(prefix, sizeof prefix, "%s/%s/", u.project_dir, u.upgrade_dir) >= (int)sizeof prefix) {
    upg_print("Error : Cannot open \n");
    return 0;
  }
  DownScriptLayout layout;
  layout.remote_prefix = prefix;
  // In a procedure an rmdir line removes the directory with its contents, and a tftpdown line
  // without a directory field ends the script as failed.
  layout.rmdir_tree = true;
  layout.directory_optional = false;
  layout.procedure = true;
  return down_run_script(path, server, layout);
}

// Returns 1 at an EOF line or the end of the file and 0 at the first failed tftpdown; lines
// already run are not undone. Failed directory lines do not stop the script, so a mkdir of an
// existing folder does no harm.
int down_run_script(const char* script_path, const char* server, const DownScriptLayout& layout) {
  vx::cd(kConfigs);
  vx::FILE* f = script_path ? vx::fopen(script_path, "r") : nullptr;
  if (!f) {
    upg_print("Error : Cannot open \n");
    return 0;
  }
  if (layout.procedure) upgrade_param.script_result = 1;
  int fetched = 0;
  // Two extra bytes for the newline and the terminator, so a line of exactly UPGRADE_SCRIPT_LINE
  // characters still fits whole.
  char line[UPGRADE_SCRIPT_LINE + 2];
  bool skipping = false;  // inside a line longer than the buffer
  while (vx::fgets(line, sizeof line, f)) {
    bool whole = std::strchr(line, '\n') != nullptr;
    if (skipping) {
      skipping = !whole;
      continue;
    }
    // A piece without a newline is either the last line of the file, which is run, or the start of
    // an overlong one, whose remaining pieces are dropped up to its newline.
    if (!whole && !vx::feof(f)) {
      upg_print("down_run: line longer than %u characters skipped\n", (unsigned)UPGRADE_SCRIPT_LINE);
      skipping = true;
      continue;
    }
    // Matches anywhere in the line and comes before the "#" test, so a commented line containing
    // EOF also ends the script.
    if (std::strstr(line, "EOF")) break;
    if (std::strchr(line, '#')) continue;
    char arg[UPGRADE_SCRIPT_LINE + 1] = "";
    // Verbs are found by substring and the first match wins, so a download whose file name
    // contains "mkdir" is still a download. Changing the order of these tests changes how such
    // lines are read.
    if (std::strstr(line, "tftpdown")) {
      if (!parse_tftpdown_file(line, server, layout)) {
        if (layout.procedure) upgrade_param.script_result = 0;
        vx::fclose(f);
        return 0;
      }
      ++fetched;
      if (layout.procedure) KPLCD_Upgrade(6, fetched);
    } else if (std::strstr(line, "mkdir")) {
      if (!layout.procedure && make_param(line, arg, sizeof arg)) upg_print("mkdir[%s]\n", arg);
      parse_mkdir(line);
    } else if (std::strstr(line, "xdelete")) {
      if (!layout.procedure && make_param(line, arg, sizeof arg)) upg_print("xdelete[%s]\n", arg);
      parse_xdelete(line);
    } else if (std::strstr(line, "rmdir")) {
      if (!layout.procedure && make_param(line, arg, sizeof arg)) upg_print("rmdir[%s]\n", arg);
      if (layout.rmdir_tree) parse_xdelete(line);
      else parse_rmdir(line);
    }
  }
  vx::fclose(f);
  return 1;
}
