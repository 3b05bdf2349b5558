// The configuration tree: the 48 entries with their built-in defaults, the
// look-ups by uid, by (section, entry) and by name, setting and resetting
// with the state rule and the change counter, and the validate and flush
// callbacks (with a dispatcher for several flush callbacks on one entry).
#include <cstdio>
#include <cstring>

#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_assert.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/datatypes/q_list.h"

namespace {

// Keeps each setting as a record holding both a default and a current value, with the state bits
// in its flags deciding which one counts. The records are filled from a constant table while
// static objects are initialised, and again on a power-on reset. Reads by name or by section end
// in q_confs_get, and writes in q_confs_set or q_confs_del; both pass accepted changes to
// flush_step, which moves the state and may run the entry's callback. Callbacks left due wait for
// q_confs_flush. The change counter tells the INI writer whether a save is needed.
constexpr int32_t ip4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return static_cast<int32_t>((a << 24) | (b << 16) | (c << 8) | d);
}

// Deployment settings of this telephone: the log and time servers stay on
// the telephone itself until an INI file names real ones.
const char kDefLogServ[] = "127.0.0.1";
const char kDefTimeServ1[] = "127.0.0.1";
const char kDefTimeServ2[] = "127.0.0.1";

// the text buffers of the settable string entries (maximum + 1 bytes)
char buf_user_pw[6 + 1];
// Each size must equal the max column of the matching kBuiltin row plus one, because fill_defaults
// clears max + 1 bytes and q_confs_set writes the terminator at index max at the latest.
char buf_log_serv[16 + 1];
char buf_server1[30 + 1];
char buf_server2[30 + 1];
char buf_bl_start[2 + 1];
char buf_bl_end[2 + 1];

constexpr uint32_t S = Q_CONFS_F_SETTABLE;
constexpr uint32_t T = Q_CONFS_F_STRING;

struct Builtin {
  int32_t sid;
  intptr_t def;
  uint32_t flags;
  int32_t min, max;
  char* buffer;   // string entries
};

intptr_t txt(const char* s) { return reinterpret_cast<intptr_t>(s); }

