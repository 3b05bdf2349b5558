// The console shell of the simulated target: the task environment's command
// table (`name words...` → fn(argc, argv)) and the target shell's symbol
// table, through which a function registered by name is called with integer
// and quoted-string arguments, as `name 1, 0x20, "text"` or `name(1, "text")`.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace sim {

typedef int (*ShellCmdFn)(int argc, char** argv);
int shell_add_command(const char* name, ShellCmdFn fn, const char* help);

using ShellArgs = std::vector<intptr_t>;  // up to 10; strings as pointers
using ShellSymFn = intptr_t (*)(const ShellArgs& args, void* target);
int shell_add_symbol_raw(const char* name, ShellSymFn call, void* target, const char* signature);

namespace detail {
template <typename T>
T shell_arg(intptr_t v) {
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(v);
  else return static_cast<T>(v);
}
template <typename R, typename... A, size_t... I>
intptr_t shell_call(R (*fn)(A...), const ShellArgs& a, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    fn(shell_arg<A>(I < a.size() ? a[I] : 0)...);
    return 0;
  } else if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<intptr_t>(fn(shell_arg<A>(I < a.size() ? a[I] : 0)...));
  } else {
    return static_cast<intptr_t>(fn(shell_arg<A>(I < a.size() ? a[I] : 0)...));
  }
}
}  // namespace detail

// Registers a function of the firmware under its name for the target shell.
template <typename R, typename... A>
int shell_add_symbol(const char* name, R (*fn)(A...)) {
  static_assert(sizeof...(A) <= 10, "the target shell passes at most ten arguments");
  ShellSymFn call = [](const ShellArgs& a, void* target) -> intptr_t {
    auto f = reinterpret_cast<R (*)(A...)>(target);
    return detail::shell_call(f, a, std::index_sequence_for<A...>{});
  };
  return shell_add_symbol_raw(name, call, reinterpret_cast<void*>(fn), nullptr);
}

// Runs one console line; returns 0 when it ran, -1 when nothing is known by
// that name or the line does not parse (a message says which).
int shell_execute(const char* line);
// Reads lines from `in` until end of input or "exit"; returns 0.
int shell_run(FILE* in);
// Names registered (commands, then symbols), for tests.
std::vector<std::string> shell_commands();
std::vector<std::string> shell_symbols();
void shell_reset();

}  // namespace sim
