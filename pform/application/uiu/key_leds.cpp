// The key LEDs' direct drive (see key_leds.h): colour c pulls the first line
// low when c is 1 or 3 and the second when c is 2 or 3.
#include "pform/application/uiu/key_leds.h"

#include "target/board.h"

namespace {
constexpr int kNoLine = -1;

void drive(int first, int second, uint8_t colour) {
  if (colour > 3) colour = 0;
  bool a = colour == 1 || colour == 3, b = colour == 2 || colour == 3;
  if (first != kNoLine) {
    tnetv1050_gpio_ctrl(first, GPIO_PIN, GPIO_OUTPUT_PIN);
    tnetv1050_gpio_out(first, a ? 0 : 1);
  }
  if (second != kNoLine) {
    tnetv1050_gpio_ctrl(second, GPIO_PIN, GPIO_OUTPUT_PIN);
    tnetv1050_gpio_out(second, b ? 0 : 1);
  }
}
}  // namespace

void led_control(uint32_t led, uint8_t colour) {
  switch (led) {
    case LED_ID_SPEAKER: drive(4, kNoLine, colour); break;
    case LED_ID_HOLD: drive(5, kNoLine, colour); break;
    case LED_ID_TRANSFER: drive(3, kNoLine, colour); break;
    case LED_ID_RING:
    case LED_ID_RING2: drive(6, 7, colour); break;
    default: break;
  }
}

void key_led_all(uint8_t colour) {
  led_control(LED_ID_RING, colour);
  led_control(LED_ID_SPEAKER, colour);
  led_control(LED_ID_HOLD, colour);
  led_control(LED_ID_TRANSFER, colour);
}

void key_led_control(uint32_t key, uint8_t colour) {
  // the board type is 0 (the start-up leaves it so): indexes below 15 are
  // raised by 7, which wires none of the function keys F01 to F14
  if (key < 15) key += 7;
  switch (key) {
    case 22: drive(6, 7, colour); break;
    case 23:
    case 48: drive(3, kNoLine, colour); break;
    case 24:
    case 49: drive(5, kNoLine, colour); break;
    case 25:
    case 50: drive(4, kNoLine, colour); break;
    default: break;
  }
}