// The row number serves as uid, as eid and as index into confs_ent_name, so a new row needs its
// name and its uid constant at the same position. Rows of one section must stay together and the
// sections in ascending order, because fill_defaults finds each section by counting consecutive
// rows. Equal min and max switch the range check off for integers; for strings max is the text
// length.
const Builtin kBuiltin[Q_CONFS_MAX_UID] = {
    {0, 0, S, 0, 0, nullptr},                               // Language
    {0, txt("46-9-380-1275"), T, 0, 13, nullptr},           // AdminPw: not settable
    {0, 4, S, 0, 0, nullptr},                               // UserPwMax
    {0, 1, S, 0, 0, nullptr},                               // UserPwMode
    {0, txt("8391"), S | T, 0, 6, buf_user_pw},             // UserPassword
    {0, 0, S, 0, 0, nullptr},                               // ConferenceModel
    {0, 0, S, 0, 0, nullptr},                               // RingType
    {0, 6000, S, 0, 0, nullptr},                            // Port
    {0, 9000, S, 0, 0, nullptr},                            // RtpPort
    {0, 1, S, 0, 0, nullptr},                               // Codec
    {0, txt(kDefLogServ), S | T, 0, 16, buf_log_serv},      // LogServIP
    {0, 1514, S, 0, 0, nullptr},                            // LogServPort
    {0, 9, S, 0, 24, nullptr},                              // TimeZone
    {0, ip4(192, 168, 10, 1), S, 0, 0, nullptr},            // NatPrvNetwork
    {0, ip4(192, 168, 10, 0), S, 0, 0, nullptr},            // NatPrvNetrange
    {0, ip4(255, 255, 255, 0), S, 0, 0, nullptr},           // NatPrvNetmask
    {0, ip4(192, 168, 10, 1), S, 0, 0, nullptr},            // DhcpSid
    {0, ip4(255, 255, 255, 0), S, 0, 0, nullptr},           // DhcpNetmask
    {0, -1, S, 0, 0, nullptr},                              // DhcpLease
    {0, ip4(192, 168, 10, 255), S, 0, 0, nullptr},          // DhcpBroadcast
    {0, ip4(192, 168, 10, 11), S, 0, 0, nullptr},           // DhcpIppoolStart
    {0, 50, S, 0, 0, nullptr},                              // DhcpIppoolMax
    {0, 64, S, 0, 0, nullptr},                              // DhcpTtl
    {0, 1500, S, 0, 0, nullptr},                            // DhcpMtu
    {0, 3600, S, 0, 0, nullptr},                            // DhcpRenewalTime
    {0, 5400, S, 0, 0, nullptr},                            // DhcpRebindTime
    {1, 7200, S, 0, 0, nullptr},                            // Refresh
    {1, txt(kDefTimeServ1), S | T, 0, 30, buf_server1},     // Server1
    {1, txt(kDefTimeServ2), S | T, 0, 30, buf_server2},     // Server2
    {1, 0, S, 0, 0, nullptr},                               // GmtOffset
    {2, 0, S, 0, 0, nullptr},                               // BackGround
    {2, 0, S, 0, 0, nullptr},                               // MenuType
    {2, 4, S, 0, 0, nullptr},                               // Brightness
    {2, 1, S, 0, 0, nullptr},                               // KeySound
    {2, 0, S, 0, 0, nullptr},                               // ColorScheme
    {2, 0, S, 0, 0, nullptr},                               // SoftMenuVersion
    {3, 0, S, 0, 0, nullptr},                               // MsgBell
    {3, 0, S, 0, 0, nullptr},                               // MsgContent
    {3, 0, S, 0, 0, nullptr},                               // MsgInterval
    {4, 0, S, 0, 0, nullptr},                               // MyPhoneScreen
    {4, 1, S, 0, 0, nullptr},                               // MyPhoneEnbloc
    {4, 1, S, 0, 0, nullptr},                               // MyPhoneProtect
    {4, 0, S, 0, 0, nullptr},                               // MyPhoneBacklightTimeout
    {4, 2, S, 0, 0, nullptr},                               // SetupAOMPage
    {4, txt("8"), S | T, 0, 2, buf_bl_start},               // BacklightTimeStart
    {4, txt("8"), S | T, 0, 2, buf_bl_end},                 // BacklightTimeEnd
    {4, 0, S, 0, 0, nullptr},                               // UserDefinedFontColor
    {5, 5060, 0, 0, 0, nullptr},                            // SipPort: not settable
};

constexpr int kMaxTextLen = 1024;   // a new text is measured up to this many characters
// The heads and the nodes have separate pools of this size, shared by all entries: one head for
// each entry that gets a list, one node for each registered callback.
constexpr int kMultiPool = 20;      // list heads and nodes for several flush callbacks

// one further flush callback of an entry, kept in the entry's intrusive list
struct MultiNode {
  // Must stay the first member: _q_confs_multi_callback casts the list's node pointer straight
  // back to MultiNode.
  tagQDlist2Node link;
  QConfsFlush pfnFlush;
  void* arg;
};

tagQDlist2* g_heads;
MultiNode* g_nodes;
int g_heads_used, g_nodes_used;

// Overwrites every record, its callbacks included, so callbacks have to be registered again
// afterwards. The default text of a string entry is not copied into its buffer; the default state
// makes readers use def instead.
void fill_defaults() {
  for (int uid = 0; uid < Q_CONFS_MAX_UID; ++uid) {
    const Builtin& b = kBuiltin[uid];
    tagQConfsEnt& e = confs_ent[uid];
    e.sid = b.sid;
    e.eid = uid;
    e.uid = uid;
    e.def = b.def;
    e.flags = b.flags;
    e.cbTbl = tagQConfsCb{nullptr, nullptr, 0, nullptr};
    e.min = b.min;
    e.max = b.max;
    if (b.flags & T) {
      if (b.buffer) std::memset(b.buffer, 0, size_t(b.max) + 1);
      // For a string, cur is the address of the buffer and stays so; q_confs_set changes the bytes
      // behind it. An entry without a buffer gets null here.
      e.cur = reinterpret_cast<intptr_t>(b.buffer);
    } else {
      e.cur = b.def;
    }
  }
  // Cuts the table into sections by running length. Section 0 takes rows 0 to 25, so first becomes
  // 26 and section 1 starts at Refresh with 4 rows, which puts section 2 at row 30.
  int first = 0;
  for (int sid = 0; sid < Q_CONFS_MAX_SID; ++sid) {
    int n = 0;
    while (first + n < Q_CONFS_MAX_UID && kBuiltin[first + n].sid == sid) ++n;
    confs_sec[sid] = tagQConfsSec{sid, n, &confs_ent[first]};
    first += n;
  }
  confs_changed = 0;
}

