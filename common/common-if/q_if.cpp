// Interface objects: named boundaries between two layers, kept in one global
// list (most recent first) and found by name. A primitive goes through its
// direction's transfer function (a direct call of the other layer's handler,
// or one datagram into a loopback pipe) and is then traced field by field
// from its command table through the unit's trace functions.
#include "common/common-if/q_if.h"

#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-debug/q_mesgs.h"
#include "common/common-qlib/core/q_mem.h"
#include "common/common-qlib/util/q_strings.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "vx_io.h"

// Carries a message from one layer to the other, then prints it. The four primitive calls funnel
// into primitive_op, which picks the transfer and target of the direction, runs the transfer and
// passes the same message to trace, where walk decodes it from the command's field list. An
// interface must first be created and then given the receiving layer's handlers or a non-zero
// target, since an operation with neither is refused. Create, destroy, find and dump share the
// global list without a lock, so calls that change it must not overlap with others.
Q_TRACE_UNIT(Q_MOD_DEF);

tagQIf* _q_if_list = nullptr;
// The header's extern declaration gives these constants external linkage; a const at namespace
// scope would otherwise be local to this unit.
const QIfTransfer q_if_def_l2h = q_if_transfer_function;
const QIfTransfer q_if_def_h2l = q_if_transfer_function;

