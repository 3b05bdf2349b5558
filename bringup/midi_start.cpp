// The start-up's sound (see midi_start.h): the power-on melody task and the
// self-test's melody player.
#include "bringup/midi_start.h"

#include "bsp/board_startup.h"
#include "cm/xol-pm-api/xol_pm_sound.h"
#include "gui/gui-widget/app-widget/src/zn_app_popup.h"
#include "ma_sound.h"
#include "mxp.h"
#include "pform/application/dsp/sound/ma3_port.h"
#include "pform/application/dsp/sound/smaf_player.h"
#include "pform/application/uiu/diag_menu.h"
#include "target/board.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {
constexpr int kAmpGpio = 41;

// The driver's power management needs the board port, which the player's
// start registers; the self-test may ask before any play.
int power_management(int mode) {
  ma3_port_register();
  return MaDevDrv_PowerManagement(mode);
}

void midi_entry(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                intptr_t) {
  Midi_Start();
}

void popup_play(const char* path, int volume, int mode) { pm_music_file_play(path, volume, mode); }

void prepare() {
  Ma3_PowerUp();
  power_management(3);
  tnetv1050_gpio_ctrl(kAmpGpio, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_out(kAmpGpio, 0);
}
}  // namespace

int Midi_Task_Creat() {
  if (taskSpawn("tMidi_Start", 80, 0, 5000, midi_entry, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) == ERROR) {
    XdbgPutS("[BOOTMSG]HWINIT: Can not create Midi Start task.\n");
    return -1;
  }
  return 0;
}

void Midi_Start() {
  prepare();
  Smaf_Play(MUSIC_POWER_UP, 1, 1);
}

void app_start_music() {
  Smaf_Init();
  prepare();
  if (BOOT_KEY == 0) Smaf_Play(MUSIC_POWER_UP, 1, 1);
}

void melody_player_register() {
  static const diag_melody_services kPlayer = {Ma3_PowerUp, Smaf_Init, power_management, Smaf_Play, Smaf_Release};
  diag_register_melody(&kPlayer);
}

void sound_services_start() {
  pm_sound_start();
  zn_popup_set_sound_hooks(popup_play, getKeyToneVolume);
}
