// Runs the Debian FAT tools on image files for the tests.
#include "support/fat_tools.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace fat_tools {
namespace {

// Looks in fixed folders rather than PATH, because an ordinary user's PATH often lacks the sbin
// folders. The first executable match wins; an empty string means none.
std::string find_tool(const char* name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    std::string p = std::string(dir) + name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return "";
}

// Runs a command line, collecting its output; the exit status or -1.
int run(const std::string& cmd, std::string* out) {
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  std::string text;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int st = ::pclose(p);
  if (out) *out = text;
  // A command ended by a signal has no exit status and gives -1. A command the shell cannot find
  // gives the shell's 127.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

int fsck(const std::string& image, std::string* output) {
  std::string tool = find_tool("fsck.fat");
  if (tool.empty()) {
    if (output) *output = "fsck.fat not found: install dosfstools (tools/deps/ftl.txt)";
    return -1;
  }
  // -n only checks and never writes, so the image stays as the test left it.
  return run(tool + " -n " + quote(image), output);
}

bool mcopy_out(const std::string& image, const std::string& path, std::string* data) {
  std::string tool = find_tool("mcopy");
  if (tool.empty()) {
    *data = "mcopy not found: install mtools (tools/deps/ftl.txt)";
    return false;
  }
  char tmpl[] = "/tmp/mcopy-out-XXXXXX";
  // mkstemp creates the file, so mcopy finds its target already there; -n keeps it from asking
  // before it overwrites it.
  int fd = ::mkstemp(tmpl);
  if (fd < 0) return false;
  ::close(fd);
  std::string msg;
  // "::" stands for the image given with -i, so "/a/b" is read as "::/a/b" inside it.
  int r = run("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=0 " + tool + " -n -o -i " + quote(image) + " " +
                  quote("::" + path) + " " + quote(tmpl),
              &msg);
  if (r != 0) {
    *data = msg;
    ::unlink(tmpl);
    return false;
  }
  std::ifstream f(tmpl, std::ios::binary);
  // On success *data holds the file's bytes; after a failed copy it holds mcopy's message instead,
  // so check the result first.
  data->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  ::unlink(tmpl);
  return true;
}

std::string mdir(const std::string& image) {
  std::string tool = find_tool("mdir");
  if (tool.empty()) return "";
  std::string out;
  // The tool's message is dropped on failure; the caller sees only an empty string.
  if (run("MTOOLS_SKIP_CHECK=1 " + tool + " -/ -i " + quote(image) + " ::/", &out) != 0) return "";
  return out;
}

int flashtool(const std::string& args, std::string* out) {
  std::string tool = std::string(PHONE_BINARY_DIR) + "/tools/flashtool/flashtool";
  if (::access(tool.c_str(), X_OK) != 0) {
    if (out) *out = tool + " is not built";
    return -1;
  }
  // args reaches the shell unquoted, so the caller must quote paths that contain spaces.
  return run(tool + " " + args, out);
}

}  // namespace fat_tools
