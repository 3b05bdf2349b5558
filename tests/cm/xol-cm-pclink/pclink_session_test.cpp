// The PC link's session: the login with its reply and hold-back after
// failures, the keep-alive, the check of address and session bytes on every
// other frame, the frames nobody answers, and the watchdog that ends a busy
// session whose companion went silent.
#include <gtest/gtest.h>

#include "pclink_world.h"

namespace {

// Sends PC-link frames over loopback from a companion's address and checks the reply bytes, the
// session record, the indications and what the PBX receives. A login comes first in the tests that
// need a session, because sframe() copies the four session bytes out of the current one.
// advance_ms() carries the clock past a hold-back, and tick() drives the watchdog. replies(), ui()
// and busy_sent() empty what they read, so a bare call to one throws away earlier traffic before
// the part that is measured.
class PcLinkSession : public PcLinkWorld {};

TEST_F(PcLinkSession, ALoginWithTheNumberAndPasswordOpensASessionBoundToTheSender) {
  cm->phone_setup.language = 1;
  auto r = login();
  ASSERT_EQ(r.size(), 24u);
  // Seventeen characters of the dump are six bytes: the mark, 'PZ' and the length, high byte
  // first, where 0x0018 is 24.
  EXPECT_EQ(hex({r.begin(), r.begin() + 12}).substr(0, 17), "7E 80 50 5A 00 18");
  EXPECT_EQ(hex({r.begin() + 6, r.begin() + 12}), "00 00 00 00 00 01") << "filler bytes, then main 0 sub 1";
  EXPECT_EQ(r[12], 0);
  // Bytes 13 to 16 are the new session bytes. Their values are not fixed, so the test checks their
  // range here and compares them with the stored session below.
  for (int i = 13; i <= 16; ++i) EXPECT_LT(r[i], 100);
  EXPECT_EQ(r[17], 10);
  EXPECT_EQ(r[18], 0);
  EXPECT_EQ(r[19], 9);
  EXPECT_EQ(r[23], 1) << "Korean";
  const QCmMirelSession& s = q_cm_mirel_session();
  EXPECT_EQ(s.login_ok, 1u);
  EXPECT_EQ(s.login_ip, kPcIp);
  EXPECT_EQ(0, std::memcmp(s.session, r.data() + 13, 4));
  EXPECT_EQ(console().find("pw4021"), std::string::npos) << "the password is never traced";
}

// One login attempt: the own_ fields are what the telephone holds, number and pass are what the PC
// sends.
struct LoginCase {
  const char* own_number;
  const char* own_pass;  // the registration password (first 8 characters kept)
  const char* number;
  const char* pass;
  // Byte 12 of the reply: 0 opens a session, 1 refuses.
  int expect;
};
const LoginCase kLogins[] = {
    {"4021", "pw4021", "4021", "pw4021", 0},
    {"4021", "pw4021", "4021", "pw4022", 1},
    {"4021", "pw4021", "4022", "pw4021", 1},
    {"4021", "pw4021", "402", "pw4021", 1},
    {"4021", "pw4021", "4021", "", 1},
    {"12345678", "abcdefgh", "12345678", "abcdefgh", 0},  // eight of each, no terminator in the frame
    {"", "", "", "", 1},                                  // not registered: no own number, nothing opens
};

TEST_F(PcLinkSession, LoginAnswersByNumberAndPasswordOverEightCharacters) {
  for (const LoginCase& c : kLogins) {
    // Each row needs a fresh start. Rows 2 to 5 are four refusals, after which even a right
    // password would be held back, and row 6 expects 0. A session left open by row 1 could also
    // keep login_ok at 1.
    q_cm_mirel_reset();
    std::memset(cm->alias, 0, sizeof cm->alias);
    // For "12345678" strncpy writes eight characters and no terminator, so what follows them comes
    // from the memset above.
    std::strncpy(cm->alias, c.own_number, 8);
    // The password slot is eight bytes at offset 34, and the copy below adds no terminator.
    // Without the clearing, the last row's empty password would leave "abcdefgh" in place.
    std::memset(cm->phone_start + 34, 0, 8);
    std::memcpy(cm->phone_start + 34, c.own_pass, std::strlen(c.own_pass));
    auto r = login(c.number, c.pass);
    ASSERT_EQ(r.size(), 24u) << c.number << "/" << c.pass;
    EXPECT_EQ(r[12], c.expect) << c.number << "/" << c.pass;
    EXPECT_EQ(q_cm_mirel_session().login_ok, c.expect == 0 ? 1u : 0u);
  }
}

// In this family the expected password comes from phone_pass, not from the PHONE_START bytes. The
// refused empty password counts as one failure, too few to hold back the login after it. The
// fixture's TearDown sets the KP family again.
TEST_F(PcLinkSession, TheIapFamilyComparesTheConfiguredPassword) {
  set_protocol_type(Q_CM_PROTOCOL_IAP);
  std::memset(cm->phone_start + 34, 0, 8);  // the IAP PHONE_START carries none
  std::strcpy(cm->phone_pass, "iap-pw");
  EXPECT_EQ(login("4021", "")[12], 1) << "an empty password opens nothing";
  EXPECT_EQ(login("4021", "iap-pw")[12], 0);
}

TEST_F(PcLinkSession, AFailedLoginFromASecondPcLeavesTheFirstSession) {
  ASSERT_EQ(login()[12], 0);
  // A copy, so that the session bytes from before the guess can be compared after it.
  QCmMirelSession before = q_cm_mirel_session();
  // send() uses a short-lived socket on port 6001 for this address, while the reply goes to port
  // 6000 of the sender. This socket has to be open before the frame is sent to catch it.
  TestUdp second(kOtherPc, 6000);
  ASSERT_TRUE(second.ok());
  send(frame(0, 0, login_data("4021", "guess")), kOtherPc);
  auto got = second.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes[12], 1);
  const QCmMirelSession& s = q_cm_mirel_session();
  EXPECT_EQ(s.login_ip, kPcIp);
  EXPECT_EQ(0, std::memcmp(s.session, before.session, 4));
  // and a good login from the second moves the session there
  send(frame(0, 0, login_data("4021", "pw4021")), kOtherPc);
  got = second.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes[12], 0);
  EXPECT_EQ(q_cm_mirel_session().login_ip, kOtherPc);
}

