// The IAP header's encoder and decoder, its two templates and the name
// tables of the IAP traces (indexed by sid; a null entry has no name).
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"

#include "cm/xol-cm-base/xol_cm_debug.h"

// Converts the ten header bytes to an IapHeader and back with explicit shifts, so host byte order
// and struct padding play no part. A sender's header goes from a template through the decoder,
// gets its length, port and dtask, and is written out by the encoder; a trace decodes a finished
// datagram and prints it. The name lookup works apart from this, from mid and sid alone. The
// functions keep no state and check no pointers, so the caller supplies ten readable or writable
// bytes.
const uint8_t _header[IAP_HEADER_SIZE] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x02, 0x8B, 0x10, 0x11};
// Differs from _header in bytes 6 and 7 only (06 10 instead of 02 8B). Since
// iap_header_from_template overwrites dtask, byte 7, the stask, is the difference that survives
// into a datagram built that way.
const uint8_t _header_kp[IAP_HEADER_SIZE] = {0x7E, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0x06, 0x10, 0x10, 0x11};

// Reads exactly ten bytes and judges none of them: a wrong magic or a length that disagrees with
// the datagram is returned as it stands, for the caller to compare.
IapHeader iap_header_decode(const uint8_t* p) {
  IapHeader h;
  h.magic = p[0];
  h.system_flag = p[1];
  // The bytes are promoted to int before the shift, so the high one is not lost: 0x17 and 0x70
  // give 0x1770, which is 6000.
  h.port = (uint16_t)(p[2] << 8 | p[3]);
  h.length = (uint16_t)(p[4] << 8 | p[5]);
  h.dtask = p[6];
  h.stask = p[7];
  h.main_id = p[8];
  h.sub_id = p[9];
  return h;
}

// The exact inverse of iap_header_decode. It touches bytes 0 to 9 only, so a body already in the
// buffer survives.
void iap_header_encode(uint8_t* p, const IapHeader& h) {
  p[0] = h.magic;
  p[1] = h.system_flag;
  p[2] = (uint8_t)(h.port >> 8);
  // The cast keeps the low eight bits: port 6000 (0x1770) is stored as 0x17 above and 0x70 here.
  p[3] = (uint8_t)h.port;
  p[4] = (uint8_t)(h.length >> 8);
  p[5] = (uint8_t)h.length;
  p[6] = h.dtask;
  p[7] = h.stask;
  p[8] = h.main_id;
  p[9] = h.sub_id;
}

// The magic, system_flag, stask, main_id and sub_id come from the template. The body is neither
// cleared nor filled, so a caller that wants it zeroed must do that itself, before it writes body
// fields.
void iap_header_from_template(uint8_t* p, const uint8_t* tmpl, uint16_t length, uint16_t port, uint8_t dtask) {
  IapHeader h = iap_header_decode(tmpl);
  // Must count header and body together: a 14-byte EVENT_DATA message stores 00 0E in bytes 4 and
  // 5.
  h.length = length;
  h.port = port;
  h.dtask = dtask;
  iap_header_encode(p, h);
}

// A macro rather than a function, so that __FILE__ and __LINE__ name the tracing line itself.
#define IAP_TRACE(level, ...) dbg_iapPrint(__FILE__, __LINE__, (level), __VA_ARGS__)