// Runs the fill during static initialisation. It must stay below kBuiltin, since objects of one
// source file are initialised in the order of their definitions and the table has to be ready
// first.
const bool g_filled = (fill_defaults(), true);

bool uid_ok(int uid) { return uid >= 0 && uid < Q_CONFS_MAX_UID; }

uint32_t state_of(const tagQConfsEnt* e) { return e->flags & Q_CONFS_STATE_MASK; }
// Replaces only the low 8 bits, so the settable and string bits survive each change of state.
void set_state(tagQConfsEnt* e, uint32_t st) {
  e->flags = (e->flags & ~Q_CONFS_STATE_MASK) | st;
}

// The state after a change or a reset, running a flush callback that is due at once.
void flush_step(tagQConfsEnt* e, bool reset) {
  // Without a callback nothing can be due, so the entry goes directly to its final state.
  if (!e->cbTbl.pfnFlush) {
    set_state(e, reset ? Q_CONFS_ST_DEFAULT : Q_CONFS_ST_CHANGED);
    return;
  }
  if (!e->cbTbl.cbopt) q_assert_text("pent->cbTbl.cbopt");
  // The due state is set before the callback runs because it already selects the right value: a
  // callback that reads the entry gets the new value after a change and the default after a reset.
  set_state(e, reset ? Q_CONFS_ST_RESET_DUE : Q_CONFS_ST_FLUSH_DUE);
  if (e->cbTbl.cbopt & Q_CONFS_CB_AT_ONCE) {
    e->cbTbl.pfnFlush(e->uid, e->cbTbl.arg);
    set_state(e, reset ? Q_CONFS_ST_DEFAULT : Q_CONFS_ST_CHANGED);
  }
  // a deferred flush (option 4) runs at the next q_confs_flush with bit 4;
  // an explicit one (option 2) at the next q_confs_flush
}

// Walks the entries in uid order and runs a due callback when its options share a bit with bits.
// Called through q_confs_flush(4), bits is 6, so callbacks registered with option 2 or 4 both run.
int _q_confs_flush(uint32_t bits) {
  if (!bits) q_assert_text("opt");
  // bit 4 would cancel a pending deferred flush: none is ever armed
  for (auto& e : confs_ent) {
    // The state is kept from before the callback, since it decides afterwards whether the entry
    // ends as changed or as default.
    uint32_t st = state_of(&e);
    if ((st == Q_CONFS_ST_FLUSH_DUE || st == Q_CONFS_ST_RESET_DUE) && e.cbTbl.pfnFlush &&
        (e.cbTbl.cbopt & bits)) {
      e.cbTbl.pfnFlush(e.uid, e.cbTbl.arg);
      set_state(&e, st == Q_CONFS_ST_FLUSH_DUE ? Q_CONFS_ST_CHANGED : Q_CONFS_ST_DEFAULT);
    }
  }
  return 0;
}

// Stands in as the single flush callback of an entry that has several; its argument is the list
// head that q_confs_reg_cb stored. The next pointer is read after the callback returns, so a
// callback must not release the list, as a power-on reset would.
void _q_confs_multi_callback(int uid, void* argument) {
  auto* head = static_cast<tagQDlist2*>(argument);
  for (tagQDlist2Node* n = head ? head->first : nullptr; n; n = n->next) {
    auto* p = reinterpret_cast<MultiNode*>(n);
    if (!p->pfnFlush) {
      q_assert_text("p->pfnFlush");
      continue;
    }
    p->pfnFlush(uid, p->arg);
  }
}

// Searches only the given section, so an entry id that exists in another section gives null. For
// example, section 1 with entry 30 finds nothing, because BackGround belongs to section 2.
const tagQConfsEnt* find_std(int sid, int eid) {
  if (sid < 0 || sid >= Q_CONFS_MAX_SID) return nullptr;
  const tagQConfsSec& s = confs_sec[sid];
  for (int i = 0; i < s.count; ++i)
    if (s.ent[i].eid == eid) return &s.ent[i];
  return nullptr;
}

