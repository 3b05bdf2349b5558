// The console shell's registries as the firmware fills them on the simulated
// target: the task environment's command table (`name words...` -> fn(argc,
// argv)) and the target shell's symbol table, through which a function
// registered by name is called with integer and quoted-string arguments, as
// `name 1, 0x20, "text"` or `name(1, "text")`. Running lines is the harness's
// (sim/shell.h).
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

// One argument typed at the console: a number, or a quoted text (value is
// then the text's address, valid for the call).
struct ShellArg {
  intptr_t value;
  bool text;
};
using ShellArgs = std::vector<ShellArg>;  // up to 10
// Calls the target with the arguments; false (and `error` set) when an
// argument does not suit the parameter it goes to.
// `text` is set when the result is a text (a char pointer), which the shell
// then prints as well.
using ShellSymFn = bool (*)(const ShellArgs& args, void* target, intptr_t* result, bool* text,
                            std::string* error);
int shell_add_symbol_raw(const char* name, ShellSymFn call, void* target, const char* signature);

namespace detail {
// A parameter that takes text accepts a quoted text or 0 (null); any other
// pointer parameter accepts only 0; a number parameter accepts only a number.
template <typename T>
bool shell_arg_ok(const ShellArg& a) {
  if constexpr (std::is_pointer_v<T>) {
    using P = std::remove_cv_t<std::remove_pointer_t<T>>;
    if (a.text) return std::is_same_v<P, char>;
    return a.value == 0;
  } else {
    return !a.text;
  }
}
template <typename T>
T shell_arg(const ShellArg& a) {
  if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(a.value);
  else return static_cast<T>(a.value);
}
inline const ShellArg& shell_nth(const ShellArgs& a, size_t i) {
  static const ShellArg zero{0, false};
  return i < a.size() ? a[i] : zero;
}
template <typename R, typename... A, size_t... I>
bool shell_call(R (*fn)(A...), const ShellArgs& a, intptr_t* result, bool* text, std::string* error,
                std::index_sequence<I...>) {
  bool ok[] = {true, shell_arg_ok<A>(shell_nth(a, I))...};
  for (size_t i = 1; i < sizeof ok / sizeof ok[0]; ++i) {
    if (!ok[i]) {
      *error = "argument " + std::to_string(i) + " does not suit its parameter";
      return false;
    }
  }
  if (a.size() > sizeof...(A)) {
    *error = "at most " + std::to_string(sizeof...(A)) + " arguments";
    return false;
  }
  if constexpr (std::is_void_v<R>) {
    fn(shell_arg<A>(shell_nth(a, I))...);
    *result = 0;
  } else if constexpr (std::is_pointer_v<R>) {
    *result = reinterpret_cast<intptr_t>(fn(shell_arg<A>(shell_nth(a, I))...));
    *text = std::is_same_v<std::remove_cv_t<std::remove_pointer_t<R>>, char>;
  } else {
    *result = static_cast<intptr_t>(fn(shell_arg<A>(shell_nth(a, I))...));
  }
  return true;
}
}  // namespace detail

// Registers a function of the firmware under its name for the target shell.
template <typename R, typename... A>
int shell_add_symbol(const char* name, R (*fn)(A...)) {
  static_assert(sizeof...(A) <= 10, "the target shell passes at most ten arguments");
  ShellSymFn call = [](const ShellArgs& a, void* target, intptr_t* result, bool* text,
                       std::string* error) -> bool {
    auto f = reinterpret_cast<R (*)(A...)>(target);
    return detail::shell_call(f, a, result, text, error, std::index_sequence_for<A...>{});
  };
  return shell_add_symbol_raw(name, call, reinterpret_cast<void*>(fn), nullptr);
}

}  // namespace sim