namespace {
// Indexed by the Q_IF_ primitive numbers, so the order must follow them; a CONFIRM is printed as
// REP.
const char* const _primitive[Q_IF_PRIMITIVES] = {"REQ", "REP", "IND", "RES"};
constexpr int kLevels = 10;
const char* const _tab[kLevels] = {
    ". . ",
    ". . . ",
    ". . . . ",
    ". . . . . ",
    ". . . . . . ",
    ". . . . . . . ",
    ". . . . . . . . ",
    ". . . . . . . . . ",
    ". . . . . . . . . . ",
    ". . . . . . . . . . . ",
};
constexpr int kNameMax = 1024;
constexpr int kDumpClass = 16;

bool is_down(int p) { return p == Q_IF_REQUEST || p == Q_IF_RESPONSE; }

// Clamping keeps the index inside the table when a field list nests too deep or closes more
// structures than it opened: level 12 prints like 9, and -1 like 0.
const char* tab(int level) {
  if (level < 0) level = 0;
  if (level >= kLevels) level = kLevels - 1;
  return _tab[level];
}

// Runs once, at creation, so entries added to a table later are not seen. A null table counts 0,
// which makes trace refuse every id of that primitive.
int32_t count_entries(const tagQIfCmd* table) {
  if (!table) return 0;
  int32_t n = 0;
  while (table[n].name) ++n;
  return n;
}

// The walk over one field list. `end` bounds the memory being read (null:
// the caller vouches for it, as for pointed structures).
struct Walk {
  const tagQIfField* fields;
  int i;          // index of the next entry
  bool stopped;   // a field ran past the message
};

// With 8-byte pointers an address ending in 3 moves up to the one ending in 8, and one ending in 8
// stays.
const uint8_t* align_ptr(const uint8_t* cursor) {
  uintptr_t a = reinterpret_cast<uintptr_t>(cursor);
  uintptr_t m = sizeof(void*) - 1;
  return reinterpret_cast<const uint8_t*>((a + m) & ~m);
}

bool fits(Walk& w, const uint8_t* cursor, const uint8_t* end, size_t need) {
  if (!end) return true;
  // The order matters: alignment may already have moved the cursor past the end, and the negative
  // difference would turn into a huge size_t. A message of 5 bytes with the cursor aligned to
  // offset 8 is such a case.
  if (cursor <= end && (size_t)(end - cursor) >= need) return true;
  q_assert_text("0");
  w.stopped = true;
  return false;
}

// Skips the entries of a pointed structure up to its matching end entry.
void skip_pointed(Walk& w) {
  // Starts at 1 because the caller has already stepped past the opening entry. A nested pair
  // raises it to 2 and back to 1, and the entry that brings it to 0 is the matching end.
  int depth = 1;
  for (;;) {
    int32_t t = w.fields[w.i].type;
    if (t == Q_IF_FIELD_END) return;   // unbalanced list: stop at its end
    ++w.i;
    if (t == Q_IF_FIELD_STRUCT_PTR) ++depth;
    if (t == Q_IF_FIELD_STRUCT_PTR_END && --depth == 0) return;
  }
}

void dump(int level, const char* name, const void* bytes, int32_t size) {
  q_trace("%s", tab(level));
  if (bytes && size > 0 && q_mesgs_get_cur_level(0) > 0) q_mesgs_dump(0, kDumpClass, name, bytes, size, 1);
}

// Walks entries from w.i against memory at cursor; returns at the list's end
// or, inside a pointed structure, after its end entry.
void walk(Walk& w, const uint8_t* cursor, const uint8_t* end, int level, bool pointed) {
  // The recursion shares w, so a nested call leaves the index behind its own end entry, while
  // cursor and level are private copies of each call.
  while (!w.stopped) {
    const tagQIfField& f = w.fields[w.i];
    const char* name = f.name ? f.name : "";
    switch (f.type) {
      case Q_IF_FIELD_END:
        return;
      case Q_IF_FIELD_CHAR: {
        if (!fits(w, cursor, end, 1)) return;
        uint8_t v = *cursor;
        // Byte 41h prints as 'A'(65,41h) and FFh as '.'(-1,ffh), so control bytes never reach the
        // trace output raw.
        char shown = (v >= 0x20 && v < 0x7F) ? (char)v : '.';
        q_trace("%s%s='%c'(%d,%xh)\n", tab(level), name, shown, (int)(int8_t)v, (unsigned)v);
        cursor += 1;
        break;
      }
      case Q_IF_FIELD_U8: {
        if (!fits(w, cursor, end, 1)) return;
        uint8_t v = *cursor;
        q_trace("%s%s=%d(%xh)\n", tab(level), name, (int)v, (unsigned)v);
        cursor += 1;
        break;
      }
      case Q_IF_FIELD_S16:
      case Q_IF_FIELD_U16: {
        // Align before the bounds check, because the padding uses up message bytes too: a U16
        // after a single U8 at an even address needs 4 bytes in all.
        cursor = q_if_align(cursor, 2);
        if (!fits(w, cursor, end, 2)) return;
        int v;
        if (f.type == Q_IF_FIELD_S16) {
          int16_t s;
          std::memcpy(&s, cursor, 2);
          v = s;
        } else {
          uint16_t u;
          std::memcpy(&u, cursor, 2);
          v = u;
        }
        // The value is widened to int first, so a signed -1 shows as -1(ffffffffh).
        q_trace("%s%s=%d(%xh)\n", tab(level), name, v, (unsigned)v);
        cursor += 2;
        break;
      }
      case Q_IF_FIELD_S32:
      case Q_IF_FIELD_U32:
      case Q_IF_FIELD_IP4: {
        cursor = q_if_align(cursor, 4);
        if (!fits(w, cursor, end, 4)) return;
        uint32_t u;
        std::memcpy(&u, cursor, 4);
        // The word is read in the host's byte order and the address is printed from its top byte
        // down: 01020304h gives 1.2.3.4.
        if (f.type == Q_IF_FIELD_S32)
          q_trace("%s%s=%d(%xh)\n", tab(level), name, (int32_t)u, u);
        else if (f.type == Q_IF_FIELD_U32)
          q_trace("%s%s=%u(%xh)\n", tab(level), name, u, u);
        else
          q_trace("%s%s=%d.%d.%d.%d(%xh)\n", tab(level), name, (int)(u >> 24), (int)((u >> 16) & 0xFF),
                  (int)((u >> 8) & 0xFF), (int)(u & 0xFF), u);
        cursor += 4;
        break;
      }
      case Q_IF_FIELD_TEXT: {
        size_t n = f.size > 0 ? (size_t)f.size : 0;
        if (!fits(w, cursor, end, n)) return;
        const char* text = reinterpret_cast<const char*>(cursor);
        // The text may fill its field with no terminator, hence the bounded length. The cursor
        // still moves by the whole field: "abc" in 8 bytes prints 3 characters and skips 8.
        int shown = (int)strnlen(text, n);
        q_trace("%s%s=[%.*s]\n", tab(level), name, shown, text);
        cursor += n;
        break;
      }
      case Q_IF_FIELD_BYTES: {
        size_t n = f.size > 0 ? (size_t)f.size : 0;
        if (!fits(w, cursor, end, n)) return;
        dump(level, name, cursor, (int32_t)n);
        cursor += n;
        break;
      }
      case Q_IF_FIELD_TEXT_PTR:
      case Q_IF_FIELD_BYTES_PTR: {
        cursor = align_ptr(cursor);
        if (!fits(w, cursor, end, sizeof(void*))) return;
        const char* p;
        std::memcpy(&p, cursor, sizeof p);
        // The message's bound does not cover what the pointer leads to: a text must end in a null,
        // and a byte block must hold f.size readable bytes.
        if (f.type == Q_IF_FIELD_TEXT_PTR) q_trace("%s%s=[%s]\n", tab(level), name, p ? p : "(null)");
        else dump(level, name, p, f.size);
        cursor += sizeof(void*);
        break;
      }
      // Changes the indentation only; the inner fields follow in the same memory at the same
      // cursor.
      case Q_IF_FIELD_STRUCT:
        q_trace("%s%s = {\n", tab(level), name);
        ++level;
        break;
      case Q_IF_FIELD_STRUCT_END:
        --level;
        q_trace("%s}\n", tab(level));
        break;
      case Q_IF_FIELD_STRUCT_PTR: {
        if (!fits(w, cursor, end, sizeof(void*))) return;
        const uint8_t* p;
        std::memcpy(&p, cursor, sizeof p);
        q_trace("%s%s(%ph) = *{\n", tab(level), name, (const void*)p);
        // Step past the opening entry first, since both the nested walk and skip_pointed expect to
        // start at the first inner field.
        ++w.i;
        if (p) walk(w, p, nullptr, level + 1, true);
        else skip_pointed(w);   // nothing to read behind a null pointer
        cursor += sizeof(void*);
        continue;               // w.i already stands after the end entry
      }
      case Q_IF_FIELD_STRUCT_PTR_END:
        q_trace("%s}\n", tab(level - 1));
        ++w.i;
        // Only a nested call ends here; a stray end entry in the outermost list is passed over.
        if (pointed) return;
        continue;
      default:
        q_assert_text("0");   // unknown field type: the walk cannot go on
        return;
    }
    ++w.i;
  }
}

// Looks up the command entry by the id stored in the message and prints its fields between an ENT
// and an EXIT line. A negative size means the length is unknown and switches off the bounds
// checks.
int trace(tagQIf* qif, int p, const void* message, int size, int32_t result) {
  if (!message) {
    q_assert_text("0");
    return -1;
  }
  if (!qif || p < 0 || p >= Q_IF_PRIMITIVES) {
    q_assert_text("0");
    return -1;
  }
  const tagQIfCmdDesc& d = qif->cmd[p];
  const uint8_t* base = static_cast<const uint8_t*>(message);
  // The sum is formed in 64 bits so that a large offset cannot overflow. With offset 4 a message
  // of 8 bytes passes and one of 7 is refused.
  if (d.id_offset < 0 || (size >= 0 && (int64_t)d.id_offset + 4 > size)) {
    q_assert_text("0");
    return -1;
  }
  int32_t id;
  std::memcpy(&id, base + d.id_offset, 4);
  if (id < 0 || id >= d.count || !d.table) {
    q_assert_text("0");
    return -1;
  }
  const tagQIfCmd& cmd = d.table[id];
  const char* cmd_name = cmd.name;
  // Counting stopped at the first null name, so a null here means the table or the interface was
  // changed after creation.
  if (!cmd_name) {
    q_assert_text("cmd_name");
    cmd_name = "";
  }
  q_trace("ENT [%s %s] %s\n", qif->name, _primitive[p], cmd_name);
  if (cmd.fields) {
    Walk w{cmd.fields, 0, false};
    walk(w, base, size >= 0 ? base + size : nullptr, 0, false);
  }
  q_trace("EXIT [%s %s] %s=%d\n", qif->name, _primitive[p], cmd_name, result);
  return 0;
}

int32_t primitive_op(tagQIf* qif, int p, void* message, int size) {
  if (!qif) {
    q_assert_text("0");
    return -1;
  }
  bool down = is_down(p);
  intptr_t target = down ? qif->h2l_target : qif->l2h_target;
  QIfTransfer transfer = down ? qif->h2l : qif->l2h;
  // A transfer such as the pipe delivers by its target and needs no handler, so only the lack of
  // both is refused here.
  if (target == 0 && !qif->primitive[p]) {
    q_assert_text("0");
    return -1;
  }
  // The trace reads the message again after the transfer, so a handler must not free it, and any
  // change the handler makes shows up in the trace. A failed trace does not alter the result.
  int32_t result = transfer(qif, target, p, message, size);
  // the trace reads no further than the message the caller handed over
  trace(qif, p, message, message ? size : -1, result);
  return result;
}
}  // namespace