TEST_F(PcLinkSession, RepeatedFailedLoginsAreHeldBack) {
  // Four failures are free of delay among themselves but start a hold, which the next login runs
  // into although its password is right.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(login("4021", "wrong")[12], 1);
  EXPECT_EQ(q_cm_mirel_login_failures(kPcIp), 4u);
  EXPECT_EQ(login()[12], 1) << "the right password is refused while held back";
  // The hold after four failures is over within 2.1 seconds. The successful login then sets the
  // count back to 0.
  advance_ms(2100);
  EXPECT_EQ(login()[12], 0) << "and accepted after the hold";
  EXPECT_EQ(q_cm_mirel_login_failures(kPcIp), 0u);
  // the hold grows with each failure past the free ones
  for (int i = 0; i < 5; ++i) {
    // Waiting 70 seconds after each failure lets its hold run out, so the next wrong password is
    // counted instead of being held back.
    login("4021", "wrong");
    advance_ms(70000);
  }
  // The sixth failure in a row. Its hold still stands after 3 seconds and is over after 3 + 62 =
  // 65, whereas four failures cost about two seconds.
  login("4021", "wrong");
  advance_ms(3000);
  EXPECT_EQ(login()[12], 1);
  advance_ms(62000);
  EXPECT_EQ(login()[12], 0);
}

TEST_F(PcLinkSession, AnotherHostsFailedLoginsDoNotHoldThePcBack) {
  TestUdp other(kOtherPc, 6000);
  ASSERT_TRUE(other.ok());
  // Failures are counted per address. All six guesses get a reply, but the count stops at four
  // because the last two fall into the hold.
  for (int i = 0; i < 6; ++i) send(frame(0, 0, login_data("4021", "guess")), kOtherPc);
  EXPECT_EQ(other.drain().size(), 6u);
  EXPECT_EQ(q_cm_mirel_login_failures(kOtherPc), 4u) << "the two held back are not counted";
  EXPECT_EQ(q_cm_mirel_login_failures(kPcIp), 0u);
  EXPECT_EQ(login()[12], 0) << "the PC's own login is not held back";
  send(frame(0, 0, login_data("4021", "pw4021")), kOtherPc);
  auto got = other.drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes[12], 1) << "the guessing host stays held back";
}

