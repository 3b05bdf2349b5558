// The set-up pages' edit field and the information texts (see
// setup_edit.h). The field's text is never printed: only the keys are.
#include "pform/application/uiu/setup_edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bsp/flash/sys_env.h"
#include "bsp/lcd/dispdrv.h"
#include "pform/application/main/net_services.h"
#include "pform/application/uiu/lcd_print.h"
#include "pform/application/uiu/setup_menu.h"
#include "vx_io.h"

// Holds the one edit field of the set-up pages and builds the information texts. A page opens the
// field with its initial text, passes each key to the matching RunEdit function, draws the result
// and reads the text back. All field kinds share the same buffer, position and length limit, so
// opening one replaces the contents of another. The multi-tap state matters to the text field
// alone, where repeated presses of a key replace the last character. The information texts are
// built from the environment, the network service or fixed values at each call.
char g_strEdit[EDIT_TEXT_SIZE];
int32_t g_nPosEdit = -1;
int32_t g_nMaxLenEdit = 0;
int32_t g_rtEdit[4] = {0, 0, 0, 0};
int32_t oldkey = -2;
int32_t nCount = 0;

namespace {

const uint32_t kRule = 0xB4B4B4;  // 180, 180, 180: the field's rule and cursor
constexpr int kCharWidth = 9;
constexpr int kWideField = 160;

int length() { return g_nPosEdit + 1; }

// Null opens an empty field, and longer text is cut to 79 characters. The position becomes the
// index of the last character, so an empty field gives -1 and length() gives 0.
void open(const char* initial) {
  std::snprintf(g_strEdit, sizeof g_strEdit, "%s", initial ? initial : "");
  g_nPosEdit = (int32_t)std::strlen(g_strEdit) - 1;
}

void append(char c) {
  // Position 78 is the last one allowed: it makes 79 characters and leaves byte 79 for the
  // terminator.
  if (g_nPosEdit + 2 >= EDIT_TEXT_SIZE) return;  // the buffer's own bound
  g_strEdit[++g_nPosEdit] = c;
  g_strEdit[g_nPosEdit + 1] = '\0';
}

void remove_last() {
  if (g_nPosEdit < 0) return;
  g_strEdit[g_nPosEdit--] = '\0';
}

void clear_text() {
  g_strEdit[0] = '\0';
  g_nPosEdit = -1;
}

// No key has the value -2, so the next press counts as a new key and appends instead of replacing.
void end_multitap() {
  nCount = 0;
  oldkey = -2;
}

void draw(int x, int y, int width, bool masked) {
  g_rtEdit[0] = x;
  g_rtEdit[1] = y - 2;
  g_rtEdit[2] = x + width;
  g_rtEdit[3] = y + 17;
  lcd_draw_line(x, y + 17, x + width, y + 17, kRule);
  int n = length();
  if (masked) {
    char stars[EDIT_TEXT_SIZE];
    // n is at most 79, which leaves room for the terminator in stars.
    std::memset(stars, '*', (size_t)n);
    stars[n] = '\0';
    c_printf(x, y - 2, g_fColor, g_bColor, "%s", stars);
  } else {
    c_printf(x, y - 2, g_fColor, g_bColor, "%s", g_strEdit);
  }
  // The cursor stands just behind the text: with x = 20 and three characters it covers 47 to 49.
  fill_rect_color(x + kCharWidth * n, y - 2, x + kCharWidth * n + 2, y + 17, kRule);
}

// Digits and the keys shared by the address, number and VLAN fields.
bool digit_keys(uint32_t key, int limit) {
  if (key <= 9) {
    // At the limit the digit is dropped but still reported as handled, so the caller does not try
    // it as another key.
    if (length() < limit) append((char)('0' + key));
    return true;
  }
  if (key == SETUP_KEY_CANCEL || key == SETUP_KEY_LEFT) {
    remove_last();
    return true;
  }
  if (key == SETUP_KEY_LONG_CANCEL) {
    clear_text();
    return true;
  }
  return false;
}

// Each row lists the digit first, then capitals, then small letters. Rows 0 and 1 are null, as
// RunEdit_String deals with those keys before looking here.
const char* const kRows[10] = {nullptr,     nullptr,     "2ABCabc",   "3DEFdef",   "4GHIghi",
                               "5JKLjkl",   "6MNOmno",   "7PQRSpqrs", "8TUVtuv",   "9WXYZwxyz"};

char g_ver_boot[160], g_ver_sw[160], g_ver_dsp[160], g_ver_hw[160], g_netmode[160];

// The stored number holds both parts: 203 gives "02.03", followed by the date in brackets. Without
// a version the text is "00.00"; without a date the brackets are empty. out must have room for 160
// bytes.
void version_text(char* out, const char* ver_key, const char* date_key) {
  const char* v = sys_getenv(ver_key);
  if (!v) {
    std::snprintf(out, 160, "00.00");
    return;
  }
  int n = std::atoi(v);
  const char* d = sys_getenv(date_key);
  std::snprintf(out, 160, "%2.2d.%2.2d(%s)", n / 100, n % 100, d ? d : "");
}

}  // namespace

