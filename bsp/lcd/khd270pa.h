// The colour LCD panel KHD270PA (320 x 240, serial RGB input): its three-wire
// serial register interface bit-banged on GPIO 49 (chip select), 40 (clock)
// and 42 (data), its reset line on GPIO 46, the power-on sequence the display
// driver runs at start-up, the power-off sequence of the board reset, and the
// two brightness DAC registers. Register values are the panel's own format.
#pragma once
#include <cstdint>

constexpr int LCD_SPI_CS_GPIO = 49;
constexpr int LCD_SPI_CLK_GPIO = 40;
constexpr int LCD_SPI_DATA_GPIO = 42;
constexpr int LCD_RESET_GPIO = 46;

// Start bytes of a transfer.
constexpr uint8_t KHD270PA_START_SELECT = 0x74;
constexpr uint8_t KHD270PA_START_WRITE = 0x76;

// Kinds of SPI_WRITE_DATA.
constexpr int SPI_KIND_SELECT = 0;
constexpr int SPI_KIND_WRITE = 1;

// The two brightness DAC registers.
constexpr uint32_t LCD_DAC_ADDR_A = 0xA508034Cu;
constexpr uint32_t LCD_DAC_ADDR_B = 0xA50803CCu;

// Makes GPIO 49, 40 and 42 outputs, chip select and clock high.
void SPI_INIT();
// One 24-bit transfer: kind 1 writes the value into the selected register,
// any other kind selects the register named by the value.
void SPI_WRITE_DATA(int kind, uint16_t value);
// Writes register `reg` with `value` (select, then write).
void KHD270PA_write_register(uint8_t reg, uint16_t value);

void KHD270PA_reset(int level);
void KHD270PA_power_on_reset();
// Mode 0, 1 or 2 picks the display setting (the display driver passes 2).
void KHD270PA_power_on_sequence(int mode);
void KHD270PA_initializing_function();
void KHD270PA_power_setting_function_1();
void KHD270PA_power_setting_function_2();
void KHD270PA_display_setting_function(int mode);
void KHD270PA_display_on_function();
void KHD270PA_power_off_sequence();
// Stops driving the reset line (it floats at its pulled level from then on).
void KHD270PA_reset_lock();

// Brightness: writes level OR 0xC0 to both DAC registers; 64 or more (and
// anything negative) changes nothing.
void lcd_dac_control(int level);

// Calibrated busy waits: 1 about 150 ns, 2 about 1 µs, any other about 20 µs.
void delay_system(int kind);
void Delay_150_Nano_Seconds();
void Delay_1_Microsecond();
void Delay_20_Micro_Seconds();

// Target-shell aid: toggles GPIO 40 high then low `count` times with
// interrupts locked, for measuring the GPIO timing.
void time_mean1(int count);

// Registers the panel's functions with the target shell.
void khd270pa_shell_init();
