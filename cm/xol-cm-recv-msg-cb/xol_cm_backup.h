// The handle dump of the shell: copy_cm_data writes the call manager's data
// sections to /configs/cm-backup-file.dat and load_cm_data puts them back.
// The file holds the data only, field by field, high byte first, behind a
// header with its format and size: no passwords, descriptors, locks or
// addresses, so a file from another build or a damaged one changes nothing.
// Also the DTMF switch of the shell.
#pragma once
#include <cstdint>

constexpr const char* Q_CM_BACKUP_FILE = "/configs/cm-backup-file.dat";

// 0 written (or loaded), -1 not; each prints what it did.
int copy_cm_data();
int load_cm_data();
// dtmf_send := the low byte of `on`, handed to the voice side.
void set_dtmf(int on);
// Registers the three shell commands.
void q_cm_backup_shell_register();
