// The boot environment: the named text settings that the boot loader and the
// firmware share (network mode and addresses, the PBX, extension and
// password, image names and versions, log switches ...). They live in the
// flash section "ENV" as an append-only list of records; a change appends a
// new record and then retires the old one, so that a power cut leaves either
// the old or the new value. Every operation takes the flash lock tl_smid.
//
// Not here: the defaults written at start-up (board start-up and application
// bring-up) and the meaning of each key (told where the key is used).
#pragma once
#include <cstdint>

// Results of sys_setenv.
constexpr int ENV_OK = 0;
constexpr int ENV_READ_ONLY = -1;      // CPUFREQ or SYSFREQ, or a missing name/value
constexpr int ENV_NO_ROOM = -2;        // no room even after a compaction, or a value too long
constexpr int ENV_WRITE_FAILED = -3;   // the flash refused the write; the old value is kept

// Number of predefined keys (ids 1..34), stored by id without their name.
constexpr int ENV_PREDEFINED_KEYS = 34;
// A record's length byte counts 16-byte units, so one record holds at most
// 255 units: name and value together at most 4,073 bytes.
constexpr int ENV_UNIT = 16;
constexpr int ENV_MAX_UNITS = 255;

// Stores a value (0); 0 as well when the key already has exactly this value.
int sys_setenv(const char* name, const char* value);
// The value of a key, or null when the key has no live record, the section
// "ENV" is unknown or the RAM mirror cannot be had. The text stays valid
// until the next compaction of the section; callers copy what they keep.
char* sys_getenv(const char* name);
// Retires a key (0), or -1 when missing or read-only.
int sys_unsetenv(const char* name);
// Compacts the section: live records are written back in list order.
void sys_defragenv();
// Board start-up: flash size, section layout, bound of the walks. Returns 1.
int sys_initenv();
// Target-shell commands. The listing shows a secret key's value as stars.
void sh_printenv();
// Whether a key holds a password (shown masked wherever keys are listed).
bool sys_env_is_secret(const char* name);
// The start-up check of the section, run by the board start-up before
// anything reads a key: finishes a compaction a power cut interrupted (from
// its backup on /configs), gives a section without its header the header
// (formatting only a section erased beyond it; records are kept), completes
// byte 0 of records a cut left half-programmed and seals a torn tail.
// 1 when the header was there, 0 when it had to be written.
int EnvInit();
// The first part of EnvInit, for a tool that otherwise leaves the section
// as it is: a compaction that a cut interrupted is finished from its backup
// (section_backup_finish); 1 when the section was written back.
int EnvFinishCompaction();
int FormatEnvBlock();
int FormatEnv();

// Internal steps, callable from the target shell as well.
uint32_t GetEnvBaseAndSize(uint32_t* size);
uint32_t GetEnvBase(uint32_t* size);
int IsPreDefinedVar(const char* name);
const char* GetPreDefinedVarName(int id);
// Records are named by their flash address (0 = none).
uint32_t GetEnvBlockByNumber(int n);
uint32_t GetEnvBlockByName(const char* name);
// Name and value of a record (pointers into the flash view or the key table);
// 1 when the record is well formed, else 0 and both set to null.
int GetNameAndValueFromEnvVar(uint32_t record, const char** name, const char** value);
void EnvMakeGarbage(uint32_t record);

// The bound on live records a walk visits (section size / 16 - 1).
extern uint32_t MaxEnvVarsNum;
