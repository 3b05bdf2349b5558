// The upgrade descriptions on the TFTP server (the loader, path and file
// descriptions that name the project and model directories and the parts to
// upgrade), the download script that fetches further files into /configs and
// makes or removes directories there, and the small TFTP file functions
// beneath them. A fetched file replaces the old one only once it is whole.
#pragma once
#include <cstddef>

constexpr size_t UPGRADE_DESC_BUFFER = 1024;   // a description must fit (with its terminator)
constexpr size_t UPGRADE_VALUE_MAX = 199;
constexpr size_t UPGRADE_SCRIPT_LINE = 99;

// Kinds of description.
constexpr int UPGRADE_DESC_PATH = 1;    // "<project>/drnpath.ini"
constexpr int UPGRADE_DESC_FILE = 2;    // "<project>/<model>/drnfile.ini"
constexpr int UPGRADE_DESC_LOADER = 3;  // "loadrun.ini"

// Fetches and parses one description into upgrade_param; 0 when it could not
// be attempted (no server or file name, no memory), else 1, also when the
// fetch failed (the record is then unchanged).
int config_download(const char* server, const char* file, int kind);
// Takes the values of one cleaned description of the kind into upgrade_param
// (and the boot-environment keys the loader and path descriptions name).
void upgrade_description_parse(const char* text, int kind);
// Fetches a description into the download buffer and cleans it; the bytes
// fetched, or 0 (no transfer, a server error, or longer than the buffer).
int store_remote_configuration(const char* server, const char* file);
// The cleaned text of the last description fetched.
const char* upgrade_description_text();
// Removes spaces and tabs, then every line that starts with "#" with its line end.
void SharpToReturnSkip(const char* in, char* out, size_t out_size);
// The value of a bracketed key in a cleaned text into `out` (at most 199
// characters); false when the key is absent.
bool nmmp_util_string_search(const char* text, const char* key, char* out, size_t out_size);

// The two layouts of a download script. The upgrade procedure's script
// names files below "<project>/<upgrade dir>/" on the server, always with a
// directory field, and its "rmdir" deletes a whole tree; it keeps the
// record's script result and steps the panel. The engineer menu's scripts
// use the server's own names, a missing directory field means /configs
// itself, and "rmdir" removes an empty directory only.
struct DownScriptLayout {
  const char* remote_prefix = "";   // put before every remote name
  bool rmdir_tree = false;
  bool directory_optional = true;
  bool procedure = false;           // script result and panel steps
};
// Runs the script named in upgrade_param; 1 when it reached its end.
int down_run(const char* server);
// Runs a script of /configs line by line with files from the server; 1 when
// it reached "EOF" or its end, 0 when it cannot be opened or a fetch fails
// (the lines before keep their effect).
int down_run_script(const char* script_path, const char* server, const DownScriptLayout& layout);
// Line handlers; 1 done, 0 refused or failed.
int parse_tftpdown_file(const char* line, const char* server, const DownScriptLayout& layout);
int parse_mkdir(const char* line);
int parse_xdelete(const char* line);
int parse_rmdir(const char* line);
// The argument of a script line: from its first double quote to the end,
// keeping letters, digits, ".", "_", "/" and "-"; false without a quote.
bool make_param(const char* text, char* out, size_t out_size);
// The absolute path of a script argument when it lies below /configs (a
// relative one counts from /configs); false for ".." or "." components,
// for the volume itself, or for anything outside it.
bool upgrade_script_path(const char* argument, char* out, size_t out_size);

// Fetches a remote file whole into a path on /configs: into "<path>.part"
// first, renamed over the file once complete (and, with a check, only once
// the check passed on "<path>.part"). 0, or the client's errno
// (S_tftpLib_INVALID_DESCRIPTOR also for a refused check).
typedef bool (*TftpFetchCheck)(const char* part_path);
int tftp_fetch_to_file(const char* server, const char* remote, const char* local_path, const char* mode,
                       TftpFetchCheck check = nullptr);
// Fetches the remote file into "/configs/<local>"; 1 or 0.
int tftpdown_autoupgrade(const char* server, const char* remote, const char* local);
// Shell aids.
int tftpdown(const char* server, const char* file, const char* directory);
int tftp_get_file(const char* server, const char* remote, const char* local_path, const char* mode);
int create_file_to_ffs(const char* path, const char* text);
int tftp_put_file_to_server(const char* server, const char* file, const char* directory);