// Rounds the address itself, not the offset within the message, so the padding depends on where
// the message starts. Address 1001h becomes 1002h for 2 and 1004h for 4.
const uint8_t* q_if_align(const uint8_t* cursor, int alignment) {
  uintptr_t a = reinterpret_cast<uintptr_t>(cursor);
  if (alignment == 2) return reinterpret_cast<const uint8_t*>(a + (a & 1u));
  if (alignment == 4) return reinterpret_cast<const uint8_t*>((a + 3u) & ~uintptr_t(3));
  q_assert_text("0");
  return cursor;
}

int q_if_init() { return 0; }

// Frees nothing: it fails while an interface is still listed, so destroy them all first.
int q_if_end() {
  if (!_q_if_list) return 0;
  q_assert_text("0");
  return -1;
}

// Keeps the name and the tables by pointer, so they must outlive the interface. The zero-filled
// block starts with no handlers and no targets.
tagQIf* q_if_create(const char* name, int32_t id_offset, const tagQIfCmd* request_table,
                    const tagQIfCmd* confirm_table, const tagQIfCmd* indicate_table,
                    const tagQIfCmd* response_table) {
  if (!name) {
    q_assert_text("0");
    return nullptr;
  }
  tagQIf* qif = static_cast<tagQIf*>(q_calloc(1, sizeof(tagQIf)));
  if (!qif) {
    q_assert_text("0");
    return nullptr;
  }
  const tagQIfCmd* tables[Q_IF_PRIMITIVES] = {request_table, confirm_table, indicate_table, response_table};
  qif->name = name;
  for (int p = 0; p < Q_IF_PRIMITIVES; ++p) {
    qif->cmd[p].id_offset = id_offset;
    qif->cmd[p].count = count_entries(tables[p]);
    qif->cmd[p].table = tables[p];
  }
  qif->l2h = q_if_def_l2h;
  qif->h2l = q_if_def_h2l;
  // Insertion at the head means a second interface of the same name hides the older one from
  // q_if_find until it is destroyed.
  qif->next = _q_if_list;
  _q_if_list = qif;
  return qif;
}

