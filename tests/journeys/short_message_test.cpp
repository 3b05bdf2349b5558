// Short messages as their user lives them: a message from the PBX is
// announced on the idle screen, listed among the received ones, read (the
// PBX hears it was opened) and answered from the keypad (the PBX receives
// the answer); a new message is written by multi-tap and sent to a number.
#include <string>
#include <vector>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "journey.h"
#include "support/cm_world.h"

namespace {

// What a SMS_SEND the telephone sent says: "NUMBER TEXT" (the number in
// BCD at bytes 18-21, 0xF ending it; the text from byte 22, ended by a
// zero or the datagram's end, trailing spaces dropped).
std::string sent_message(const PbxPeer::Got& g) {
  std::string t;
  bool ended = false;
  for (size_t i = 18; i < 22 && i < g.bytes.size(); ++i)
    for (int n : {g.bytes[i] >> 4, g.bytes[i] & 0xF}) {
      ended = ended || n > 9;
      if (!ended) t += (char)('0' + n);
    }
  t += ' ';
  for (size_t i = 22; i < g.bytes.size() && g.bytes[i]; ++i) t += (char)g.bytes[i];
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

class ShortMessageJourney : public Journey {
 protected:
  // A letter of the keypad's capitals: its key pressed `times` times, then
  // the multi-tap time that closes it.
  void letter(const std::string& key, int times) {
    for (int i = 0; i < times; ++i) click(key, 200);
    advance(2100);
  }
  // Sends with OK and waits for the PBX's SMS_SEND; what it says, or what
  // the PBX received instead.
  std::string send(PbxPeer::Got* got) {
    pbx().clear();
    click("OK", 300);
    if (!until_pbx(named("WIDE_SMS_SEND"), 5000, got)) {
      std::string names;
      for (const PbxPeer::Got& g : pbx().received()) names += " " + g.name;
      return "no SMS_SEND; the PBX received:" + names;
    }
    return sent_message(*got);
  }
};

TEST_F(ShortMessageJourney, AMessageIsReadAndAnsweredAndANewOneIsWrittenAndSent) {
  JourneyOptions o;
  o.limit_s = 200;
  ASSERT_TRUE(begin(o));
  pbx().date("2026-03-02 09:00:00");
  advance(2000);

  step("a message arrives from 4021");
  // SMS_RECV: slot, message number 9, the sender 4021 in BCD, the text in
  // 80 bytes padded with spaces
  std::vector<uint8_t> body = {0, 0, 0, 0, 0, 9, 0x40, 0x21, 0xFF, 0xFF};
  std::string text = "Lunch at noon?";
  text.resize(80, ' ');
  body.insert(body.end(), text.begin(), text.end());
  body.resize(96, 0);
  pbx().send(iap_datagram(_header, 0x11, 0x25, body));
  advance(1500);
  expect_window("message_arrived");

  step("the received list");
  click("OK", 500);   // the idle pop-up's message button
  expect_window("message_received");

  step("the message read");
  pbx().clear();
  click("OK", 500);
  PbxPeer::Got got;
  check(until_pbx(named("WIDE_SMS_OPEN"), 3000, &got), "the PBX did not hear that the message was opened");
  check(got.bytes.size() >= 16 && got.bytes[15] == 9, "the PBX heard of another message: " + hex(got.bytes));
  expect_window("message_read");

  step("answered");
  click("Menu", 200);
  click("1", 500);   // reply: the sender's number is filled in
  letter("6", 3);    // O
  letter("5", 2);    // K
  expect_window("message_reply");
  std::string sent = send(&got);
  check(sent == "4021 OK", "the PBX received the answer '" + sent + "' " + hex(got.bytes));
  // the PBX takes it (SMS_SEND's answer: message number 42 to 4021)
  pbx().send(iap_datagram(_header, 0x11, 0x26, {0, 0, 0, 42, 0x40, 0x21, 0xFF, 0xFF}));
  // the sending notice ends and asks whether to keep the answer
  advance(2500);
  expect_window("message_keep");
  click("Left", 200);   // yes
  click("OK", 500);
  for (int i = 0; i < 5; ++i) click("Cancel", 300);

  step("the answer in the sent messages");
  click("Menu", 500);
  click("3", 500);   // messages
  click("3", 500);   // sent
  expect_window("message_sent");
  for (int i = 0; i < 5; ++i) click("Cancel", 300);

  step("a new message written");
  click("Menu", 500);
  click("3", 500);   // messages
  click("1", 500);   // write
  click("1", 500);   // a new message: the cursor in the number
  dial("601");
  click("Down", 300);
  letter("4", 2);    // H
  letter("4", 3);    // I
  expect_window("message_compose");

  step("sent to 601");
  sent = send(&got);
  check(sent == "601 HI", "the PBX received the message '" + sent + "' " + hex(got.bytes));
}

}  // namespace