int find_name(const char* const* names, int count, const char* text) {
  for (int i = 0; i < count; ++i)
    if (!std::strcmp(names[i], text)) return i;
  return -1;
}

// Formats a name of the caller's own format; a null format names nothing.
void format_name(char* name, size_t size, const char* format, va_list ap) {
  // An empty name matches no section or entry, so a null format makes the look-up fail in the
  // normal way.
  name[0] = 0;
  if (format) std::vsnprintf(name, size, format, ap);
}

int get_uid_v(int mode, int id, const char* format, va_list ap) {
  // The longest entry name, MyPhoneBacklightTimeout, has 23 characters, so a name cut at 29 cannot
  // turn into a match.
  char name[30];   // at most 29 characters
  format_name(name, sizeof name, format, ap);
  int uid = -1;
  if (mode == 1) {
    if (id < 0 || id >= Q_CONFS_MAX_SID) {
      q_assert_text("se < _MAX_SID");
      return -1;
    }
    const tagQConfsSec& s = confs_sec[id];
    for (int i = 0; i < s.count && uid < 0; ++i)
      if (!std::strcmp(confs_ent_name[s.ent[i].eid], name)) uid = s.ent[i].uid;
  } else if (mode == 0) {
    if (id < 0 || id >= Q_CONFS_MAX_EID) {
      q_assert_text("se < _MAX_EID");
      return -1;
    }
    // The section name has to be the one that really holds the entry: id 27 with "TimeServer"
    // gives uid 27, with "System" it gives -1.
    int sid = find_name(confs_sec_name, Q_CONFS_MAX_SID, name);
    if (const tagQConfsEnt* e = sid < 0 ? nullptr : find_std(sid, id)) uid = e->uid;
  }
  if (uid < 0) q_assert_text("uid >= 0");
  return uid;
}

}  // namespace

tagQConfsEnt confs_ent[Q_CONFS_MAX_UID];
tagQConfsSec confs_sec[Q_CONFS_MAX_SID];
const char* const confs_sec_name[Q_CONFS_MAX_SID] = {"System",  "TimeServer", "Applications",
                                                     "Message", "MyPhone",    "OpenSip"};
const char* const confs_ent_name[Q_CONFS_MAX_EID] = {
    "Language",        "AdminPw",         "UserPwMax",       "UserPwMode",
    "UserPassword",    "ConferenceModel", "RingType",        "Port",
    "RtpPort",         "Codec",           "LogServIP",       "LogServPort",
    "TimeZone",        "NatPrvNetwork",   "NatPrvNetrange",  "NatPrvNetmask",
    "DhcpSid",         "DhcpNetmask",     "DhcpLease",       "DhcpBroadcast",
    "DhcpIppoolStart", "DhcpIppoolMax",   "DhcpTtl",         "DhcpMtu",
    "DhcpRenewalTime", "DhcpRebindTime",  "Refresh",         "Server1",
    "Server2",         "GmtOffset",       "BackGround",      "MenuType",
    "Brightness",      "KeySound",        "ColorScheme",     "SoftMenuVersion",
    "MsgBell",         "MsgContent",      "MsgInterval",     "MyPhoneScreen",
    "MyPhoneEnbloc",   "MyPhoneProtect",  "MyPhoneBacklightTimeout", "SetupAOMPage",
    "BacklightTimeStart", "BacklightTimeEnd", "UserDefinedFontColor", "SipPort"};
uint32_t confs_changed;

// For a string entry the result points at the default text or at the entry's own buffer, not at a
// copy. A later q_confs_set can therefore change the text under a caller that kept the pointer.
intptr_t q_confs_get(int uid) {
  if (!uid_ok(uid)) {
    q_assert_text("uid >= 0 && uid < _MAX_UID");
    return -1;
  }
  (void)g_filled;
  return q_confs_effective(&confs_ent[uid]);
}

