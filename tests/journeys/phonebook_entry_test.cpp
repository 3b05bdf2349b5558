// A phonebook entry with a Korean name: typed by multi-tap on the window's
// keypad in the hangul input mode, saved with a number, found again by its
// name and dialled (the PBX receives the call with that number); after a
// restart of the telephone the entry is still found.
#include <string>
#include <vector>

#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "journey.h"
#include "support/cm_world.h"

namespace {

// The PBX's display of a call (DGP_LCD): line 1 the number, line 2 (at
// position 16) the name, as a PBX shows the called party.
std::vector<uint8_t> pbx_display(const std::string& number, const std::string& name) {
  std::vector<uint8_t> s = {0x01, 0x01, 0x08, (uint8_t)number.size()};
  s.insert(s.end(), number.begin(), number.end());
  for (uint8_t b : {0x1D, 0x10, 0x08}) s.push_back(b);
  s.push_back((uint8_t)name.size());
  s.insert(s.end(), name.begin(), name.end());
  s.push_back(0x00);
  return iap_datagram(_header, 0x10, 0x13, s);
}

// The number the PBX received in a call placed en bloc (a DIGIT_STR: the
// number as BCD digits from byte 12, 0xF ending it), or "" for another
// datagram.
std::string dialled_number(const PbxPeer::Got& g) {
  if (g.name.find("DIGIT_STR") == std::string::npos) return "";
  std::string t;
  for (size_t i = 12; i < 28 && i < g.bytes.size(); ++i)
    for (int n : {g.bytes[i] >> 4, g.bytes[i] & 0xF}) {
      if (n == 0xF) return t;
      t += n < 10 ? (char)('0' + n) : n == 10 ? '*' : '#';
    }
  return t;
}

class PhonebookEntryJourney : public Journey {
 protected:
  // From the idle screen: the main menu, the phonebook (1) and one of its
  // items (1 search, 5 new entry).
  void phonebook_item(const std::string& digit) {
    click("Menu", 500);
    click("1", 500);
    click(digit, 500);
  }
  // The search by name (the phonebook's search menu, item 2) for the
  // syllables of `keys`, up to the rows found.
  void find_by_name(const std::string& keys) {
    phonebook_item("1");
    click("2", 500);
    dial(keys);
    advance(2100);   // the multi-tap time closes the last syllable
    click("OK", 300);
  }
  // Places the call of the focused row by the Call key and waits for the
  // PBX's DIGIT_STR; its number, or what the PBX received instead.
  std::string call_focused() {
    pbx().clear();
    click("Call", 300);
    PbxPeer::Got got;
    if (!until_pbx([](const PbxPeer::Got& g) { return !dialled_number(g).empty(); }, 5000, &got)) {
      std::string names;
      for (const PbxPeer::Got& g : pbx().received()) names += " " + g.name;
      return "no DIGIT_STR; the PBX received:" + names;
    }
    return dialled_number(got);
  }
  void end_call() {
    click("End", 300);
    pbx().clear_call();
    advance(1500);
  }
};

TEST_F(PhonebookEntryJourney, AKoreanNameTypedByMultiTapIsSavedFoundByNameDialledAndKeptOverARestart) {
  JourneyOptions o;
  o.pbx_extra = "--lang 1";   // the station record gives the Korean screen
  o.limit_s = 200;
  ASSERT_TRUE(begin(o));
  pbx().date("2026-03-02 09:00:00");
  advance(2000);

  step("the registration window of a new entry");
  phonebook_item("5");
  expect_window("phonebook_entry_new");

  step("the input mode switched round to hangul");
  // Menu cycles the field's modes: capitals, small letters, digits, the
  // symbol box, and closing the box the field is back in hangul
  click("Menu", 300);
  expect_window("phonebook_entry_capitals");
  for (int i = 0; i < 4; ++i) click("Menu", 300);

  step("the name typed by multi-tap");
  // 4 1: GI, a 2 more makes it GA; 4 1: GI again
  dial("41241");
  expect_window("phonebook_entry_typing");
  advance(2100);

  step("the number and the save");
  click("Down");   // the short key
  click("Down");   // the home number
  dial("0468123");
  advance(2000);
  expect_window("phonebook_entry_filled");
  click("OK", 2500);

  step("found by name");
  for (int i = 0; i < 4; ++i) click("Cancel", 300);
  find_by_name("412");   // GA, the name's first syllable
  advance(2100);         // past the count pop-up
  expect_window("phonebook_entry_found");

  step("dialled from the list");
  std::string number = call_focused();
  check(number == "0468123", "the PBX received the number " + number);
  pbx().send(pbx_display("0468123", "CALLED 0468123"));
  advance(1500);
  expect_window("phonebook_entry_calling");
  end_call();

  step("kept over a restart");
  console("board reset");
  check(until_restart(10000), "no restart after the console's reset");
  ASSERT_TRUE(until_registered()) << "the telephone did not register again";
  pbx().date("2026-03-02 09:00:00");
  advance(2000);
  find_by_name("412");
  advance(2100);
  expect_window("phonebook_entry_found");   // the same list as before the restart
  number = call_focused();
  check(number == "0468123", "after the restart the PBX received the number " + number);
  end_call();
}

}  // namespace
