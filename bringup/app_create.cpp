// The application bring-up, from the task environment to ROOT: the start-up
// sequence in the operating system's root task, the hardware start in its
// fixed order, the DSP download, the background services, the LAN-link check
// and the network configuration by mode, and, once the telephone has its
// address, ROOT, which starts the call manager and the LED task and the
// task-error handler, then deletes itself.
#include "bringup/app_create.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/xol-app-main/xol_app_main.h"
#include "app/xol-app-myphone/xol_app_myphone_bg.h"
#include "app/xol-app-pbook/xol_app_pbook_store.h"
#include "app/xol-app-setup-lang.h"
#include "bsp/board_net_type.h"
#include "bsp/board_startup.h"
#include "bsp/flash/flash_shell.h"
#include "bsp/flash/sys_env.h"
#include "bsp/keypad/kpad_drv.h"
#include "bsp/lcd/dispdrv.h"
#include "bsp/lcd/khd270pa.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_debug.h"
#include "common/common-conf/q_confs.h"
#include "common/common-debug/q_shell.h"
#include "common/common-qlib/core/q_sal_services.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-microwin/drivers/lcd_task.h"
#include "pform/application/dsp/dsp_boot.h"
#include "pform/application/dsp/dsp_dtmf.h"
#include "pform/application/dsp/dsp_tone.h"
#include "pform/application/dsp/rtp_manager.h"
#include "pform/application/ffs/doreclaim_task.h"
#include "pform/application/ffs/ffs_shell.h"
#include "pform/application/ffs/ffs_volume.h"
#include "pform/application/main/appmain.h"
#include "pform/application/main/boot_menu_state.h"
#include "bringup/midi_start.h"
#include "bringup/supervision.h"
#include "pform/application/main/exc_regs.h"
#include "pform/application/main/led.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/net_services.h"
#include "pform/application/main/task_monitor.h"
#include "pform/application/main/upgrade_services.h"
#include "pform/application/net/dhcp_client.h"
#include "pform/application/net/dhcp_server.h"
#include "pform/application/net/nat_setup.h"
#include "pform/application/net/dot1x.h"
#include "pform/application/net/phy_test.h"
#include "pform/application/net/pppoe_setup.h"
#include "pform/application/net/net_start.h"
#include "pform/application/net/netutl.h"
#include "pform/application/net/vlan_config.h"
#include "pform/application/prov/autoupload.h"
#include "pform/application/prov/shell_settings.h"
#include "pform/application/uiu/boot_menus.h"
#include "pform/application/uiu/setup_menu.h"
#include "pform/application/uiu/setup_pages.h"
#include "pform/application/uiu/startup_screen.h"
#include "pform/application/uiu/text_panel.h"
#include "pform/application/uiu/uiu_start.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/board.h"
#include "target/boot.h"
#include "target/esw_bridge.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vx_net.h"
#include "vxworks.h"