// Checks come first and leave the entry untouched on refusal. A value equal to the one in force
// returns 0 without a callback or a count, and a value equal to the default puts the entry back
// into its default state.
int q_confs_set(int uid, intptr_t value) {
  if (!uid_ok(uid)) {
    q_assert_text("uid >= 0 && uid < _MAX_UID");
    return -1;
  }
  tagQConfsEnt* e = &confs_ent[uid];
  if (!(e->flags & Q_CONFS_F_SETTABLE)) return -1;
  if (e->cbTbl.pfnValidate) {
    // The validator sees the value as the caller gave it, before a text is cut or a range is
    // checked, and its own negative code is handed back to the caller.
    int v = e->cbTbl.pfnValidate(uid, value, e->cbTbl.arg);
    if (v < 0) return v;
  }
  bool back;
  if (e->flags & Q_CONFS_F_STRING) {
    const char* text = reinterpret_cast<const char*>(value);
    char* buf = reinterpret_cast<char*>(e->cur);
    if (!text || !buf) return -1;
    int len = int(::strnlen(text, kMaxTextLen));
    // Longer text is cut, not refused: "12345678" for UserPassword, with a maximum of 6, is stored
    // as "123456". The comparison below uses the cut length, so setting the same long text again
    // counts as unchanged.
    if (len > e->max) len = e->max;
    const char* eff = reinterpret_cast<const char*>(q_confs_effective(e));
    if (int(std::strlen(eff)) == len && !std::memcmp(eff, text, size_t(len))) return 0;
    // The source may overlap the buffer, for instance when a caller passes a pointer it got from
    // q_confs_get before the entry was reset, so memcpy would not do.
    std::memmove(buf, text, size_t(len));
    buf[len] = 0;
    back = !std::strcmp(buf, reinterpret_cast<const char*>(e->def));
  } else {
    int32_t v = static_cast<int32_t>(value);
    if (e->min != e->max) {
      if (e->min >= e->max) q_assert_text("pent->min < pent->max");
      // Both ends are allowed: TimeZone takes 0 to 24 and refuses 25.
      if (v < e->min || v > e->max) return -1;
    }
    if (v == static_cast<int32_t>(q_confs_effective(e))) return 0;
    e->cur = v;
    back = v == static_cast<int32_t>(e->def);
  }
  // Going back to the default counts as a reset. KeySound set to 0 and then to 1 ends in the
  // default state, and the INI writer leaves it out.
  flush_step(e, back);
  ++confs_changed;
  return 1;
}

// Leaves cur alone and changes only the state, so the old value stays in memory but is no longer
// in force. Entries already at their default, or with a reset still due, are skipped and not
// counted in the result.
int q_confs_del(int uid) {
  int from = 0, to = Q_CONFS_MAX_UID;
  if (uid >= 0) {
    if (!uid_ok(uid)) {
      q_assert_text("uid >= 0 && uid < _MAX_UID");
      return 0;
    }
    from = uid;
    to = uid + 1;
  }
  int n = 0;
  for (int i = from; i < to; ++i) {
    tagQConfsEnt* e = &confs_ent[i];
    uint32_t st = state_of(e);
    if (!(e->flags & Q_CONFS_F_SETTABLE)) continue;
    if (st != Q_CONFS_ST_CHANGED && st != Q_CONFS_ST_FLUSH_DUE) continue;
    // A reset counts as a change because q_confs_save does nothing while the counter is 0;
    // otherwise the entry's old line would stay in the file and be loaded at the next start.
    ++confs_changed;
    flush_step(e, true);
    ++n;
  }
  return n;
}

intptr_t q_confs_get_std(int sid, int eid) {
  const tagQConfsEnt* e = find_std(sid, eid);
  if (!e) {
    q_assert_text("pent");
    return -1;
  }
  return q_confs_get(e->uid);
}

int q_confs_set_std(int sid, int eid, intptr_t value) {
  const tagQConfsEnt* e = find_std(sid, eid);
  if (!e) {
    q_assert_text("pent");
    return -1;
  }
  return q_confs_set(e->uid, value);
}

int q_confs_del_std(int sid, int eid) {
  const tagQConfsEnt* e = find_std(sid, eid);
  if (!e) {
    q_assert_text("pent");
    return -1;
  }
  return q_confs_del(e->uid);
}

int q_confs_get_sid(const char* format, ...) {
  char name[50];   // at most 49 characters
  va_list ap;
  va_start(ap, format);
  format_name(name, sizeof name, format, ap);
  va_end(ap);
  return find_name(confs_sec_name, Q_CONFS_MAX_SID, name);
}

int q_confs_get_eid(const char* format, ...) {
  char name[50];
  va_list ap;
  va_start(ap, format);
  format_name(name, sizeof name, format, ap);
  va_end(ap);
  return find_name(confs_ent_name, Q_CONFS_MAX_EID, name);
}