TEST_F(PcLinkSession, FramesShorterThanTheirFieldsAreDroppedUncounted) {
  // Shortens the datagram but leaves the length field at the full frame's 36.
  auto cut = [](std::vector<uint8_t> f, size_t n) {
    f.resize(n);
    return f;
  };
  // The full frame is 12 header bytes and 24 of login data, with the number in bytes 12 to 19 and
  // the password in 28 to 35. The password is wrong on purpose: a shortened frame taken as a login
  // would show up as a failure.
  const std::vector<uint8_t> good = frame(0, 0, login_data("4021", "guess"));
  const std::vector<std::vector<uint8_t>> shorts = {
      {0x7E, 0x80, 'P', 'Z'},  // the bare mark
      cut(good, 11),           // shorter than the header
      cut(good, 12),           // a header without the login's fields
      cut(good, 35),           // the password's last byte missing
  };
  // Three rounds of four make twelve frames, far more than the four failures that start a hold, so
  // the right login at the end would be refused if they counted.
  for (int round = 0; round < 3; ++round)
    for (const auto& f : shorts) {
      send(f);
      EXPECT_TRUE(replies().empty()) << f.size() << " bytes";
    }
  EXPECT_EQ(q_cm_mirel_login_failures(kPcIp), 0u);
  EXPECT_EQ(login()[12], 0);
}

TEST_F(PcLinkSession, KeepAliveChecksTheSessionBytesAndCountsOnlyTheSession) {
  ASSERT_EQ(login()[12], 0);
  uint32_t count = q_cm_mirel_session().alive_count;
  send(sframe(0, 0x10));
  auto r = replies();
  ASSERT_EQ(r.size(), 1u);
  // The reply is 0x10 = 16 bytes with ids 0 and 0x11, and byte 12 holds the result 0.
  EXPECT_EQ(hex(r[0]), "7E 80 50 5A 00 10 00 00 00 00 00 11 00 0A 00 00");
  EXPECT_EQ(q_cm_mirel_session().alive_count, count + 1);
  const uint8_t wrong[4] = {1, 2, 3, 4};
  // Unlike other frames with wrong session bytes, a keep-alive is answered, with result 1, but it
  // does not raise alive_count.
  send(frame(0, 0x10, {}, wrong));
  r = replies();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][12], 1);
  EXPECT_EQ(q_cm_mirel_session().alive_count, count + 1) << "a wrong session keeps nothing alive";
}

TEST_F(PcLinkSession, FramesOutsideTheSessionGetNoReplyAndChangeNothing) {
  // Returns the number of replies at the companion's own socket, so a frame from another address
  // needs a socket of its own, as further down.
  auto settings = [&](const std::vector<uint8_t>& f, uint32_t from) {
    send(f, from);
    return replies().size();
  };
  EXPECT_EQ(settings(frame(7, 1), kPcIp), 0u) << "before any login";
  ASSERT_EQ(login()[12], 0);
  EXPECT_EQ(settings(sframe(7, 1), kPcIp), 1u) << "the session's own frame";
  // 0xEE is 238 and a login hands out session bytes below 100, so these can't match by chance.
  const uint8_t wrong[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(settings(frame(7, 1, {}, wrong), kPcIp), 0u) << "wrong session bytes";
  TestUdp other(kOtherPc, 6000);
  send(sframe(7, 1), kOtherPc);
  EXPECT_TRUE(other.drain().empty()) << "another address with the right bytes";
  std::vector<uint8_t> change(75, 0);
  change[74] = 1;
  // Starts at 0 so that the 1 in the last data byte would show if the frame were taken.
  cm->phone_setup.dial_mode = 0;
  send(frame(7, 3, change, wrong));
  EXPECT_EQ(cm->phone_setup.dial_mode, 0u);
  EXPECT_TRUE(ui().empty());
}

TEST_F(PcLinkSession, UnknownIdsGetNoReply) {
  ASSERT_EQ(login()[12], 0);
  // These frames carry the right session bytes, so the silence comes from the ids and not from the
  // session check.
  const uint8_t ids[][2] = {{4, 0x11}, {9, 0}, {0x90, 0}, {0, 0x55}, {1, 0x99}, {5, 0x12}, {7, 0x09}};
  for (auto& id : ids) {
    send(sframe(id[0], id[1]));
    EXPECT_TRUE(replies().empty()) << (int)id[0] << "/" << (int)id[1];
  }
  // a one-byte frame is handled as well
  send({0x7E});
  EXPECT_TRUE(replies().empty());
}

TEST_F(PcLinkSession, TheIndicationsDriveTheBusyFlagAndThePbxBusyState) {
  pbx_->drain();
  // The test calls into the call manager from its own thread, so it takes the lock itself.
  q_cm_lock(cm);
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
  q_cm_unlock(cm);
  EXPECT_EQ(q_cm_mirel_session().running, 1u);
  settle();
  EXPECT_EQ(busy_sent(), std::vector<int>{1});
  q_cm_lock(cm);
  // The two indications together clear running, and the PBX gets a single 0, not one for each.
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_PBOOK);
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_BG_UPDATE);
  q_cm_unlock(cm);
  EXPECT_EQ(q_cm_mirel_session().running, 0u);
  settle();
  EXPECT_EQ(busy_sent(), std::vector<int>{0});
  auto inds = app->indications();
  ASSERT_EQ(inds.size(), 3u);
  // Four bytes: the message is the id with nothing behind it.
  EXPECT_EQ(inds[0].size(), 4u);
  EXPECT_EQ(AppDouble::id_of(inds[0]), Q_KV_CM_IND_MIREL_OPEN);
  EXPECT_EQ(AppDouble::id_of(inds[1]), Q_KV_CM_IND_MIREL_PBOOK);
  EXPECT_EQ(AppDouble::id_of(inds[2]), Q_KV_CM_IND_MIREL_BG_UPDATE);
}