namespace {
bool created0 = false;               // the task environment exists
std::atomic<bool> firstTime1{true};  // the network configuration has not started
std::atomic<bool> firstTime2{true};  // ROOT has not been created
uint32_t g_sw_version_num = 0;
char g_sw_version_date[50] = "";

struct task_entry {
  char name[16];
  int id;
};
task_entry task_list[30] = {
    {"DoReclaim", 0}, {"tMVX_RTPT", 0}, {"tMVX_MAIN", 0}, {"tMVX_TONE", 0}, {"tMVX_DSPR", 0},
    {"tMVX_LOG", 0},  {"tMVX_XSPY", 0}, {"tMVX_UPLT", 0}, {"GW_HTTPD", 0},  {"CM", 0},
    {"CM_DRN4870W", 0}, {"APP", 0},     {"tMVX_LED", 0},  {"LCD", 0},       {"tSnmpd", 0},
    {"tSnmpTmr", 0},  {"tMVX_TM", 0},   {"END_OF_TASK", 0},
};
uint32_t re_initialized_history = 0;

const bool g_reset_hook = (sim::add_reset_hook([] {
                             created0 = false;
                             firstTime1.store(true);
                             firstTime2.store(true);
                             g_sw_version_num = 0;
                             g_sw_version_date[0] = 0;
                           }),
                           true);

bool normal_mode() { return BOOT_KEY == 0; }

int ticks(int ms) { return ms * sysClkRateGet() / 1000; }

void show(const char* first, const char* second, int layout) { display_msg_to_lcd(first, second, layout); }

// The version store from the image keys of the running image.
void take_version() {
  const char* idx = sys_getenv("IMAGE_INDEX");
  int index = idx ? (std::atoi(idx) & 0xFF) : 0;
  if (index != 1 && index != 2) return;
  const char* ver = sys_getenv(index == 1 ? "IMAGE1_VER" : "IMAGE2_VER");
  const char* date = sys_getenv(index == 1 ? "IMAGE1_DATE" : "IMAGE2_DATE");
  if (ver) {
    set_sw_version_num((uint32_t)std::strtoul(ver, nullptr, 10));
    set_sw_version_date(date ? date : "");
  } else {
    set_sw_version_num(0);
    set_sw_version_date("----");
  }
}

void dotted(int (*get)(uint32_t*), const char* key) {
  uint32_t a = 0;
  if (!get || get(&a) != 0) return;
  char text[18];
  in_addr ia{};
  ia.s_addr = a;
  vx::inet_ntoa_b(ia, text);
  sys_setenv(key, text);
}

// The interface's netmask: as the boot line gave it, or the DHCP lease.
int own_netmask(uint32_t* out) { return hwu_get_netmask(out) == 0 ? 0 : -1; }

// The gateway: the lease's router in DHCP mode, the PPP peer once PPPoE
// brought the address, else the boot line's.
int own_gateway(uint32_t* out) {
  main_mcb_t* mcb = app_get_appmain_mcb();
  if (mcb && (mcb->network.network_mode == 2 || mcb->ppp_addr_in_use))
    return hwu_get_gateway_ip_address(out) == -1 ? -1 : 0;
  const char* key = DRN48XX_get_network_type() == 1 ? "BLINE_MAC0" : "BLINE_ESWITCH";
  const char* line = sys_getenv(key);
  const char* g = line ? std::strstr(line, " g=") : nullptr;
  if (!g) return -1;
  std::string gw(g + 3);
  gw = gw.substr(0, gw.find(' '));
  uint32_t a = vx::inet_addr(gw.c_str());
  if (a == 0xFFFFFFFFu) return -1;
  *out = a;
  return 0;
}

void root_entry(intptr_t) { app_create_task(); }

void link_monitor_done() { app_start_network_config(app_get_appmain_mcb()); }

// The add-on module's set-up in boot mode 2: the call manager and its tasks
// without the graphical applications.
void aom_start_applications() {
  vx::printf("q_app_init: IP AOM setting!! APP task not running !!\n");
  q_cm_init();
}
}  // namespace

// ------------------------------------------------------------ version store

void set_sw_version_num(uint32_t n) { g_sw_version_num = n; }
uint32_t get_sw_version_num() { return g_sw_version_num; }
void set_sw_version_date(const char* text) {
  std::snprintf(g_sw_version_date, sizeof g_sw_version_date, "%s", text ? text : "");
}
const char* get_sw_version_date() { return g_sw_version_date; }

bool app_network_config_started() { return !firstTime1.load(); }
bool app_root_created() { return !firstTime2.load(); }

// ------------------------------------------------------------ the sequence

int appCreateMxp() {
  if (created0) {
    vx::printf("[BOOTMSG] MXP environment already created.\n");
    return 1;
  }
  if (mvxCreate() == -1) {
    vx::printf("[BOOTMSG] MXP environment failed to create.\n");
    return 0;
  }
  created0 = true;
  vx::printf("[BOOTMSG] MXP environment is created.\n");
  return 1;
}

void init_color_lcd() {
  startup_screen_register();
  dispdrv_init(nullptr);
  lcd_task_init();
  show("Loading...", "", 1);
}

