// The user-data transfer: copies the user's personal data (the INI
// configuration, the personal stores, the key-tone volume and the ring
// choice) to a TFTP server under the telephone's extension number, and
// back. The engineer menu of the settings application offers both.
#pragma once

constexpr int USERDATA_SLOTS = 24;
constexpr int USERDATA_NAME_LEN = 64;
constexpr const char* USERDATA_END = "end_of_config";
constexpr const char* PHONE_INFO_PATH = "/configs/phone_info.ini";

// The files under /configs, in order; the slot holding "end_of_config" ends
// the list.
extern char gConfig_files[USERDATA_SLOTS][USERDATA_NAME_LEN];

// Results of the transfers.
constexpr int USERDATA_BAD_SERVER = -3;
constexpr int USERDATA_TIMEOUT = -2;
constexpr int USERDATA_TFTP_ERROR = -1;

// Count of files sent (0 when none was found), or one of the results above.
int upload_userdata(const char* server);
// Count of files fetched (0 when none), -3 or -2. A file is replaced only by
// a complete fetch: a failed one leaves the local file as it was.
int download_userdata(const char* server);
void write_phone_info();
void reload_phone_info();
void delete_phone_info();
