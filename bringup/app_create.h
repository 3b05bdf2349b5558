// The application bring-up: what turns a running operating system into a
// working telephone (the task environment, the control block, MAIN, the
// hardware, the DSP, the background services, the network configuration)
// and, once the address is known, the short-lived ROOT task that starts the
// call manager and the tasks of the running telephone. In a boot-menu mode
// the same sequence runs without the pieces of normal use, and ROOT is never
// created.
#pragma once
#include <cstdint>

#include "pform/application/main/main_mcb.h"

// 1 started, 0 failed (its message printed).
int application_create();
int appCreateMxp();
int app_initialize_hardware();
int app_initialize_dsp(main_mcb_t* mcb);
int app_initialize_cpmac1();
int app_check_and_verity_boot_menu(main_mcb_t* mcb);
// 1 when the LAN link is up.
int app_check_and_verity_network_link(main_mcb_t* mcb);
// 1 started now, 0 already started.
int app_start_network_config(main_mcb_t* mcb);
void app_completed_network_config();
void appCreateGG();
void app_create_task();
int appTask_create();
void init_color_lcd();

// ---- the version store ----
void set_sw_version_num(uint32_t n);
uint32_t get_sw_version_num();
void set_sw_version_date(const char* text);
const char* get_sw_version_date();

// ---- target-shell aids ----
void init_task_list();
void delete_all_task();
// In the switch type, adds VLAN `id` to the switch (a member on every port,
// tagged) and maps the CPU port's priority level 0 to `priority`, or with
// `add` 0 deletes the VLAN: 0. In the NAT type nothing: the network type.
int vlan_cmd(int add, int id, int priority);

// Whether the two once-steps have run (tests and the console).
bool app_network_config_started();
bool app_root_created();
