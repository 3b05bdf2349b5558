// The key LEDs as the start-up and the diagnostic self-test switch them
// directly (not through the LED task): the speaker, hold and transfer key
// LEDs and the two-colour ring LED on their active-low GPIO lines. Colour 0
// dark, 1 and 2 the two colours, 3 both.
#pragma once
#include <cstdint>

// The LED ids of the wiring.
constexpr uint32_t LED_ID_SPEAKER = 120;
constexpr uint32_t LED_ID_HOLD = 121;
constexpr uint32_t LED_ID_TRANSFER = 122;
constexpr uint32_t LED_ID_RING = 125;
constexpr uint32_t LED_ID_RING2 = 126;

// One LED by its id (other ids are ignored).
void led_control(uint32_t led, uint8_t colour);
// The ring LED, then the speaker, hold and transfer key LEDs.
void key_led_all(uint8_t colour);
// The self-test's drive by key index: 22 the ring LED, 23 and 48 the
// transfer key, 24 and 49 hold, 25 and 50 speaker; other indexes nothing;
// a colour above 3 is dark.
void key_led_control(uint32_t key, uint8_t colour);