int q_confs_get_uid(int mode, int id, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int uid = get_uid_v(mode, id, format, ap);
  va_end(ap);
  return uid;
}

// A failed look-up gives uid -1, which q_confs_get turns into -1. An integer entry such as
// DhcpLease can hold -1 as its real value, so the result alone does not prove an error.
intptr_t q_confs_gets(int eid, const char* section_format, ...) {
  va_list ap;
  va_start(ap, section_format);
  int uid = get_uid_v(0, eid, section_format, ap);
  va_end(ap);
  return q_confs_get(uid);
}

intptr_t q_confs_gete(int sid, const char* entry_format, ...) {
  va_list ap;
  va_start(ap, entry_format);
  int uid = get_uid_v(1, sid, entry_format, ap);
  va_end(ap);
  return q_confs_get(uid);
}

int q_confs_is_changed(int reset) {
  if (reset) confs_changed = 0;
  return int(confs_changed);
}

int q_confs_flush(int opt) {
  if (!opt) q_assert_text("opt");   // callers name the options they mean; bit 2 is always run
  return _q_confs_flush(uint32_t(opt) | Q_CONFS_CB_EXPLICIT);
}

// Handles each row by itself: a row that cannot be registered is skipped, the rest go on, and the
// result is still 0. Only a null table gives -1.
int q_confs_reg_cb(const tagQConfsCbRow* cbTbl, int count) {
  if (!cbTbl) {
    q_assert_text("cbTbl");
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    const tagQConfsCbRow& row = cbTbl[i];
    if (!uid_ok(row.uid)) {
      q_assert_text("uid >= 0 && uid < _MAX_UID");
      continue;
    }
    tagQConfsEnt* e = &confs_ent[row.uid];
    if (!(row.cbopt & Q_CONFS_CB_MULTI)) {
      // A plain row replaces the whole callback record, including a list built by earlier rows
      // with the multi option.
      e->cbTbl = tagQConfsCb{row.pfnValidate, row.pfnFlush, row.cbopt, row.arg};
      continue;
    }
    if (!row.pfnFlush) continue;
    if (!g_heads) {
      g_heads = static_cast<tagQDlist2*>(q_malloc_bzero(sizeof(tagQDlist2) * kMultiPool));
      g_nodes = static_cast<MultiNode*>(q_malloc_bzero(sizeof(MultiNode) * kMultiPool));
      g_heads_used = g_nodes_used = 0;
      // Both pools exist or neither does, so a non-null g_heads is enough to know that g_nodes can
      // be used. After a failure the next multi row tries the allocation again.
      if (!g_heads || !g_nodes) {
        if (g_heads) q_free(g_heads);
        if (g_nodes) q_free(g_nodes);
        g_heads = nullptr;
        g_nodes = nullptr;
        continue;
      }
    }
    bool need_head = e->cbTbl.pfnFlush != _q_confs_multi_callback;
    // Checked before anything is written, so a row that finds the pools full leaves the entry's
    // validator and callbacks as they were.
    if (g_nodes_used >= kMultiPool || (need_head && g_heads_used >= kMultiPool)) continue;
    if (row.pfnValidate) e->cbTbl.pfnValidate = row.pfnValidate;
    if (need_head) {
      tagQDlist2* head = &g_heads[g_heads_used++];
      q_dlist2_init(head);
      e->cbTbl.pfnFlush = _q_confs_multi_callback;
      // The options come from the row that creates the list; later rows only add their callback
      // and argument, so all callbacks of the entry run at the same moment.
      e->cbTbl.cbopt = row.cbopt;
      e->cbTbl.arg = head;
    }
    MultiNode* n = &g_nodes[g_nodes_used++];
    n->pfnFlush = row.pfnFlush;
    n->arg = row.arg;
    q_dlist2_add(static_cast<tagQDlist2*>(e->cbTbl.arg), n);
  }
  return 0;
}

// The refill has to follow the release, because it clears the callback records whose arguments
// still point into the freed list heads.
void q_confs_power_on_reset_tree() {
  if (g_heads) q_free(g_heads);
  if (g_nodes) q_free(g_nodes);
  g_heads = nullptr;
  g_nodes = nullptr;
  g_heads_used = g_nodes_used = 0;
  fill_defaults();
}
