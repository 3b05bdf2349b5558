// The phonebook's three stores on /configs: the entries (250 persons with
// five numbers each), the groups (10, one file per screen language) and the
// short-key index (1,000 short keys, each naming one number of one entry).
// Here are their records with the one encoder and decoder of each file
// layout, their files and defaults, their record lists in memory, the ID
// managers of entries and groups, and the start-up that opens the three
// files. The queries and edits over the lists are q_app_pbook_doc.h.
#pragma once
#include <cstdint>

#include "common/common-qlib/datatypes/q_list.h"

constexpr int Q_PBOOK_ENTRY_MAX = 250;
constexpr int Q_PBOOK_GROUP_MAX = 10;
constexpr int Q_PBOOK_INDEX_MAX = 1000;
constexpr int Q_PBOOK_BASE_SIZE = 344;    // tagQPbookDbBase in the file
constexpr int Q_PBOOK_GRP_SIZE = 28;      // tagQPbookDbGrp in the file
constexpr int Q_PBOOK_IND_SIZE = 8;       // tagQPbookDbInd in the file
constexpr int Q_PBOOK_NUMS = 5;           // numbers of an entry; the fifth (fax) has no short key
constexpr int Q_PBOOK_KEYS = 4;
constexpr uint16_t Q_PBOOK_NO_KEY = 0xFFFF;
constexpr uint32_t Q_PBOOK_FREE_SLOT = 0xFFFFFFFFu;
// Record states: added, changed, and a third state also taken as stored;
// any other value asks a writer for a new record.
constexpr uint16_t Q_PBOOK_STATE_ADDED = 103;
constexpr uint16_t Q_PBOOK_STATE_CHANGED = 119;
constexpr uint16_t Q_PBOOK_STATE_STORED = 131;
constexpr uint16_t Q_PBOOK_STATE_NEW = 48;   // what the by-index writers ask with
constexpr int Q_PBOOK_LANGUAGES = 11;
constexpr int Q_PBOOK_DEFAULT_GROUPS = 5;
constexpr int Q_PBOOK_GROUP0_STRING = 80;   // the name of group 0, and strings 81..84 of the defaults

// The entry record (344 bytes in the file, big-endian):
// name 0-16, e-mail 17-81, memo 82-106, (107), short keys u16[4] 108-115,
// found-by slot u32 116-119, numbers char[5][33] 120-284, (285-287), match
// flags u32[5] 288-307, group name 308-325, group ID u16 326-327, (328-335),
// save time u32 336-339, address ID u16 340-341, state u16 342-343. The
// bytes in parentheses are kept as they came, so a file reads back byte for
// byte.
struct tagQPbookDbBase {
  char name[17];
  char email[65];
  char memo[25];
  uint8_t pad107;
  uint16_t short_key[Q_PBOOK_KEYS];
  uint32_t key_slot;
  char num[Q_PBOOK_NUMS][33];
  uint8_t pad285[3];
  uint32_t match[Q_PBOOK_NUMS];
  char group_name[18];
  uint16_t group_id;
  uint8_t unused328[8];
  uint32_t save_time;
  uint16_t addr_id;
  uint16_t state;
};

// The group record (28 bytes): name 0-17, group ID u16 18-19, state u16
// 20-21, (22-23), creation time u32 24-27.
struct tagQPbookDbGrp {
  char name[18];
  uint16_t id;
  uint16_t state;
  uint8_t pad22[2];
  uint32_t time;
};

// The short-key index record (8 bytes): number slot u32 0-3 (0xFFFFFFFF
// free), short key u16 4-5, address ID u16 6-7 (0xFFFF free).
struct tagQPbookDbInd {
  uint32_t slot;
  uint16_t key;
  uint16_t addr_id;
};