TEST_F(PcLinkSession, TheWatchdogEndsABusySessionAfterFourSilentPeriods) {
  ASSERT_EQ(login()[12], 0);
  cm->ttl = 1;
  cm->link_up = 1;
  cm->hotdesk_status_flag = 1;  // keeps the period step from its abnormal-state reboot
  q_cm_lock(cm);
  mirel_msg_send_to_ui(cm, Q_KV_CM_IND_MIREL_OPEN);
  q_cm_unlock(cm);
  // Drops the OPEN indication, so that the checks below see just what the watchdog raises.
  ui();
  // a companion that keeps sending keep-alives keeps the session
  for (int i = 0; i < 8; ++i) {
    send(sframe(0, 0x10));
    tick();
  }
  replies();
  EXPECT_EQ(q_cm_mirel_session().running, 1u);
  EXPECT_TRUE(ui().empty());
  pbx_->drain();
  // Three silent ticks are still within the limit; the fourth, below, ends the session, tells the
  // applications to close and sends the PBX busy 0.
  tick(3);
  settle();
  EXPECT_EQ(q_cm_mirel_session().running, 1u) << "three silent periods";
  tick(1);
  settle();
  EXPECT_EQ(q_cm_mirel_session().running, 0u);
  EXPECT_EQ(ui(), std::vector<uint32_t>{Q_KV_CM_IND_MIREL_CLOSE});
  EXPECT_EQ(busy_sent(), std::vector<int>{0});
  EXPECT_NE(console().find("[Mirel] Link disconnected"), std::string::npos);
  // Six more ticks exceed the limit again, but an idle session is not closed a second time.
  tick(6);
  EXPECT_TRUE(ui().empty()) << "nothing more once idle";
}

struct SumCase {
  std::vector<uint8_t> bytes;
  // The size handed to the function, which may differ from the number of bytes given.
  int size;
  int expect;
};

TEST(PcLinkChecksum, IsTheExclusiveOrOfAtMostABlock) {
  std::vector<uint8_t> big(1025, 0x5A);
  // 1^2^3 is 0 and 0xFF^0x0F is 0xF0; size 0 gives 0. An even count of 0x5A cancels out, so 1024
  // bytes give 0 and 1023 give 0x5A. 1024 is the largest block, and 1025 returns -1.
  const SumCase cases[] = {
      {{1, 2, 3}, 3, 0}, {{0xFF, 0x0F}, 2, 0xF0}, {{7}, 0, 0}, {big, 1025, -1}, {big, 1024, 0}, {big, 1023, 0x5A},
  };
  for (const SumCase& c : cases) EXPECT_EQ(calc_blk_chkSum(c.bytes.data(), c.size), c.expect) << c.size;
}

}  // namespace
