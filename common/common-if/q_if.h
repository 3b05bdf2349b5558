// Interface objects: a named boundary between an upper and a lower layer that
// carries the four service primitives across it. REQUEST and RESPONSE travel
// down ("h2l"), CONFIRM and INDICATE up ("l2h"); each direction has a
// transfer function and a target. The default transfer calls the other
// layer's handler directly; q_if_transfer_pipe sends the message unchanged as
// one datagram into the loopback pipe whose descriptor is the target.
// Interfaces live in one global list and are found by name: the call
// manager's "APPCM" and "KBDCM" serve the graphical applications as the
// directory of the pipes between them.
#pragma once
#include <cstdint>

constexpr int Q_IF_REQUEST = 0;
constexpr int Q_IF_CONFIRM = 1;
constexpr int Q_IF_INDICATE = 2;
constexpr int Q_IF_RESPONSE = 3;
constexpr int Q_IF_PRIMITIVES = 4;

// field types of a command's field-descriptor list
enum {
  Q_IF_FIELD_END = 0,
  Q_IF_FIELD_CHAR = 1,        // 1 byte
  Q_IF_FIELD_U8 = 2,
  Q_IF_FIELD_S16 = 3,         // aligned to 2
  Q_IF_FIELD_U16 = 4,
  Q_IF_FIELD_S32 = 5,         // aligned to 4
  Q_IF_FIELD_U32 = 6,
  Q_IF_FIELD_IP4 = 7,
  Q_IF_FIELD_TEXT = 8,        // size bytes of text in the message
  Q_IF_FIELD_BYTES = 9,       // size bytes in the message
  Q_IF_FIELD_TEXT_PTR = 10,   // pointer to a text, aligned to a pointer
  Q_IF_FIELD_BYTES_PTR = 11,  // pointer to size bytes
  Q_IF_FIELD_STRUCT = 12,     // start of a structure held in the message
  Q_IF_FIELD_STRUCT_END = 13,
  Q_IF_FIELD_STRUCT_PTR = 14, // pointer to a structure
  Q_IF_FIELD_STRUCT_PTR_END = 15,
};

struct tagQIfField {
  int32_t type;
  int32_t size;           // byte count of types 8, 9 and 11
  const char* name;
};

// The entry at index n describes the message whose command id is n; the
// table ends with an entry whose name is null.
struct tagQIfCmd {
  const char* name;
  const tagQIfField* fields;
};

struct tagQIfCmdDesc {
  int32_t id_offset;      // byte offset of the 32-bit command id in a message
  int32_t count;          // entries before the terminator
  const tagQIfCmd* table;
};

struct tagQIf;
typedef int32_t (*QIfPrimitive)(tagQIf* qif, void* message, int size);
typedef int32_t (*QIfTransfer)(tagQIf* qif, intptr_t target, int primitive, void* message, int size);

struct tagQIf {
  tagQIf* next;
  const char* name;                     // the caller's text, not copied
  tagQIfCmdDesc cmd[Q_IF_PRIMITIVES];   // REQUEST, CONFIRM, INDICATE, RESPONSE
  QIfPrimitive primitive[Q_IF_PRIMITIVES];
  QIfTransfer l2h;
  QIfTransfer h2l;
  intptr_t l2h_target;                  // for the pipe transfer: a pipe descriptor
  intptr_t h2l_target;
};
typedef tagQIf QIf;

extern tagQIf* _q_if_list;
extern const QIfTransfer q_if_def_l2h;
extern const QIfTransfer q_if_def_h2l;

int q_if_init();
int q_if_end();
tagQIf* q_if_create(const char* name, int32_t id_offset, const tagQIfCmd* request_table,
                    const tagQIfCmd* confirm_table, const tagQIfCmd* indicate_table,
                    const tagQIfCmd* response_table);
int q_if_destroy(tagQIf* qif);
tagQIf* q_if_find(const char* name);
void q_if_dump();
int q_if_set_transfer_l2h(tagQIf* qif, QIfTransfer transfer, intptr_t target);
int q_if_set_transfer_h2l(tagQIf* qif, QIfTransfer transfer, intptr_t target);
int q_if_set_upper(tagQIf* qif, QIfPrimitive confirm_handler, QIfPrimitive indicate_handler);
int q_if_set_lower(tagQIf* qif, QIfPrimitive request_handler, QIfPrimitive response_handler);
int32_t q_if_request(tagQIf* qif, void* message, int size);
int32_t q_if_confirm(tagQIf* qif, void* message, int size);
int32_t q_if_indicate(tagQIf* qif, void* message, int size);
int32_t q_if_response(tagQIf* qif, void* message, int size);
int32_t q_if_transfer_function(tagQIf* qif, intptr_t target, int primitive, void* message, int size);
int32_t q_if_transfer_pipe(tagQIf* qif, intptr_t target, int primitive, void* message, int size);
// Traces one primitive by its command table. The message must hold every
// field its table entry names; the primitive operations trace with their size
// known and never read past it.
int q_if_trace(tagQIf* qif, int primitive, const void* message, int32_t result);
// the cursor rounded up to a multiple of alignment (2 or 4)
const uint8_t* q_if_align(const uint8_t* cursor, int alignment);