int app_initialize_hardware() {
  main_mcb_t* mcb = app_get_appmain_mcb();
  vx::printf("SPI_INIT()\n");
  SPI_INIT();
  init_color_lcd();
  vx::printf("init_color_lcd()\n");
  vx::printf("init_ffs0()\n");
  show("File System Initializing...", "", 1);
  // (the board start-up mounted /configs already, before the stores whose
  // interrupted compactions it holds the backups of)
  init_log_msg_file();
  logtask_create();
  // the core library's task environment, the settings tree and the display
  // texts of /configs, on which the set-up menu, the shell commands and the
  // call manager stand (the task environment first takes what it runs of
  // the core library above it)
  q_sal_services_register();
  q_vxworks_task_init_main();
  q_confs_init();
  q_strs_init();
  vx::printf("\n");
  // the boot-time menu of the keys held at power-on takes the screen: the
  // self-test's start screen, the set-up menu, or the Ethernet test's menu
  if (BOOT_KEY >= 1 && BOOT_KEY <= 3) boot_menu_open(BOOT_KEY);
  if (BOOT_KEY == 2) {
    tnetv1050_gpio_ctrl(41, GPIO_PIN, GPIO_OUTPUT_PIN);
    tnetv1050_gpio_out(41, 0);
  }
  hwu_dsp_init();
  if (DRN48XX_get_network_type() == 0) hwu_vlan_init();
  if (mcb) {
    const main_network_block& n = mcb->network;
    hwu_vlan_apply_settings(n.vlan_cpu_id, n.vlan_cpu_pri, n.vlan_cpu_tag, n.vlan_pc_id, n.vlan_pc_pri);
  }
  bridgeRsvdMcastFwding(0);
  if (mcb && mcb->network.dot1x_enable) {
    // a supplicant that fails to start is printed; start-up goes on without it
    usrDot1xSuppInit(mcb->network.dot1x_id, mcb->network.dot1x_password);
    show("802.1x Initializing...", "", 1);
    vx::printf("802.1x initialized......  [user_id:%s]\n", mcb->network.dot1x_id);
  }
  return 0;
}

int app_initialize_dsp(main_mcb_t* mcb) {
  if (dsp_init(mcb ? mcb->trace_level : 6)) vx::printf("[BOOTMSG] DSP: Success to convert dsp Image.\n");
  else vx::printf("[BOOTMSG] DSP: Failed to convert dsp Image !!!\n");
  if (dsp_download(0, 1) == 1) {
    vx::printf("[BOOTMSG] DSP: Success to download dsp Image.\n");
    if (mcb) mcb->dsp_downloaded = 1;
    return 0;
  }
  vx::printf("[BOOTMSG] DSP: Fail to download dsp Image !!!\n");
  return -1;
}

int app_check_and_verity_boot_menu(main_mcb_t* mcb) {
  if (BOOT_KEY == 1) {
    if (mcb) mcb->diag_armed = 1;
    menu_set_state(16);
  } else if (BOOT_KEY == 2) {
    menu_set_state(32);
  }
  return 0;
}

int app_initialize_cpmac1() {
  char have[18] = {0};
  if (vx::ifAddrGet("cpmac1", have) == 0) return 0;
  if (vx::ifAddrSet("cpmac1", "192.168.100.1") == 0) {
    vx::printf("[BOOTMSG] Initalized NAT Module\n");
    char line[80];
    std::snprintf(line, sizeof line, "cpmac(1,0)host:file e=%s:%lx", "192.168.100.1", 0xffffff00ul);
    sys_setenv("BLINE_MAC1", line);
  } else {
    vx::printf("[BOOTMSG] Fail Initalize NAT Module\n");
  }
  return 0;
}

int app_check_and_verity_network_link(main_mcb_t* mcb) {
  uint32_t st = eimLinkConfigShow(0);
  uint32_t up = (st & 0x80) ? 1 : 0;
  if (mcb) {
    if (DRN48XX_get_network_type() == 1) {
      mcb->wan_link = up;
      if (up) mcb->pc_link = (st & 0x8000) ? 1 : 0;
    } else {
      mcb->lan_link = up;
    }
  }
  return (int)up;
}