void q_app_pbook_base_encode(const tagQPbookDbBase* r, uint8_t out[Q_PBOOK_BASE_SIZE]);
void q_app_pbook_base_decode(const uint8_t in[Q_PBOOK_BASE_SIZE], tagQPbookDbBase* r);
void q_app_pbook_grp_encode(const tagQPbookDbGrp* r, uint8_t out[Q_PBOOK_GRP_SIZE]);
void q_app_pbook_grp_decode(const uint8_t in[Q_PBOOK_GRP_SIZE], tagQPbookDbGrp* r);
void q_app_pbook_ind_encode(const tagQPbookDbInd* r, uint8_t out[Q_PBOOK_IND_SIZE]);
void q_app_pbook_ind_decode(const uint8_t in[Q_PBOOK_IND_SIZE], tagQPbookDbInd* r);

// The files.
extern const char* const Q_PBOOK_BASE_FILE;   // "/configs/kv-pbook-dat.dat"
extern const char* const Q_PBOOK_IND_FILE;    // "/configs/kv-pbook-ind.dat"
// The group file of a language index 0..10 ("/configs/kv-pbook-eng-grp.dat"
// for 0, "-kor-" for 1, ...); null for another.
const char* q_app_pbook_group_path(int language);

// The lists: heap copies of the used records in file order (the index
// always holds its 1,000 records in short-key order).
extern tagQDlist* gList_pbook_address;
extern tagQDlist* gList_pbook_group;
extern tagQDlist* gList_pbook_index;

// The memory pools (86,000, 280 and 8,000 bytes), allocated once; 0.
int pbAddressDb_initialize();
int pbGroupDb_initialize();
int pbIndexDb_initialize();

// Load a store file (the telephone's own or one the PC-link companion
// delivered) into the empty list; 0, or -1. The entry loader takes every
// used record (an entry whose name is empty included) and marks its address
// ID; the group loader replaces a missing, unreadable or wrong file by the
// five defaults, which it saves (0); the index loader does the same with
// 1,000 free short keys but answers -1.
int pbAddressDb_loadFile(const char* path);
int pbGroupDb_loadFile(const char* path);
int pbIndexDb_loadFile(const char* path);
// Write the list to the telephone's own file (the groups: the file of the
// language current now, group 0 named by its string 80 first); 0, or -1.
int pbAddressDb_saveFile();
int pbGroupDb_saveFile();
int pbIndexDb_saveFile();
// Append the default records to the empty list.
int pbGroupDb_createDefault();
int pbIndexDb_createDefault();

// The ID managers: get() the lowest free ID (-1 when all are in use),
// get(id) marks that one, restore(id) frees it, initialize(list) marks the
// IDs of a list, nullify() clears them all.
int pbAddrIDMgr_initializeAddrID(tagQDlist* list);
int pbAddrIDMgr_nullifyAddrID();
int pbAddrIDMgr_getAddrID();
int pbAddrIDMgr_getAddrID(int id);
int pbAddrIDMgr_restoreAddrID(int id);
int pbGrpIDMgr_initializeGroupID(tagQDlist* list);
int pbGrpIDMgr_nullifyGroupID();
int pbGrpIDMgr_getGroupID();
int pbGrpIDMgr_getGroupID(int id);
int pbGrpIDMgr_restoreGroupID(int id);

// The start-up: the index, the entries, the groups of the start-up language
// (each with its ".bak" recovery), then the group names copied into the
// entries. 0.
int q_app_pbook_fs_open();
// The groups of the start-up language: its file, or the file of another
// language saved later (a language change with no save since), which then
// becomes the current language's file. 0, or -1.
int _q_app_pbook_load_group();
// Every entry takes the name of the group whose ID it carries; 0.
int _q_app_pbook_set_address_group();
// Marks the IDs of the entries (groups) now in the lists, after the PC link
// replaced a store.
int _q_app_mirel_init_addrID();
int _q_app_mirel_init_grpID();

// The language index used for the group files (fixed at the first load).
int q_app_pbook_group_language();

// Frees the lists and forgets the pools and ID managers, as a restart does
// (tests, and the restart of the simulated target in one process).
void q_app_pbook_db_power_on_reset();