// Leaves g_nMaxLenEdit as it was, because the address field is limited by EDIT_IP_MAX.
void OpenEdit_IP(const char* initial) { open(initial); }
void OpenEdit_Num(const char* initial, int len) {
  open(initial);
  g_nMaxLenEdit = len;
}
void OpenEdit_String(const char* initial, int len) {
  open(initial);
  g_nMaxLenEdit = len;
}

void PrintEdit_IP(int x, int y) { draw(x, y, kWideField, false); }
void PrintEdit_Index(int x, int y) { draw(x, y, kWideField, false); }
void PrintEdit_Num(int x, int y, int masked) { draw(x, y, kWideField, masked != 0); }
void PrintEdit_String(int x, int y, int masked) { draw(x, y, 10 * g_nMaxLenEdit, masked != 0); }

int RunEdit_IP(uint32_t key) {
  vx::printf("RunEdit_IP(), key = %d\n", (int)key);
  // The star key types the dot, as the keypad has none; dots count towards the 15 characters.
  if (!digit_keys(key, EDIT_IP_MAX) && key == SETUP_KEY_STAR && length() < EDIT_IP_MAX) append('.');
  return (int)key;
}

int RunEdit_Num(uint32_t key) {
  vx::printf("RunEdit_Num(), key = %d\n", (int)key);
  digit_keys(key, g_nMaxLenEdit);
  return (int)key;
}

int RunEdit_VlanString(uint32_t key) {
  vx::printf("RunEdit_VlanString(), key = %d\n", (int)key);
  // The right key types a space, which separates the entries of the list.
  if (!digit_keys(key, g_nMaxLenEdit) && key == SETUP_KEY_RIGHT && length() < g_nMaxLenEdit) append(' ');
  return (int)key;
}

int RunEdit_String(uint32_t key) {
  vx::printf("RunEdit_String(), key = %d\n", (int)key);
  if (key == SETUP_KEY_END || key == SETUP_KEY_OK) return (int)key;
  if (key == SETUP_KEY_CANCEL || key == SETUP_KEY_LEFT) {
    // Ending the multi-tap matters here: otherwise the next press of the same key would overwrite
    // the character before the removed one.
    end_multitap();
    remove_last();
    return (int)key;
  }
  if (key == SETUP_KEY_RIGHT) {
    // Accepts the current letter, so the same key can be used for the next one: 2, right, 2 gives
    // "22", while 2, 2 gives "A".
    end_multitap();
    return (int)key;
  }
  if (key == SETUP_KEY_LONG_CANCEL) {
    clear_text();
    end_multitap();
    return (int)key;
  }
  if (g_nPosEdit > g_nMaxLenEdit) return (int)key;  // the text is full
  if (key == 0 || key == 1 || key == SETUP_KEY_STAR || key == SETUP_KEY_SHARP) {
    append(key == 0 ? '0' : key == 1 ? '1' : key == SETUP_KEY_STAR ? '*' : '#');
    end_multitap();
    return (int)key;
  }
  if (key >= 2 && key <= 9) {
    if ((int32_t)key != oldkey) nCount = 0;
    const char* row = kRows[key];
    // The count wraps round the row: key 2 has seven characters, so its eighth press shows "2"
    // again.
    char c = row[nCount % (int)std::strlen(row)];
    ++nCount;
    if ((int32_t)key != oldkey) {
      append(c);
      oldkey = (int32_t)key;
    } else if (g_nPosEdit >= 0) {
      g_strEdit[g_nPosEdit] = c;
    } else {
      // The text can be empty while oldkey still matches, as after reopening the field, and then
      // there is no character to replace.
      append(c);
    }
  }
  return (int)key;
}