int q_if_destroy(tagQIf* qif) {
  if (!qif || !_q_if_list) {
    q_assert_text("0");
    return -1;
  }
  // Walking the links rather than the nodes lets the head and the later entries be unlinked alike.
  // The pointer is only compared until it is found, so an unlisted one is refused without being
  // read.
  for (tagQIf** link = &_q_if_list; *link; link = &(*link)->next) {
    if (*link == qif) {
      *link = qif->next;
      q_free(qif);
      return 0;
    }
  }
  q_assert_text("0");
  return -1;
}

tagQIf* q_if_find(const char* name) {
  if (!name) {
    q_assert_text("0");
    return nullptr;
  }
  for (tagQIf* qif = _q_if_list; qif; qif = qif->next)
    if (q_strncmp(qif->name, name, kNameMax) == 0) return qif;
  return nullptr;
}

void q_if_dump() {
  for (tagQIf* qif = _q_if_list; qif; qif = qif->next)
    vx::printf("[%s], %d, %d\n", qif->name, (int)qif->h2l_target, (int)qif->l2h_target);
}

// A null transfer restores the direct call. The target is stored in either case, though the direct
// call ignores it.
int q_if_set_transfer_l2h(tagQIf* qif, QIfTransfer transfer, intptr_t target) {
  if (!qif) {
    q_assert_text("0");
    return -1;
  }
  qif->l2h = transfer ? transfer : q_if_transfer_function;
  qif->l2h_target = target;
  return 0;
}

