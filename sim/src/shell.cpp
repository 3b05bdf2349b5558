// The console shell: reads lines, runs a command of the command table or
// calls a function of the symbol table, and prints its value as the target
// shell does ("value = %d = 0x%x").
#include "sim/shell.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "vx_io.h"

namespace sim {
namespace {
// Keeps two name tables, commands and callable functions, and turns one line of text into a call
// on either. The leading word of a line picks the entry: the built-in help first, then the command
// table, then the symbol table. Commands get blank-split words as argc and argv, while functions
// get parsed numbers and string pointers, and their result is printed. One mutex guards both
// tables. Lookups copy an entry out and release the mutex before the call, so a command or
// function may itself use the registration functions. The interactive loop feeds its input to the
// same execute path.
struct Cmd { ShellCmdFn fn; std::string help; };
struct Sym { ShellSymFn call; void* target; };
struct Shell {
  std::mutex mx;
  std::map<std::string, Cmd> cmds;
  std::map<std::string, Sym> syms;
};
// Built on first use and never destroyed, so names can be registered from static initializers and
// looked up during program exit, whatever the order of the objects involved.
Shell& S() {
  static Shell* s = new Shell;
  return *s;
}

// Copies the entry rather than returning a pointer into the map, since a later reset or
// re-registration could change it once the lock is gone.
bool lookup_cmd(const std::string& n, Cmd& out) {
  std::lock_guard<std::mutex> lk(S().mx);
  auto it = S().cmds.find(n);
  if (it == S().cmds.end()) return false;
  out = it->second;
  return true;
}

bool lookup_sym(const std::string& n, Sym& out) {
  std::lock_guard<std::mutex> lk(S().mx);
  auto it = S().syms.find(n);
  if (it == S().syms.end()) return false;
  out = it->second;
  return true;
}

void help() {
  // The names are gathered under the lock and printed after its release, so slow console output
  // does not hold up the tables. Both lists come out in the maps' sorted order.
  std::vector<std::pair<std::string, std::string>> cmds;
  std::vector<std::string> syms;
  {
    std::lock_guard<std::mutex> lk(S().mx);
    for (auto& [n, c] : S().cmds) cmds.emplace_back(n, c.help);
    for (auto& [n, s] : S().syms) syms.push_back(n);
  }
  vx::printf("Commands:\n");
  vx::printf("  %-16s %s\n", "help", "list the commands and functions");
  vx::printf("  %-16s %s\n", "exit", "stop the telephone");
  for (auto& [n, h] : cmds) vx::printf("  %-16s %s\n", n.c_str(), h.c_str());
  vx::printf("Functions (call as name arg, arg, \"text\"):\n");
  for (auto& n : syms) vx::printf("  %s\n", n.c_str());
}

// Parses `a, 0x1f, "text", -3` (or the same inside parentheses).
bool parse_args(const char* p, std::deque<std::string>& strings, ShellArgs& args, std::string& err) {
  while (std::isspace((unsigned char)*p)) ++p;
  bool paren = false;
  if (*p == '(') { paren = true; ++p; }
  for (;;) {
    while (std::isspace((unsigned char)*p)) ++p;
    if (!*p) break;
    if (paren && *p == ')') { ++p; break; }
    // Inside quotes a backslash turns n and t into newline and tab and makes other characters
    // stand for themselves, so \" puts a quote in the string. The p[1] test keeps a trailing
    // backslash from stepping over the terminator.
    if (*p == '"') {
      std::string s;
      ++p;
      while (*p && *p != '"') {
        if (*p == '\\' && p[1]) {
          ++p;
          switch (*p) { case 'n': s += '\n'; break; case 't': s += '\t'; break; default: s += *p; }
        } else {
          s += *p;
        }
        ++p;
      }
      if (*p != '"') { err = "unterminated string"; return false; }
      ++p;
      // The argument points into the deque's own string. A deque's push_back leaves existing
      // elements in place, so earlier pointers survive later strings; a growing vector could move
      // short strings and leave the pointers dangling.
      strings.push_back(s);
      args.push_back(ShellArg{reinterpret_cast<intptr_t>(strings.back().c_str()), true});
    } else if (*p == '\'' && p[1] && p[2] == '\'') {
      // A character literal passes its byte value: 'A' becomes 65.
      args.push_back(ShellArg{(unsigned char)p[1], false});
      p += 3;
    } else {
      char* end = nullptr;
      // Base 0 lets the prefix choose the radix: 31, 0x1f and 037 all give 31. If end has not
      // moved, no number was there.
      long long v = std::strtoll(p, &end, 0);
      if (end == p) { err = std::string("cannot read the argument at: ") + p; return false; }
      args.push_back(ShellArg{(intptr_t)v, false});
      p = end;
    }
    while (std::isspace((unsigned char)*p)) ++p;
    if (*p == ',') { ++p; continue; }
    if (paren && *p == ')') { ++p; break; }
    if (*p && !paren) continue;  // blank-separated arguments
    if (*p) { err = std::string("unexpected text: ") + p; return false; }
  }
  // Checked once the text has been parsed, so a syntax error is reported ahead of too many
  // arguments.
  if (args.size() > 10) { err = "at most ten arguments"; return false; }
  return true;
}
}  // namespace

int shell_add_command(const char* name, ShellCmdFn fn, const char* help_text) {
  if (!name || !*name || !fn) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  // Registering a name again replaces the earlier entry. A null help text is stored as empty
  // because a std::string must not be built from a null pointer.
  S().cmds[name] = Cmd{fn, help_text ? help_text : ""};
  return 0;
}

// The target pointer is stored as given and handed back to call at each invocation, so it must
// stay valid while the name is registered.
int shell_add_symbol_raw(const char* name, ShellSymFn call, void* target, const char*) {
  if (!name || !*name || !call) return -1;
  std::lock_guard<std::mutex> lk(S().mx);
  S().syms[name] = Sym{call, target};
  return 0;
}

std::vector<std::string> shell_commands() {
  std::lock_guard<std::mutex> lk(S().mx);
  std::vector<std::string> v;
  for (auto& [n, c] : S().cmds) v.push_back(n);
  return v;
}

std::vector<std::string> shell_symbols() {
  std::lock_guard<std::mutex> lk(S().mx);
  std::vector<std::string> v;
  for (auto& [n, s] : S().syms) v.push_back(n);
  return v;
}

void shell_reset() {
  std::lock_guard<std::mutex> lk(S().mx);
  S().cmds.clear();
  S().syms.clear();
}

// Returns 0 for a blank line, a # comment or a completed call, and -1 for a null line, a syntax
// error, an unknown name or a failed function call. A command's own outcome does not affect the
// result.
int shell_execute(const char* line) {
  if (!line) return -1;
  while (std::isspace((unsigned char)*line)) ++line;
  std::string text(line);
  while (!text.empty() && std::isspace((unsigned char)text.back())) text.pop_back();
  if (text.empty() || text[0] == '#') return 0;
  // The name ends at the first character that is not a letter, digit or underscore, so "f(1)" and
  // "f 1" both give f, with n marking where the arguments start.
  size_t n = 0;
  while (n < text.size() && (std::isalnum((unsigned char)text[n]) || text[n] == '_')) ++n;
  std::string name = text.substr(0, n);
  if (name.empty()) { vx::printf("syntax error: %s\n", text.c_str()); return -1; }
  if (name == "help") { help(); return 0; }

  Cmd cmd;
  if (lookup_cmd(name, cmd)) {
    // words split on blanks; quotes group words
    std::vector<std::string> words;
    std::string cur;
    // have records that a word has begun even if it is still empty, so "" yields an empty
    // argument. For example, set "a b" "" gives three words: set, a b and an empty one.
    bool inq = false, have = false;
    for (char c : text) {
      if (c == '"') { inq = !inq; have = true; continue; }
      if (!inq && std::isspace((unsigned char)c)) {
        if (have) { words.push_back(cur); cur.clear(); have = false; }
        continue;
      }
      cur += c;
      have = true;
    }
    if (have) words.push_back(cur);
    std::vector<char*> argv;
    // argv points into words, so the pointers are taken only after the last push_back. They are
    // writable, and valid only until the command returns.
    for (auto& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    cmd.fn((int)words.size(), argv.data());
    return 0;
  }
  Sym sym;
  if (lookup_sym(name, sym)) {
    // Owns the text behind the string arguments, so it has to outlive the call below.
    std::deque<std::string> strings;
    ShellArgs args;
    std::string err;
    if (!parse_args(text.c_str() + n, strings, args, err)) {
      vx::printf("%s: %s\n", name.c_str(), err.c_str());
      return -1;
    }
    intptr_t v = 0;
    bool text = false;
    if (!sym.call(args, sym.target, &v, &text, &err)) {
      vx::printf("%s: %s\n", name.c_str(), err.c_str());
      return -1;
    }
    // Only a non-null value that the call flagged as text is read as a string, and at most 200
    // characters of it are printed.
    if (text && v)
      vx::printf("value = %ld = 0x%lx = \"%.200s\"\n", (long)v, (unsigned long)v,
                 reinterpret_cast<const char*>(v));
    else
      vx::printf("value = %ld = 0x%lx\n", (long)v, (unsigned long)v);
    return 0;
  }
  vx::printf("undefined symbol: %s\n", name.c_str());
  return -1;
}

int shell_run(FILE* in) {
  char buf[4096];
  for (;;) {
    vx::fputs_console("-> ");
    if (!std::fgets(buf, sizeof buf, in)) { vx::fputs_console("\n"); break; }
    size_t len = std::strlen(buf);
    // A full buffer without a newline means the line goes on. The longest accepted line is 4094
    // characters, since the newline and the terminator take the other two bytes.
    if (len == sizeof buf - 1 && buf[len - 1] != '\n') {
      // an over-long line: drop the rest of it
      int c;
      // Without this the tail would be read as a new line and executed as a command of its own.
      while ((c = std::fgetc(in)) != EOF && c != '\n') {}
      vx::printf("line too long (at most %zu characters)\n", sizeof buf - 2);
      continue;
    }
    std::string line(buf);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string trimmed = line;
    while (!trimmed.empty() && std::isspace((unsigned char)trimmed.front())) trimmed.erase(0, 1);
    if (trimmed == "exit" || trimmed == "quit") break;
    shell_execute(line.c_str());
  }
  return 0;
}

}  // namespace sim