int app_start_network_config(main_mcb_t* mcb) {
  kpad_drv_init(KPAD_REG_BASE, tnetv1050_vbus_freq_get(), 37, 3);
  if (firstTime1.exchange(false) == false) {
    vx::printf("[BOOTMSG] Network configuration already created.\n");
    return 0;
  }
  if (mcb) mcb->net_configured = 0;
  uint32_t mode = mcb ? mcb->network.network_mode : 1;
  bool failed = false;
  switch (mode) {
    case 1:
      vx::printf("[BOOTMSG] Operation mode is Static \n");
      show("Network(Static) Initializing", "", 1);
      app_completed_network_config();
      break;
    case 2: {
      vx::printf("[BOOTMSG] Operation mode is DHCP \n");
      show("Network(DHCP) Initializing", "", 1);
      dhcpc_init(mcb ? mcb->trace_level : 6);
      // the client reports the lease itself (app_completed_network_config)
      for (int i = 0; i < 60 && !dhcp_success; ++i) taskDelay(sysClkRateGet());
      if (dhcp_success) break;
      show(mcb && mcb->network.pnp_enable ? "PNP(DHCP) Error" : "Network(DHCP) Error", "Please check network", 2);
      vx::printf("Network(DHCP) Error...\n");
      failed = true;
      break;
    }
    case 3:
    case 4: {
      vx::printf("[BOOTMSG] Operation mode is PPPoE \n");
      show("Network(PPPoE) Initializing", "", 1);
      // the session of the previous start, when one was saved, is ended first
      get_pppoe_info_for_fast_connection();
      close_old_pppoe_connection();
      windnetPPPDemoStartup();
      // the route task calls app_completed_network_config on success
      for (int i = 0; i < 60 && !pppoe_success && !pppoe_auth_fail; ++i) taskDelay(sysClkRateGet());
      if (pppoe_success) break;
      show("Network(PPPoE) failure", pppoe_auth_fail ? "Authentication failed" : "Connection failed", 2);
      vx::printf("Network(PPPoE) failure...\n");
      failed = true;
      break;
    }
    default:
      vx::printf("[BOOTMSG] Operation mode is Unknown. and Static\n");
      app_completed_network_config();
      break;
  }
  if (failed) {
    taskDelay(ticks(3000));
    TASK_ID tm = taskNameToId("tMVX_TM");
    if (tm != ERROR && tm != 0) taskSuspend(tm);
  }
  return 1;
}

void app_completed_network_config() {
  main_mcb_t* mcb = app_get_appmain_mcb();
  if (mcb) {
    mcb->net_configured = 1;
    if (mcb->network.network_mode == 3) mcb->ppp_addr_in_use = 1;
  }
  if (!normal_mode()) return;
  if (firstTime2.exchange(false) == false) return;
  dotted(hwu_get_ip_address, "IPA");
  dotted(own_netmask, "SUBNET_MASK");
  dotted(own_gateway, "IPA_GATEWAY");
  appCreateGG();
}

void appCreateGG() {
  XTID t = XtCreate("ROOT", 1, 32768, root_entry, 0);
  if (!t) {
    vx::printf("[BOOTMSG] Zaduze Ruzevav application already created.\n");
    vx::printf("[BOOTMSG] Failed to create application creation MXP task. rc = %d\n", -1);
  }
}

int appTask_create() {
  led_task_init();
  dsptone_task_create();
  initRTPTask();
  vx::printf("[BOOTMSG] RTP: Task created.\n");
  taskDelay(500);
  return 1;
}

void app_create_task() {
  sim::shell_add_symbol("vlan_cmd", &vlan_cmd);
  taskLock();
  if (DRN48XX_get_network_type() == 1) {
    main_mcb_t* mcb = app_get_appmain_mcb();
    natModuleInit(mcb ? (int)mcb->network.network_mode : 1);
    vx::printf("[BOOTMSG] NAT: Success initalized.\n");
  }
  if (normal_mode()) {
    vx::printf("\n..... Running ..... (LCD) \n");
    show("Running...", "", 1);
  }
  KHD270PA_reset_lock();
  // The DTMF sender's queue and state come before the call manager: a
  // telephone registers within a second, and a digit typed in a call placed
  // before the end of the wait below would otherwise be lost.
  mDTMF_QueMake();
  mDTMF_Init();
  // The application side: the shared services, the call manager and its
  // tasks, and the graphical task, which asks for registration.
  xolmain();
  // what the settings application hands the PC link when it starts: the
  // deletion of a user picture
  q_app_myphone_pclink_register();
  // the version dialog shows the running image's version
  q_app_setup_lang_register_version(get_sw_version_num, get_sw_version_date);
  // the phonebook's stores, so that the PC link finds its group and short-key files
  q_app_pbook_fs_open();
  sound_services_start();
  appTask_create();
  taskDelay(ticks(10000));
  taskerror_handle_task_init();
  taskUnlock();
  taskDelete(0);
}