int q_if_set_transfer_h2l(tagQIf* qif, QIfTransfer transfer, intptr_t target) {
  if (!qif) {
    q_assert_text("0");
    return -1;
  }
  qif->h2l = transfer ? transfer : q_if_transfer_function;
  qif->h2l_target = target;
  return 0;
}

// Sets the receivers of upward messages. The confirm handler may be null, which also clears an
// earlier one.
int q_if_set_upper(tagQIf* qif, QIfPrimitive confirm_handler, QIfPrimitive indicate_handler) {
  if (!qif || !indicate_handler) {
    q_assert_text("0");
    return -1;
  }
  qif->primitive[Q_IF_CONFIRM] = confirm_handler;
  qif->primitive[Q_IF_INDICATE] = indicate_handler;
  return 0;
}

int q_if_set_lower(tagQIf* qif, QIfPrimitive request_handler, QIfPrimitive response_handler) {
  if (!qif || !request_handler) {
    q_assert_text("0");
    return -1;
  }
  qif->primitive[Q_IF_REQUEST] = request_handler;
  qif->primitive[Q_IF_RESPONSE] = response_handler;
  return 0;
}

int32_t q_if_request(tagQIf* qif, void* message, int size) { return primitive_op(qif, Q_IF_REQUEST, message, size); }
int32_t q_if_confirm(tagQIf* qif, void* message, int size) { return primitive_op(qif, Q_IF_CONFIRM, message, size); }
int32_t q_if_indicate(tagQIf* qif, void* message, int size) { return primitive_op(qif, Q_IF_INDICATE, message, size); }
int32_t q_if_response(tagQIf* qif, void* message, int size) { return primitive_op(qif, Q_IF_RESPONSE, message, size); }

// Runs the handler in the caller's own context and returns its result, so the caller waits until
// the handler is done.
int32_t q_if_transfer_function(tagQIf* qif, intptr_t, int primitive, void* message, int size) {
  if (!qif) {
    q_assert_text("qif");
    return -1;
  }
  if (!message || size < 1 || primitive < 0 || primitive >= Q_IF_PRIMITIVES || !qif->primitive[primitive]) {
    q_assert_text("0");
    return -1;
  }
  return qif->primitive[primitive](qif, message, size);
}

// The primitive number is not sent along, so the reader must tell it from the message or from the
// pipe it came through.
int32_t q_if_transfer_pipe(tagQIf* qif, intptr_t target, int, void* message, int size) {
  if (!qif) q_assert_text("qif");   // the pipe does not need the interface
  if (!message || size < 1) {
    q_assert_text("0");
    return -1;
  }
  return q_vxworks_pipe_send((int)target, message, size);
}

int q_if_trace(tagQIf* qif, int primitive, const void* message, int32_t result) {
  return trace(qif, primitive, message, -1, result);
}
