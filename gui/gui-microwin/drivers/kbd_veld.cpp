// The console key driver (see kbd_veld.h).
#include "gui/gui-microwin/drivers/kbd_veld.h"

#include <cstring>

#include "common/common-simplemsg/q_simplemsg.h"
#include "vx_fs.h"
#include "vx_io.h"
#include "vx_net.h"

namespace {
// Turns lines typed on the console into telephone key codes. Opening selects the descriptor, a
// read takes one line from it and strips its end, and the line is then either looked up as a key
// word or, for the test call, sent on as a message. The descriptor is the shared state: while it
// is negative, reads return 0 at once.
int g_key_fd = -1;

struct Word {
  const char* word;
  uint32_t code;
};
// Matching is exact and case-sensitive; long and short spellings share a code.
const Word kWords[] = {
    {"#", 0x23}, {"*", 0x2A}, {"left", 0xF800}, {"l", 0xF800}, {"right", 0xF801}, {"r", 0xF801},
    {"up", 0xF802}, {"u", 0xF802}, {"down", 0xF803}, {"d", 0xF803}, {"volup", 0xF804}, {"vu", 0xF804},
    {"voldown", 0xF805}, {"vd", 0xF805}, {"enter", 0xF806}, {"en", 0xF806}, {"menu", 0xF807}, {"m", 0xF807},
    {"send", 0xF808}, {"escape", 0xF809}, {"es", 0xF809}, {"callend", 0xF80A}, {"flash", 0xF810},
    {"mute", 0xF811}, {"redial", 0xF812}, {"aom", 0xF813}, {"conference", 0xF815}, {"conf", 0xF815},
    {"transfer", 0xF816}, {"trans", 0xF816}, {"hold", 0xF817}, {"speaker", 0xF818}, {"spk", 0xF818},
    {"headset", 0xF819}, {"message", 0xF81A}, {"msg", 0xF81A}, {"help", 0xF81B}, {"internet", 0xF81C},
    {"hookon", 0xF820}, {"hookoff", 0xF821}, {"redraw", 0xF83A},
};
// the fixed test number the word "calling" sends
char g_test_number[] = "0212345678";
constexpr uint32_t kCallCode = Q_SIMPLEMSG_CMD('c', 'a', 'l', 'l');
}  // namespace

uint32_t kbd_word_to_key(const char* w) {
  if (!w) return 0;
  size_t n = std::strlen(w);
  // A digit key's code is its own ASCII code: "9" gives 0x39.
  if (n == 1 && w[0] >= '0' && w[0] <= '9') return (uint32_t)w[0];
  // Numbered keys count up from a base for each side: "l3" gives 0xF911 + 2 = 0xF913, "r3" gives
  // 0xFF33. A lone "l" or "r" falls through to the table as an arrow key.
  if (n == 2 && (w[0] == 'l' || w[0] == 'r') && w[1] >= '1' && w[1] <= '9')
    return (w[0] == 'l' ? 0xF911u : 0xFF31u) + (uint32_t)(w[1] - '1');
  for (const Word& e : kWords)
    if (std::strcmp(e.word, w) == 0) return e.code;
  return 0;
}

int VELD_Open() {
  // Descriptor 0 is standard input, already open, so no device is opened here.
  g_key_fd = 0;
  vx::printf("KEY driver open[key_id=%x]\n", g_key_fd);
  return g_key_fd;
}

void VELD_Close() {
  // Descriptor 0 is not closed, which leaves the console usable by others.
  if (g_key_fd > 0) vx::close(g_key_fd);
  g_key_fd = -1;
}

void VELD_GetModifierInfo(uint32_t* modifiers, uint32_t* current) {
  if (modifiers) *modifiers = 0;
  if (current) *current = 0;
}

int VELD_Read(uint32_t* key, uint32_t* modifiers, uint32_t* scancode) {
  *key = 0;
  *modifiers = 0;
  *scancode = 0;
  if (g_key_fd < 0) return 0;
  char line[512];
  int n = vx::read(g_key_fd, line, sizeof line - 1);
  if (n <= 0) return 0;
  line[n] = 0;
  // The last byte is dropped whatever it is: "up" and a newline make n = 3, and line[2] is
  // cleared. A single byte is kept as it is.
  if (n >= 2) line[n - 1] = 0;  // the line end
  kbd_line_to_key(line, key);
  return 1;
}

void kbd_line_to_key(const char* line, uint32_t* key) {
  *key = 0;
  if (line && std::strcmp(line, "calling") == 0) {
    // The length 10 counts the digits without the closing NUL; the key stays 0.
    q_simplemsg_send_with_name(0, "cm-spot", kCallCode, g_test_number, 10);
    return;
  }
  *key = kbd_word_to_key(line);
}