int application_create() {
  if (!appCreateMxp()) return 0;
  flash_shell_symbols_register();
  ffs_shell_symbols_register();
  ffs_volume_shell_symbols_register();
  q_debug_shell_symbols_register();
  settings_shell_init();
  xol_cm_debug_init();
  exc_regs_shell_init();
  net_start();
  net_upper_services up{};
  up.app_start_network_config = link_monitor_done;
  up.app_completed_network_config = app_completed_network_config;
  net_register_upper(&up);
  // the upgrade's log lines go to the logs, its restart through the software
  // reboot, with the DHCP lease given back first
  upgrade_register_platform_services([] { dhcpc_release(); });

  // the boot-time menus: the set-up pages, the menus' key handlers in MAIN's
  // table, the Ethernet test's PHY, and the applications the add-on module's
  // set-up starts (the call manager that talks to the module)
  boot_menus_start();
  uiu_register_platform();
  phy_test_register();
  setup_aom_services aom{};
  aom.start_applications = aom_start_applications;
  setup_register_aom(&aom);

  main_mcb_t* mcb = app_initialize_main();
  if (!mcb) {
    vx::printf("[BOOTMSG] App MCB environment failed to initialize..\n");
    return 0;
  }
  appmain_task_create();
  if (app_initialize_hardware() == -1) {
    vx::printf("[BOOTMSG] Hardware failed to initialize.\n");
    return 0;
  }
  if (normal_mode()) {
    take_version();
    show("Loading...", "", 1);
  }
  if (app_initialize_dsp(mcb) == -1) {
    vx::printf("[BOOTMSG] DSP Module failed to initialize.\n");
    return 0;
  }
  melody_player_register();  // the self-test's ring stage plays through it
  if (app_check_and_verity_boot_menu(mcb) != 0) vx::printf("[BOOTMSG] BOOT MENU RUNNING !!!!!\n");
  if (DRN48XX_get_network_type() == 1) {
    if (app_initialize_cpmac1() == -1) {
      vx::printf("[BOOTMSG] cpmac1(for NAT) failed to initialize.\n");
      return 0;
    }
    // the PC port's own DHCP server
    if (gw_dhcpsInit(mcb) != 0) {
      gw_dhcpsActivate();
      mcb->dhcps_active = 1;
    } else {
      vx::printf("[BOOTMSG] DHCP Server failed to initialize.\n");
    }
  }
  autoUpload_init(mcb->trace_level);
  if (normal_mode()) taskMonitor_init(mcb->trace_level);
  if (DRN48XX_get_network_type() == 1) vx::printf("[BOOTMSG] IPV6: Success initalized(NAT Mode).\n");
  else vx::printf("[BOOTMSG] IPV6: Success initalized(SWTICH Mode).\n");
  key_led_all(2);
  taskDelay(ticks(2000));
  key_led_all(0);
  if (app_check_and_verity_network_link(mcb)) {
    app_start_network_config(mcb);
  } else if (normal_mode()) {
    show("LAN Disconnected!", "Please check lan cable", 2);
    EimMonitorTask_create();
  } else {
    app_start_network_config(mcb);
  }
  // the background reclaim sends its status line to the remote log
  doreclaim_register_status_sink(send_syslog_error);
  flashclean_task_create();
  if (normal_mode()) Midi_Task_Creat();  // the power-on melody (sounds only in boot mode 1)
  return 1;
}

// ------------------------------------------------------------ shell aids

void init_task_list() {
  for (int i = 0; i < 30; ++i) {
    if (!strcasecmp(task_list[i].name, "END_OF_TASK")) break;
    TASK_ID t = taskNameToId(task_list[i].name);
    task_list[i].id = t == ERROR ? 0 : t;
    if (!task_list[i].id) vx::printf("[%s]%s task dost not exist...\n", "init_task_list", task_list[i].name);
  }
}

int vlan_cmd(int add, int id, int priority) {
  uint32_t type = DRN48XX_get_network_type();
  if (type != 0) return int(type);   // the NAT type has no switch
  if (add) {
    // tagged on every port of the switch
    bridgeVlanConfig(BRIDGE_VLAN_ADD, uint32_t(id), BRIDGE_PORTS_ALL, 0);
    bridgePriorityMap(3, 0, uint32_t(priority));
  } else {
    bridgeVlanConfig(BRIDGE_VLAN_DELETE, uint32_t(id), 0, 0);
  }
  return 0;
}

void delete_all_task() {
  init_task_list();
  sysHwIntDisable(6);
  sysHwIntDisable(3);
  for (int i = 0; i < 30; ++i) {
    if (!strcasecmp(task_list[i].name, "END_OF_TASK")) break;
    if (task_list[i].id && task_list[i].id != taskIdSelf()) taskDelete(task_list[i].id);
  }
  re_initialized_history = 1;
}
