// The call manager's trace channels CM, IAP and Mirel and their formatter.
// Each call formats into its own buffer, so the two call-manager tasks (and
// the core library's assertions from any task) can trace at the same time.
#include "cm/xol-cm-base/xol_cm_debug.h"

#include <atomic>
#include <cstdint>

#include "common/common-debug/q_assert.h"
#include "mxp.h"
#include "pform/application/main/main_mcb.h"
#include "target/shell.h"
#include "vx_io.h"

namespace {

// No text lives at or below this address on the target (nor on the host).
constexpr uintptr_t kLowestTextAddress = 0x9998;
constexpr int kMaxLevel = 7;

std::atomic<int> g_cm_key{-1};
std::atomic<int> g_iap_key{-1};
std::atomic<int> g_mirel_key{-1};

struct Out {
  char* buf;
  int n;
  void put(char c) {
    if (n < DBG_CM_TEXT_MAX) buf[n++] = c;
  }
  bool full() const { return n >= DBG_CM_TEXT_MAX; }
};

// Emits `len` characters of `text` in a field of `width`.
void field(Out& o, const char* text, int len, int width, bool left, bool zero) {
  int pad = width > len ? width - len : 0;
  if (!left)
    for (int i = 0; i < pad && !o.full(); ++i) o.put(zero ? '0' : ' ');
  for (int i = 0; i < len; ++i) o.put(text[i]);
  if (left)
    for (int i = 0; i < pad && !o.full(); ++i) o.put(' ');
}

int digits(char* tmp, unsigned long long v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int n = 0;
  do {
    tmp[n++] = set[v % base];
    v /= base;
  } while (v);
  for (int i = 0; i < n / 2; ++i) {
    char c = tmp[i];
    tmp[i] = tmp[n - 1 - i];
    tmp[n - 1 - i] = c;
  }
  return n;
}

int dbg_sprintf(char* out, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = dbg_vsprintf(out, format, ap);
  va_end(ap);
  return n;
}

// Hands a finished line to the trace facility. A key that the facility does
// not know (the platform has not registered the channel yet) shows the line
// on the console, so that an early assertion is not lost.
void emit(int key, int level, const char* text) {
  if (XspyGetLevel(key) < 0) {
    vx::fputs_console(text);
    return;
  }
  Xspy_p(key, level, text);
}

void error_line(int key, const char* channel, const char* what, const char* file, int line) {
  char buf[DBG_CM_TEXT_MAX + 1];
  if (dbg_sprintf(buf, "ERROR!!! %s Print, %s!!!, File = %s, Line = %d\n", channel, what, file,
                  line) < 0)
    dbg_sprintf(buf, "ERROR!!! %s Print, %s!!!, File = ?, Line = %d\n", channel, what, line);
  emit(key, kMaxLevel, buf);
}

void channel_print(int key, const char* channel, const char* file, int line, int level,
                   const char* format, va_list ap) {
  if (level < 0 || level > kMaxLevel) {
    error_line(key, channel, "level", file, line);
    return;
  }
  if (!format) {
    error_line(key, channel, "format", file, line);
    return;
  }
  char buf[DBG_CM_TEXT_MAX + 1];
  if (dbg_vsprintf(buf, format, ap) < 0) {
    error_line(key, channel, "args", file, line);
    return;
  }
  emit(key, level, buf);
}

}  // namespace

int dbg_vsprintf(char* out, const char* format, va_list ap) {
  if (!out) return -1;
  Out o{out, 0};
  if (!format) {
    out[0] = '\0';
    return -1;
  }
  for (const char* p = format; *p;) {
    if (*p != '%') {
      o.put(*p++);
      continue;
    }
    ++p;
    bool left = false, zero = false;
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') zero = true;
      else break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') {
      if (width < 10000) width = width * 10 + (*p - '0');
      ++p;
    }
    if (left) zero = false;
    char conv = *p;
    if (conv == '\0') break;  // a format ending in '%' stops
    ++p;
    char tmp[24];
    switch (conv) {
      case 's': {
        const char* s = va_arg(ap, const char*);
        if (!s) s = "(null)";
        else if (reinterpret_cast<uintptr_t>(s) <= kLowestTextAddress) {
          out[o.n] = '\0';
          return -1;
        }
        int len = 0;
        while (s[len]) ++len;
        field(o, s, len, width, left, zero);
        break;
      }
      case 'd': {
        long long v = va_arg(ap, int);
        bool neg = v < 0;
        int n = digits(tmp, (unsigned long long)(neg ? -v : v), 10, false);
        if (neg && zero) {
          o.put('-');  // the sign goes before the zero padding
          field(o, tmp, n, width - 1, false, true);
        } else if (neg) {
          char t2[24];
          t2[0] = '-';
          for (int i = 0; i < n; ++i) t2[i + 1] = tmp[i];
          field(o, t2, n + 1, width, left, false);
        } else {
          field(o, tmp, n, width, left, zero);
        }
        break;
      }
      case 'u':
        field(o, tmp, digits(tmp, va_arg(ap, unsigned), 10, false), width, left, zero);
        break;
      case 'x':
        field(o, tmp, digits(tmp, va_arg(ap, unsigned), 16, false), width, left, zero);
        break;
      case 'X':
        field(o, tmp, digits(tmp, va_arg(ap, unsigned), 16, true), width, left, zero);
        break;
      case 'c': {
        tmp[0] = (char)(va_arg(ap, int) & 0xFF);
        field(o, tmp, 1, width, left, zero);
        break;
      }
      case '%':
        o.put('%');
        break;
      default:
        break;  // an unknown conversion prints nothing
    }
  }
  out[o.n] = '\0';
  return o.n;
}

void dbg_cmPrint(const char* file, int line, int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  channel_print(g_cm_key.load(), "CM", file, line, level, format, ap);
  va_end(ap);
}

void dbg_iapPrint(const char* file, int line, int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  channel_print(g_iap_key.load(), "IAP", file, line, level, format, ap);
  va_end(ap);
}

void dbg_mirelPrint(const char* file, int line, int level, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  channel_print(g_mirel_key.load(), "Mirel", file, line, level, format, ap);
  va_end(ap);
}

void set_cm_spykey(int key) { g_cm_key.store(key); }
void set_iap_spykey(int key) { g_iap_key.store(key); }
void set_mirel_spykey(int key) { g_mirel_key.store(key); }
int get_cm_spykey() { return g_cm_key.load(); }
int get_iap_spykey() { return g_iap_key.load(); }
int get_mirel_spykey() { return g_mirel_key.load(); }

namespace {
void take_trace_keys(int cm, int iap, int mirel) {
  set_cm_spykey(cm);
  set_iap_spykey(iap);
  set_mirel_spykey(mirel);
}
}  // namespace

void xol_cm_debug_init() {
  q_assert_set_printer(dbg_cmPrint);
  main_register_cm_trace_keys(take_trace_keys);
  sim::shell_add_symbol("get_cm_spykey", &get_cm_spykey);
  sim::shell_add_symbol("get_iap_spykey", &get_iap_spykey);
  sim::shell_add_symbol("get_mirel_spykey", &get_mirel_spykey);
}
