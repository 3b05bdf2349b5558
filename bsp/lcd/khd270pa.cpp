// The KHD270PA panel's serial register interface and power sequences (see
// khd270pa.h). The transfers are not locked: only start-up (one task) and the
// board reset path write panel registers.
#include "bsp/lcd/khd270pa.h"

#include "target/board.h"
#include "target/shell.h"
#include "vx_io.h"
#include "vxworks.h"

namespace {

// Busy loop of `passes` iterations that the optimiser keeps.
void spin(int passes) {
  // The counter is volatile, so each pass really reads and writes it; a count of zero or less
  // returns at once.
  for (volatile int i = 0; i < passes; ++i) {
  }
}

void gpio_out(int pin, int level) { tnetv1050_gpio_out(pin, level); }

struct RegValue {
  uint8_t reg;
  uint16_t value;
};

// List order is the order on the bus, and each entry costs two 24-bit transfers.
void write_all(const RegValue* list, int n) {
  for (int i = 0; i < n; ++i) KHD270PA_write_register(list[i].reg, list[i].value);
}

// Display settings by mode, written in this order.
const uint8_t kDisplayRegs[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x10,
                                0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
// One row per mode; column i belongs to kDisplayRegs[i], so both arrays and the loop bound of 18
// must change together. Modes 1 and 2 differ only in register 0x05 (0x5003 against 0x4003).
const uint16_t kDisplayValues[3][18] = {
    {0xE09D, 0x0204, 0x2100, 0x1000, 0x5003, 0x0003, 0x0062, 0x0800, 0x0000, 0x0000, 0x000F,
     0x1F00, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000},
    {0xE09D, 0x0204, 0x0100, 0x3000, 0x5003, 0x0005, 0x0062, 0x0C00, 0x0103, 0x0301, 0x1F0F,
     0x1F0F, 0x0707, 0x0307, 0x0707, 0x0000, 0x0004, 0x0000},
    {0xE09D, 0x0204, 0x0100, 0x3000, 0x4003, 0x0005, 0x0062, 0x0C00, 0x0103, 0x0301, 0x1F0F,
     0x1F0F, 0x0707, 0x0307, 0x0707, 0x0000, 0x0004, 0x0000},
};

}  // namespace

// spin counts passes, not time, so these three counts hold for one processor speed only.
void Delay_150_Nano_Seconds() { spin(10); }
void Delay_1_Microsecond() { spin(70); }
void Delay_20_Micro_Seconds() { spin(20480); }

void delay_system(int kind) {
  switch (kind) {
    case 1: Delay_150_Nano_Seconds(); break;
    case 2: Delay_1_Microsecond(); break;
    default: Delay_20_Micro_Seconds(); break;
  }
}

// The power-on sequence does not call this, so the pins must be set up before its first register
// write.
void SPI_INIT() {
  // latch the idle levels first, so the lines come up high without a glitch
  gpio_out(LCD_SPI_CS_GPIO, 1);
  gpio_out(LCD_SPI_CLK_GPIO, 1);
  gpio_out(LCD_SPI_DATA_GPIO, 1);
  tnetv1050_gpio_ctrl(LCD_SPI_CS_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_ctrl(LCD_SPI_CLK_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
  tnetv1050_gpio_ctrl(LCD_SPI_DATA_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
}

void SPI_WRITE_DATA(int kind, uint16_t value) {
  uint32_t start = kind == SPI_KIND_WRITE ? KHD270PA_START_WRITE : KHD270PA_START_SELECT;
  // The start byte fills bits 23-16 and the value bits 15-0: selecting register 0x05 sends
  // 0x740005, and writing 0x5003 to it sends 0x765003.
  uint32_t word = start << 16 | value;
  gpio_out(LCD_SPI_CS_GPIO, 0);
  delay_system(2);
  // The highest bit goes first, so the panel sees the start byte before the value.
  for (int bit = 23; bit >= 0; --bit) {
    // data is set while the clock is low; the panel takes it on the rising edge
    gpio_out(LCD_SPI_CLK_GPIO, 0);
    gpio_out(LCD_SPI_DATA_GPIO, (int)((word >> bit) & 1u));
    // Two waits give the data line about 300 ns to settle before the rising edge; one more holds
    // the clock high afterwards.
    delay_system(1);
    delay_system(1);
    gpio_out(LCD_SPI_CLK_GPIO, 1);
    delay_system(1);
  }
  // The last bit left the clock high, so raising data and chip select restores all three idle
  // levels.
  gpio_out(LCD_SPI_DATA_GPIO, 1);
  gpio_out(LCD_SPI_CS_GPIO, 1);
  delay_system(3);
}

// The two transfers belong together: a select from elsewhere between them would send the value to
// another register.
void KHD270PA_write_register(uint8_t reg, uint16_t value) {
  SPI_WRITE_DATA(SPI_KIND_SELECT, reg);
  SPI_WRITE_DATA(SPI_KIND_WRITE, value);
}

void KHD270PA_reset(int level) {
  gpio_out(LCD_RESET_GPIO, level ? 1 : 0);
  tnetv1050_gpio_ctrl(LCD_RESET_GPIO, GPIO_PIN, GPIO_OUTPUT_PIN);
}

// Level 0 holds the panel in reset for 10 ticks. taskDelay blocks, so this must run in a task.
void KHD270PA_power_on_reset() {
  KHD270PA_reset(0);
  taskDelay(10);
  KHD270PA_reset(1);
}

// Registers 0x09 and 0x0A are left out; the power setting functions write them.
void KHD270PA_initializing_function() {
  static const RegValue init[] = {
      {0x01, 0x001D}, {0x02, 0x0000}, {0x03, 0x0000}, {0x04, 0x0000}, {0x05, 0x50A3},
      {0x06, 0x0000}, {0x07, 0x0000}, {0x08, 0x0000}, {0x10, 0x0000}, {0x11, 0x0000},
      {0x12, 0x0000}, {0x13, 0x0000}, {0x14, 0x0000}, {0x15, 0x0000}, {0x16, 0x0000},
      {0x17, 0x0000}, {0x18, 0x0000}, {0x19, 0x0000},
  };
  write_all(init, (int)(sizeof init / sizeof init[0]));
}

void KHD270PA_power_setting_function_1() {
  KHD270PA_write_register(0x09, 0x4000);
  KHD270PA_write_register(0x0A, 0x2000);
}

void KHD270PA_power_setting_function_2() { KHD270PA_write_register(0x09, 0x4055); }

void KHD270PA_display_setting_function(int mode) {
  if (mode < 0 || mode > 2) {
    vx::printf("Error: Invalid mode of LCD initialization\n");
    return;
  }
  for (int i = 0; i < 18; ++i) KHD270PA_write_register(kDisplayRegs[i], kDisplayValues[mode][i]);
}

// Register 0x05 ends at 0x5003 whatever the mode, replacing the 0x4003 that mode 2 wrote.
void KHD270PA_display_on_function() {
  KHD270PA_write_register(0x09, 0x4A55);
  KHD270PA_write_register(0x05, 0x5003);
}

// Register 0x09 climbs through 0x4000, 0x4055 and 0x4A55 with waits between the stages. The delays
// add up to 130 ticks, during which the caller is blocked.
void KHD270PA_power_on_sequence(int mode) {
  KHD270PA_power_on_reset();
  taskDelay(10);
  KHD270PA_initializing_function();
  taskDelay(10);
  KHD270PA_power_setting_function_1();
  taskDelay(40);
  KHD270PA_power_setting_function_2();
  KHD270PA_display_setting_function(mode);
  taskDelay(60);
  KHD270PA_display_on_function();
}

// Steps register 0x09 back down, 0x4055 then 0x4000, with the display and register 0x0A changed in
// between.
void KHD270PA_power_off_sequence() {
  KHD270PA_write_register(0x09, 0x4055);
  KHD270PA_write_register(0x05, 0x4003);
  KHD270PA_write_register(0x0A, 0x0000);
  taskDelay(1);
  KHD270PA_write_register(0x09, 0x4000);
}

void KHD270PA_reset_lock() { tnetv1050_gpio_ctrl(LCD_RESET_GPIO, GPIO_PIN, GPIO_INPUT_PIN); }

void lcd_dac_control(int level) {
  if (level < 0 || level >= 64) return;
  // The level fills the low six bits under the two set bits: 10 gives 0xCA, 63 gives 0xFF.
  uint32_t v = (uint32_t)level | 0xC0u;
  mmio_write32(LCD_DAC_ADDR_A, v);
  mmio_write32(LCD_DAC_ADDR_B, v);
}

// Interrupts stay locked for the whole loop, so a large count holds up the system; the clock line
// is left low.
void time_mean1(int count) {
  int key = intLock();
  for (int i = 0; i < count; ++i) {
    gpio_out(LCD_SPI_CLK_GPIO, 1);
    gpio_out(LCD_SPI_CLK_GPIO, 0);
  }
  intUnlock(key);
}

void khd270pa_shell_init() {
  sim::shell_add_symbol("lcd_dac_control", &lcd_dac_control);
  sim::shell_add_symbol("time_mean1", &time_mean1);
  sim::shell_add_symbol("KHD270PA_power_on_sequence", &KHD270PA_power_on_sequence);
  sim::shell_add_symbol("KHD270PA_power_off_sequence", &KHD270PA_power_off_sequence);
}