// The length guards the two body bytes only; the header is decoded before any test, so callers
// must rule out datagrams under ten bytes first, as trace_send does.
void iap_trace_header(const char* way, const uint8_t* p, int length, int level) {
  IapHeader h = iap_header_decode(p);
  IAP_TRACE(level, "          --- IAP Packet %s -------------------------", way);
  IAP_TRACE(level, "                header->magic = 0x%02x", h.magic);
  IAP_TRACE(level, "          header->system_flag = 0x%02x", h.system_flag);
  IAP_TRACE(level, "                 header->port = 0x%04x", h.port);
  IAP_TRACE(level, "               header->length = 0x%04x", h.length);
  IAP_TRACE(level, "                header->dtask = 0x%02x", h.dtask);
  IAP_TRACE(level, "                header->stask = 0x%02x", h.stask);
  IAP_TRACE(level, "              header->main_id = 0x%02x", h.main_id);
  IAP_TRACE(level, "               header->sub_id = 0x%02x", h.sub_id);
  // Byte 10 exists from a length of 11 and byte 11 from 12. A header-only datagram therefore shows
  // 0 for both, which looks the same as a real 0.
  IAP_TRACE(level, "                     msg->mid = 0x%02x", length > 10 ? p[10] : 0);
  IAP_TRACE(level, "                     msg->sid = 0x%02x", length > 11 ? p[11] : 0);
}

// An entry's position is its sid: the 15 leading nulls put NORMAL_DGP_DATE at 0x0F, and the last
// entry is 0x47. Name a new sid by replacing its null in place, because an inserted entry would
// shift all later names.
const char* const NORMAL_EVENT_str[72] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "NORMAL_DGP_DATE", "NORMAL_DURATION", "NORMAL_LED", "NORMAL_DGP_MSG",
    "NORMAL_DGP_LCD", "NORMAL_DGP_TONE", "NORMAL_DGP_VOL", "NORMAL_DGP_BRNG", "NORMAL_DGPBTON",
    "NORMAL_DGPRING", "NORMAL_DGPINST", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "NORMAL_DGP_RINGLED", nullptr, nullptr, "NORMAL_PAGE_ALL", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "NORMAL_DISP_INFO",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "NORMAL_DSP_VALUE",
};

// Positional like the table above, for class 0x11: LARGE_LINK_TEST sits at index 54, which is
// IAP_SID_LINK_TEST (0x36).
const char* const LARGE_EVENT_str[176] = {
    "LARGE_INITIAL_IND", "LARGE_VERS_CHECK", "LARGE_CALL_RESP", "LARGE_CALL_STATUS", "LARGE_IDLE_STATUS",
    "LARGE_CALL_NUMBER", "LARGE_CALL_NAME", "LARGE_DIAL_NUMBER", "LARGE_DIAL_NAME", "LARGE_PHONE_DB0",
    "LARGE_PHONE_DB1", "LARGE_PHONE_DB2", "LARGE_PHONE_DB3", "LARGE_ONOFF_DISP", "LARGE_PMSG_TXT",
    "LARGE_VDIAL_NUMBER", nullptr, "LARGE_SOFT_MENU", "LARGE_SOFT_LIST", "LARGE_PROG_KEY", "",
    "LARGE_KEY_ENBLOC", "LARGE_CONF_START", "LARGE_CONF_END", "LARGE_CONF_GROUP", nullptr,
    "LARGE_CONF_STATUS", "LARGE_CONF_MEMBER", "LARGE_CONF_TRANS", "LARGE_IDLE_SCREEN", "LARGE_LED_DATA",
    "LARGE_SPOT_NEWS", "LARGE_SPOT_CALL", nullptr, "LARGE_TEXT_MSG", "LARGE_TEXT_RECV", "LARGE_TEXT_START",
    "LARGE_SMS_RECV", "LARGE_SMS_SEND", "LARGE_SMS_OPEN", "LARGE_SMS_CLEAR", "LARGE_SMS_TEXT",
    "LARGE_SMS_ALLREQ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "LARGE_SYS_RESET",
    "LARGE_SMS_CANCEL", "LARGE_AUDIO_CTRL", "LARGE_CALL_DICONNECT", "LARGE_MISSED_CALL", "LARGE_LINK_TEST",
    "LARGE_SPOT_CHOICE", "LARGE_TODC_YEAR", "LARGE_SPOT_INFO", "LARGE_EXEC_STATE", "LARGE_EXEC_FIXED",
    "LARGE_EXEC_DATA", nullptr, "LARGE_ERROR_RESP", "LARGE_DISP_INFO", "LARGE_SMS_SENDED", nullptr,
    "LARGE_SMS_CANCELED", "LARGE_BGM_STATE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "LARGE_VIDEO_CONN", nullptr, "LARGE_DIAL_NUMBER_EXT",
    "LARGE_ISDN_FWD", "LARGE_CID_DISP_ADD", "LARGE_CALL_ANS", "LARGE_CALL_RLS", nullptr, "LARGE_MCS_MEMBER",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, "LARGE_ICON_STATUS", "LARGE_LCDKEY_MODE", "LARGE_VOL_WINDOW", "LARGE_VIDEO_RESEND", nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, "LARGE_LOGOUT_REQ", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "LARGE_SOFT_IDLE", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "LARGE_PHONE_DB5", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "AOM_ALIVE_REQ", "AOM_ALIVE_RES", "AOM_INFO_SET", "AOM_INFO_SET_OK", nullptr, nullptr,
};

