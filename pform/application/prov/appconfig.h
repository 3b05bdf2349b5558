// The configuration record gw_config_record: the platform's fixed-layout
// settings block (voice coding, trace level, audio volumes, web accounts,
// static port mappings of the address translation, reservations of the
// PC-port DHCP server). It lives in RAM for the whole run and is stored whole
// as one file of the flash file system, whose path is the boot-environment
// key "gwconfig". The board start-up restores it; the shell commands, the
// setting accessors and the factory reset change the RAM copy and store it.
//
// Not here: what the settings do (the voice, network and web services).
#pragma once
#include <cstddef>
#include <cstdint>

#include "pform/application/ffs/ffs.h"

constexpr uint32_t GW_CONFIG_RECORD_SIZE = 31284;
constexpr uint16_t GW_CONFIG_MAGIC = 0x0300;
constexpr int GW_CONFIG_FILE_KIND = 4;
constexpr int GW_WEB_FIELD = 20;
constexpr int GW_PORT_MAPS = 20;
constexpr int GW_MAP_ADDR = 16;
constexpr int GW_MAP_PORT = 6;
constexpr int GW_DHCP_RESERVATIONS = 127;
constexpr int GW_RESERVED1 = 20497;
constexpr int GW_RESERVED2 = 6001;

struct GwDhcpReservation {
  uint8_t in_use;          // 0 = free
  char ip[16];             // dotted text
  char mac[13];            // 12 hexadecimal digits and a NUL
};

// The record in RAM, field by field; the file holds it byte for byte with
// multi-byte numbers big-endian (gw_config_encode / gw_config_decode).
struct gw_config_record {
  uint16_t magic;
  uint8_t spylevel;
  uint8_t codec_type;
  uint8_t ptime;
  uint8_t vad;
  uint8_t cng;
  uint8_t ec;
  uint8_t agc;
  uint8_t nlp;
  uint8_t hs_txvol;
  uint8_t hs_rxvol;
  uint8_t hf_txvol;
  uint8_t hf_rxvol;
  uint8_t reserved1[GW_RESERVED1];
  char web_admin_id[GW_WEB_FIELD];
  char web_admin_pw[GW_WEB_FIELD];
  char web_user_id[GW_WEB_FIELD];
  char web_user_pw[GW_WEB_FIELD];
  char tcp_map_addr[GW_PORT_MAPS][GW_MAP_ADDR];
  char tcp_map_port[GW_PORT_MAPS][GW_MAP_PORT];
  char udp_map_addr[GW_PORT_MAPS][GW_MAP_ADDR];
  char udp_map_port[GW_PORT_MAPS][GW_MAP_PORT];
  GwDhcpReservation dhcp[GW_DHCP_RESERVATIONS];
  uint8_t ipv6;
  uint8_t ipsec;
  uint8_t reserved2[GW_RESERVED2];
};

// The file image of a record (GW_CONFIG_RECORD_SIZE bytes) and back.
void gw_config_encode(const gw_config_record& rec, uint8_t* out);
void gw_config_decode(const uint8_t* in, gw_config_record& rec);

int appConfigRestore();
// 1 stored; 0 when the record could not be opened, written or closed (the
// file then still holds the previous record).
int appConfigStore();
int appConfig_FactorySet();
void appconfig_restore_defaults();
gw_config_record* appConfig_get_config_record();
int appCheck_MacClone(uint8_t* buffer);

FFS_FILE* flash_config_open(int kind, const char* mode);
size_t flash_config_read(void* buffer, size_t length, FFS_FILE* handle);
int flash_config_write(const void* buffer, size_t length, FFS_FILE* handle);
int flash_config_close(FFS_FILE* handle);
int flash_config_erase(int kind);
char* flash_config_get_filename(int kind);
int flash_config_set_filename(int kind);

void uint8_string_to_uint32(const uint8_t* bytes, uint32_t* value);
void uint32_to_uint8_string(uint8_t* destination, const uint8_t* source);

extern char sFilename[256];
