// The header of the call manager's internal message, byte by byte, and the
// messages its reader refuses.
#include "pform/application/main/cm_task_msg.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every row is checked in both directions: the encoder's output against a hand-written byte list,
// then the decoder on that output, so a layout mistake made alike in both would still show.
TEST(CmTaskMsg, FieldsGoWhereTheLayoutPutsThem) {
  struct Case { cm_task_msg_fields f; std::vector<uint8_t> bytes; };
  auto fields = [](uint16_t type, uint16_t length, uint8_t sub, uint8_t state, uint16_t code) {
    cm_task_msg_fields f;
    f.type = type;
    f.length = length;
    f.sub_code = sub;
    f.key_state = state;
    f.key_code = code;
    return f;
  };
  // Byte order is mixed: type and key code go low byte first, the length high byte first. In the
  // last row type 0x0102 becomes 02 01 at bytes 2 and 3, length 0x0304 stays 03 04 at bytes 4 and
  // 5, and key code 0x0506 becomes 06 05 at bytes 8 and 9.
  const Case kCases[] = {
      {fields(CM_TASK_MSG_KEY, 0, 0, 3, 0xF821), {0x7E, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x21, 0xF8}},
      {fields(CM_TASK_MSG_TICK, 0, 0, 0, 0x9900), {0x7E, 0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x99}},
      {fields(CM_TASK_MSG_NETWORK, 32, 0x0A, 0, 0), {0x7E, 0x80, 0x08, 0x00, 0x00, 0x20, 0x0A, 0x00, 0x00, 0x00}},
      {fields(0x0102, 0x0304, 0xAA, 4, 0x0506), {0x7E, 0x80, 0x02, 0x01, 0x03, 0x04, 0xAA, 0x04, 0x06, 0x05}},
  };
  for (const Case& c : kCases) {
    uint8_t out[CM_TASK_MSG_HEADER] = {};
    cm_task_msg_encode(c.f, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + CM_TASK_MSG_HEADER), c.bytes) << c.f.type;
    cm_task_msg_fields back;
    ASSERT_TRUE(cm_task_msg_decode(out, CM_TASK_MSG_HEADER, &back));
    EXPECT_EQ(back.type, c.f.type);
    EXPECT_EQ(back.length, c.f.length);
    EXPECT_EQ(back.sub_code, c.f.sub_code);
    EXPECT_EQ(back.key_state, c.f.key_state);
    EXPECT_EQ(back.key_code, c.f.key_code);
  }
}

TEST(CmTaskMsg, ShortOrUnmarkedMessagesAreRefused) {
  // The accepted message from which both bad ones are copied. Each copy differs in one byte, so
  // its refusal can only come from that byte.
  const uint8_t good[CM_TASK_MSG_HEADER] = {0x7E, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x00};
  uint8_t bad_magic[CM_TASK_MSG_HEADER], bad_flag[CM_TASK_MSG_HEADER];
  std::copy(good, good + CM_TASK_MSG_HEADER, bad_magic);
  std::copy(good, good + CM_TASK_MSG_HEADER, bad_flag);
  bad_magic[0] = 0x7F;
  bad_flag[1] = 0x00;
  cm_task_msg_fields f;
  EXPECT_TRUE(cm_task_msg_decode(good, CM_TASK_MSG_HEADER, &f));
  // The buffer itself is complete; only the stated length is one short, so the decoder has to go
  // by the length it is given.
  EXPECT_FALSE(cm_task_msg_decode(good, CM_TASK_MSG_HEADER - 1, &f));
  EXPECT_FALSE(cm_task_msg_decode(nullptr, CM_TASK_MSG_HEADER, &f));
  EXPECT_FALSE(cm_task_msg_decode(bad_magic, CM_TASK_MSG_HEADER, &f));
  EXPECT_FALSE(cm_task_msg_decode(bad_flag, CM_TASK_MSG_HEADER, &f));
}

}  // namespace