// Returns the shared buffer itself, so a caller that needs the text after the next open must copy
// it.
const char* GetStrEdit_IP() { return g_strEdit; }
const char* GetStrEdit_Num() { return g_strEdit; }
const char* GetStrEdit_String() { return g_strEdit; }
// Clears just the drawn rectangle; the text stays readable after closing.
void CloseEdit_IP() { std::memset(g_rtEdit, 0, sizeof g_rtEdit); }
void CloseEdit_Num() { std::memset(g_rtEdit, 0, sizeof g_rtEdit); }
void CloseEdit_String() { std::memset(g_rtEdit, 0, sizeof g_rtEdit); }

int GetCharWidthB(int) { return kCharWidth; }
int GetStringWidth(const char* text) { return text ? kCharWidth * (int)std::strlen(text) : 0; }

const char* get_versioninfo_bootrom() {
  version_text(g_ver_boot, "BOOT_VER", "BOOT_DATE");
  return g_ver_boot;
}

const char* get_versioninfo_sw() {
  const char* idx = sys_getenv("IMAGE_INDEX");
  // A missing index counts as 0 and gives "00.00"; 1 and 2 choose the version of that image.
  int i = (idx ? std::atoi(idx) : 0) & 0xFF;
  if (i == 1) version_text(g_ver_sw, "IMAGE1_VER", "IMAGE1_DATE");
  else if (i == 2) version_text(g_ver_sw, "IMAGE2_VER", "IMAGE2_DATE");
  else if (i == 0) std::snprintf(g_ver_sw, sizeof g_ver_sw, "00.00");
  return g_ver_sw;
}

const char* get_versioninfo_dsp() {
  version_text(g_ver_dsp, "DSP_VER", "DSP_DATE");
  return g_ver_dsp;
}

const char* get_versioninfo_hw() {
  std::snprintf(g_ver_hw, sizeof g_ver_hw, "02.00");
  return g_ver_hw;
}

const char* get_macaddrinfo() {
  static char text[160];
  uint8_t m[6] = {0, 0, 0, 0, 0, 0};
  platform_net().hwu_get_mac_address(m);
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

const char* get_netmodeinfo() {
  const char* mode = sys_getenv("NETWORK_MODE");
  std::string m = mode ? mode : "";
  if (m == "STATIC") {
    std::snprintf(g_netmode, sizeof g_netmode, "MANUAL");
  } else if (m == "DHCP") {
    const char* pnp = sys_getenv("PNP_ENABLE");
    // Plug and play is a variant of DHCP, so PNP_ENABLE is read in this mode alone and must be
    // exactly "TRUE".
    std::snprintf(g_netmode, sizeof g_netmode, "%s", pnp && std::strcmp(pnp, "TRUE") == 0 ? "PNP(DHCP)" : "DHCP");
  } else if (m == "PPPD") {
    std::snprintf(g_netmode, sizeof g_netmode, "PPPoE DYNAMIC");
  } else if (m == "PPPS") {
    std::snprintf(g_netmode, sizeof g_netmode, "PPPoE MANUAL");
  }
  return g_netmode;
}
