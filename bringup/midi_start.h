// The start-up's sound: the task "tMidi_Start" that asks the ring-tone player
// for the power-on melody, and the registration of that player with the
// boot-time self-test's ring stage, and the start of the sound API.
#pragma once

// Spawns "tMidi_Start" (priority 80, 5,000-byte stack); 0, or -1 when the
// task cannot be created.
int Midi_Task_Creat();
// Powers the synthesizer up, drives its amplifier line (GPIO 41) low and asks
// for built-in melody 20 once; the player sounds it only in boot mode 1.
void Midi_Start();
// The same after starting the player afresh, only in normal mode.
void app_start_music();
// Hands the ring-tone player to the self-test menu.
void melody_player_register();
// The sound API takes the PBX's rings and the key tones, and the dialogs'
// pop-up melodies play through it.
void sound_services_start();