// Serves both WIDE classes, 0x27 and 0x29. WIDE_TEXT_STOP stands at 32 and at 43, so only the sid
// printed beside the name tells the two apart.
const char* const WIDE_EVENT_str[102] = {
    "WIDE_EVENT_DATA", "WIDE_PHONE_START", "WIDE_INITIAL_REQ", "WIDE_UPGRADE_LOCK", "WIDE_PROGRAM_BUSY",
    "WIDE_DIGIT_STR", "WIDE_PHONE_DB0", nullptr, nullptr, nullptr, "WIDE_PROGRAM_MSG", "WIDE_VDIAL_NUMBER",
    nullptr, "WIDE_SOFT_KEY", "WIDE_PROG_KEY", "WIDE_CONF_GROUP", nullptr, "WIDE_CONF_DIAL", "WIDE_CONF_SET",
    "WIDE_CONF_DELETE", "WIDE_CONF_ADD", "WIDE_CONF_TRANS", "WIDE_TEXT_MSG", "WIDE_TEXT_SEND",
    "WIDE_SMS_SEND", "WIDE_SMS_OPEN", "WIDE_SMS_CLEAR", "WIDE_SMS_TEXT", "WIDE_DATA_REQ", nullptr, nullptr,
    "WIDE_SMS_CANCEL", "WIDE_TEXT_STOP", "WIDE_SPOT_CHOICE", "WIDE_EXEC_STATE", "WIDE_EXEC_DATA", nullptr,
    nullptr, nullptr, "WIDE_INITIAL_END", nullptr, nullptr, nullptr, "WIDE_TEXT_STOP", nullptr, nullptr,
    nullptr, nullptr, nullptr, "WIDE_LOGOUT_RESP", nullptr, nullptr, nullptr, nullptr, "WIDE_LINK_TEST",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "WIDE_HANDSET_MODE",
};

// The class picks the table and each bound is tested before the index is used. For example 0x27
// with 0x05 gives WIDE_DIGIT_STR, while an unknown class or a sid past the table's end gives null.
// The result points to static text and must not be freed.
const char* iap_message_name(uint8_t mid, uint8_t sid) {
  const char* name = nullptr;
  if (mid == IAP_MID_NORMAL && sid < IAP_NORMAL_NAMES) {
    // A gap from 0x0F on gets the generic name below, so sid 0x1A becomes NORMAL_EVENT, while sid
    // 0x05 stays null.
    name = NORMAL_EVENT_str[sid];
    // the NORMAL events the telephone takes without a handler of their own
    if (!name && sid >= IAP_NORMAL_FIRST_SID) name = "NORMAL_EVENT";
  }
  else if (mid == IAP_MID_LARGE && sid < IAP_LARGE_NAMES) name = LARGE_EVENT_str[sid];
  else if ((mid == IAP_MID_WIDE_27 || mid == IAP_MID_WIDE_29) && sid < IAP_WIDE_NAMES) name = WIDE_EVENT_str[sid];
  // Folds an empty entry into null, so callers need to test the pointer only.
  return name && *name ? name : nullptr;
}
