// The logging service: the producers and the LOG task, the error log, the
// task-trace files, the unknown-message log, the remote log line and the
// QoS line of the last call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "bsp/flash/sys_env.h"
#include "log_world.h"
#include "pform/application/main/log_internal.h"
#include "pform/application/main/log_service.h"
#include "pform/application/main/syslog.h"
#include "vxworks.h"

namespace {

// Set-up goes on to start the LOG task, so these tests begin with it running; tests that must
// prepare a file before the start use LogWorld directly.
class Logging : public LogWorld {
 protected:
  void SetUp() override {
    LogWorld::SetUp();
    start_logging();
  }
  // The prefix is built from fixed set-up values: the doubles' default time, the IPA setting and
  // the doubles' default phone id. Changing one of them there means changing it here.
  std::string remote(const std::string& text) const {
    return "[250101-120000][127.0.0.9][1000] " + text;
  }
};

TEST_F(Logging, AnErrorLineReachesTheFileAndTheLogServer) {
  ASSERT_EQ(save_log_msg("[appmain] link down"), 1);
  // save_log_msg only posts to the queue; the file and the datagram exist once the LOG task has
  // run, which settle() waits for.
  settle();
  auto slots = file_slots();
  ASSERT_EQ(slots.size(), 100u);
  EXPECT_EQ(slots[0], "000 250101-120000 [appmain] link down");
  EXPECT_EQ(slots[1], "");
  EXPECT_EQ(file_index(), 1u);
  auto got = log_server_->datagrams(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], remote("[appmain] link down"));
  EXPECT_EQ(host_file(ERRLOG_PATH).size(), (size_t)ERRLOG_FILE_BYTES);
  EXPECT_FALSE(host_exists(ERRLOG_BAK_PATH));
}

TEST_F(Logging, StartUpWritesTheDefaultsAndMakesBothTraceFiles) {
  EXPECT_STREQ(sys_getenv("SEND_LOG_ENABLE"), "DISABLE");
  EXPECT_STREQ(sys_getenv("SAVE_LOG_ENABLE"), "ENABLE");
  EXPECT_STREQ(sys_getenv("SEND_LOG_SERVER"), "SYSTEM_IP");  // "0.0.0.0" is no address
  EXPECT_STREQ(sys_getenv("SAVE_LOG_INDEX"), "1");
  EXPECT_TRUE(host_exists(TT_LOG_PATH_1));
  EXPECT_TRUE(host_exists(TT_LOG_PATH_2));
  // With SEND_LOG_SERVER at SYSTEM_IP, the address in use is the IPA_SVR value from the world's
  // set-up.
  EXPECT_STREQ(system_ip_addr, server_.c_str());
  EXPECT_STREQ(phone_ip_addr, "127.0.0.9");
}

TEST_F(Logging, TraceRecordsAreNumberedByTheFilesLines) {
  for (const char* t : {"first", "second", "third"}) ASSERT_EQ(save_tt_msg(t), 1);
  settle();
  // A record holds five newlines: two before the text, one ending it and two after. The number is
  // the newlines already in the file plus one, hence 1, 6, 11.
  EXPECT_EQ(host_file(TT_LOG_PATH_1),
            "\n\n[0001] 250101-120000 first\n\n\n"
            "\n\n[0006] 250101-120000 second\n\n\n"
            "\n\n[0011] 250101-120000 third\n\n\n");
  // Still the number of the last record, not the 15 lines the file now has.
  EXPECT_EQ(log_count, 11);
}

TEST_F(Logging, WritingSwitchesFilesAfter500Lines) {
  write_host_file(TT_LOG_PATH_1, std::string(499, '\n'));
  write_host_file(TT_LOG_PATH_2, "old records of the other file\n");
  save_tt_msg("still here");   // 499 lines: number 0500, appended
  settle();
  EXPECT_STREQ(sys_getenv("SAVE_LOG_INDEX"), "1");
  // The limit is tested before a record is written: 499 lines let the first one in, which makes
  // 499 + 5 = 504, and only the next record moves to file 2. The switch empties that file, so its
  // old records are gone.
  save_tt_msg("switched");     // 504 lines now
  settle();
  EXPECT_STREQ(sys_getenv("SAVE_LOG_INDEX"), "2");
  EXPECT_EQ(host_file(TT_LOG_PATH_2), "\n\n[0001] 250101-120000 switched\n\n\n");
  EXPECT_NE(host_file(TT_LOG_PATH_1).find("[0500] 250101-120000 still here"), std::string::npos);
}

TEST_F(Logging, ExactlyFiveHundredLinesSwitchBackToTheFirstFile) {
  ASSERT_EQ(sys_setenv("SAVE_LOG_INDEX", "2"), 0);
  // The boundary itself: 500 lines are already full, where 499 still took a record. The full file
  // keeps its 500 bytes and the other one is started afresh.
  write_host_file(TT_LOG_PATH_2, std::string(500, '\n'));
  write_host_file(TT_LOG_PATH_1, "older\n");
  save_tt_msg("x");
  settle();
  EXPECT_STREQ(sys_getenv("SAVE_LOG_INDEX"), "1");
  EXPECT_EQ(host_file(TT_LOG_PATH_1), "\n\n[0001] 250101-120000 x\n\n\n");
  EXPECT_EQ(host_file(TT_LOG_PATH_2).size(), 500u);
}

TEST_F(Logging, AnErasedTailEndsTheLineCount) {
  write_host_file(TT_LOG_PATH_1, "\n\n\n" + std::string(1, '\xFF') + std::string(600, '\n'));
  // Counting stops at the 0xFF byte, so the 600 newlines behind it don't count; the result is the
  // three before it plus one, the next record's number.
  EXPECT_EQ(print_sizeof_save(), 4);
}

// A flood from several tasks while the LOG task is held in the middle of a
// record: no producer waits, the queue takes 80, the rest is refused with
// the queue-full message, and the record being written is not refilled.
TEST_F(Logging, AFloodNeverBlocksAProducerAndLosesOnlyWhatTheFullQueueRefuses) {
  doubles::hold_reclaim_stop();
  ASSERT_EQ(save_tt_msg("the record being written"), 1);
  // The LOG task must have taken this record off the queue before the flood starts, or it would
  // use up one of the 80 places and the counts below would be off by one.
  settle();
  ASSERT_EQ(doubles::reclaim_stop_waiters(), 1);  // the LOG task holds that record
  sim::ConsoleCapture con;
  constexpr int kTasks = 4, kEach = 40;
  std::atomic<int> posted{0}, finished{0};
  for (int t = 0; t < kTasks; ++t)
    spawn_fn(("tFlood" + std::to_string(t)).c_str(), [t, &posted, &finished] {
      for (int i = 0; i < kEach; ++i) {
        std::string text = "flood " + std::to_string(t) + "-" + std::to_string(i) + " " + std::string(300, 'x');
        posted += save_tt_msg(text.c_str());
      }
      ++finished;
    });
  settle();
  EXPECT_EQ(finished.load(), kTasks);  // every producer is through, none waited
  // Four tasks offer 4 x 40 = 160 records. With the LOG task held nothing leaves the queue, so
  // exactly 80 are accepted and 80 refused, whatever order the tasks run in.
  EXPECT_EQ(posted.load(), LOG_QUEUE_DEPTH);
  EXPECT_EQ(XqInquiry(log_qid), LOG_QUEUE_DEPTH);
  EXPECT_NE(con.text().find("[log_report_message]Queue error(rc=0, count=80)\n"), std::string::npos);
  doubles::release_reclaim_stop();
  settle();
  std::string file = host_file(TT_LOG_PATH_1);
  EXPECT_NE(file.find("[0001] 250101-120000 the record being written\n"), std::string::npos);
  size_t records = 0;
  // Counts the records by the text between number and message. Stepping p past each match keeps
  // find from returning the same one again.
  for (size_t p = 0; (p = file.find("] 250101-120000 ", p)) != std::string::npos; ++p) ++records;
  // The held record plus the 80 queued ones make 81.
  EXPECT_EQ(records, 1u + LOG_QUEUE_DEPTH);
  EXPECT_EQ(log_records_in_use(), 0);
}

TEST_F(Logging, ProducersDropSilentlyBeforeTheLogTaskExists) {
  init_log_msg_file();  // a new start, no LOG task yet
  EXPECT_EQ(save_log_msg("too early"), 0);
  EXPECT_EQ(send_syslog_error("too early"), 0);
  EXPECT_EQ(log_report_message(7, 0, "unknown kind"), 0);
}

TEST_F(Logging, UnknownKindsAreRefused) {
  EXPECT_EQ(log_report_message(4, 0, "x"), 0);
  EXPECT_EQ(XqInquiry(log_qid), 0);
  // A refused message must not keep a record: one left in use here would be lost to later
  // producers.
  EXPECT_EQ(log_records_in_use(), 0);
}

TEST_F(Logging, TheSwitchesGateTheirProducers) {
  send_log_flag = 0;
  EXPECT_EQ(send_event_syslog(0, "event while off"), 0);
  EXPECT_EQ(send_syslog_error("error while off"), 1);
  // save_error_log below sends its remote line without going through the queue, so the queued
  // error has to be out first for the datagram order checked at the end.
  settle();
  save_log_flag = 0;
  EXPECT_EQ(save_log_msg("not saved"), 0);
  EXPECT_EQ(save_tt_msg("not saved"), 0);
  EXPECT_EQ(save_unknown_msg("not saved"), 0);
  // The save switch gates the three queueing producers above, not this direct call, which writes
  // the file and sends its remote line even with the switch at 0.
  save_error_log("saved directly");
  send_log_flag = 1;
  EXPECT_EQ(send_event_syslog(0, "event while on"), 1);
  settle();
  EXPECT_EQ(file_slots().at(0), "000 250101-120000 saved directly");
  auto got = log_server_->datagrams(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], remote("error while off"));
  EXPECT_EQ(got[1], remote("saved directly"));
  EXPECT_EQ(got[2], remote("event while on"));
}

TEST_F(Logging, The101stLineOverwritesSlotZero) {
  for (int i = 0; i < 101; ++i) save_error_log(("line " + std::to_string(i)).c_str());
  auto slots = file_slots();
  ASSERT_EQ(slots.size(), 100u);
  EXPECT_EQ(slots[0], "000 250101-120000 line 100");
  EXPECT_EQ(slots[1], "001 250101-120000 line 1");
  EXPECT_EQ(slots[99], "099 250101-120000 line 99");
  EXPECT_EQ(file_index(), 1u);
}

TEST_F(Logging, ALongTextKeepsTheFirst79CharactersOfItsLineAndTheRemoteLineIsCut) {
  std::string text(300, 'L');
  save_error_log(text.c_str());
  std::string slot = file_slots().at(0);
  // "000 250101-120000 " takes 18 characters, which leaves 61 of the text. A size of 79, not 80,
  // also shows that the slot's last byte is a terminator, as file_slots() would otherwise report
  // all 80.
  EXPECT_EQ(slot.size(), 79u);
  EXPECT_EQ(slot, ("000 250101-120000 " + text).substr(0, 79));
  auto got = log_server_->datagrams(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 255u);  // the remote line is cut to 255 characters
}

TEST_F(Logging, DuringAnUpgradeOnlyTheRemoteLineGoes) {
  doubles::upgrade_running = 1;
  save_error_log("while upgrading");
  EXPECT_FALSE(host_exists(ERRLOG_PATH));
  // The line isn't kept in memory for later either, unlike during a reclaim.
  EXPECT_EQ(save_rec_index, 0u);
  EXPECT_EQ(log_server_->datagrams(1).size(), 1u);
}

TEST_F(Logging, DuringAReclaimTheLineWaitsInMemoryForTheNextWrite) {
  doubles::reclaim_exists = 1;
  save_error_log("during reclaim");
  settle();
  EXPECT_FALSE(host_exists(ERRLOG_PATH));
  doubles::reclaim_exists = 0;
  save_error_log("after reclaim");
  auto slots = file_slots();
  // The line held in memory kept slot 0, and the next write puts both lines into the file, in
  // order.
  EXPECT_EQ(slots.at(0), "000 250101-120000 during reclaim");
  EXPECT_EQ(slots.at(1), "001 250101-120000 after reclaim");
  settle();
  auto got = log_server_->datagrams(3);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[1], remote("Pending save log_msg !!"));
}

struct LoadCase {
  const char* name;
  size_t size;
  uint32_t stored_index;
  bool kept;
};

// Starts without the LOG task because the file has to be in place before start_logging().
class ErrorLogLoad : public LogWorld, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ErrorLogLoad, ShortFilesAreDeletedLongerOnesGiveTheirFirst8080Bytes) {
  const LoadCase& c = GetParam();
  std::string image(c.size, '\0');
  const char* line = "007 240101-000000 kept line";
  // The size guards keep the empty case from writing outside its image.
  if (c.size >= 80) image.replace(0, std::strlen(line), line);
  if (c.size >= 8004) {
    // The index sits behind the 100 slots of 80 bytes, high byte first: 42 is stored as 0, 0, 0,
    // 42.
    image[8000] = (char)(c.stored_index >> 24);
    image[8001] = (char)(c.stored_index >> 16);
    image[8002] = (char)(c.stored_index >> 8);
    image[8003] = (char)c.stored_index;
  }
  write_host_file(ERRLOG_PATH, image);
  start_logging();
  initErrLog();
  if (c.kept) {
    EXPECT_EQ(save_rec_index, c.stored_index);
    EXPECT_STREQ(reinterpret_cast<char*>(save_log_block), line);
  } else {
    EXPECT_EQ(save_rec_index, 0u);
    EXPECT_FALSE(host_exists(ERRLOG_PATH));
  }
}

INSTANTIATE_TEST_SUITE_P(Log, ErrorLogLoad,
                         ::testing::Values(LoadCase{"exact", 8080, 42, true}, LoadCase{"one_short", 8079, 42, false},
                                           LoadCase{"one_long", 8081, 42, true}, LoadCase{"empty", 0, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogWorld, AStoredIndexOf100OrMoreDropsTheNextLineAndRestartsAtZero) {
  std::string image(8080, '\0');
  // Only the low byte is set, giving index 100, one past the last slot, 99. The line that meets it
  // is lost, but the index is back at 0 for the next one.
  image[8003] = 100;
  write_host_file(ERRLOG_PATH, image);
  start_logging();
  sim::ConsoleCapture con;
  save_error_log("dropped");
  settle();
  EXPECT_NE(con.text().find("___ Error : save_rec_index (100)\n"), std::string::npos);
  EXPECT_EQ(save_rec_index, 0u);
  save_error_log("kept");
  EXPECT_EQ(file_slots().at(0), "000 250101-120000 kept");
}

TEST_F(Logging, UnknownMessagesStayInMemoryAndWrapAt500) {
  for (int i = 0; i < 501; ++i) {
    ASSERT_EQ(save_unknown_msg(("msg " + std::to_string(i)).c_str()), 1) << i;
    // Settling after every 50 messages keeps the backlog under the queue depth of 80; otherwise a
    // post could be refused and the assertion above would fail.
    if (i % 50 == 49) settle();  // never more than the queue holds
  }
  settle();
  EXPECT_EQ(save_unknown_msg_index, 1u);
  // Message 500 wraps to slot 0, while slot 499 still holds its first message.
  EXPECT_STREQ(save_unknown_msg_block[0], "000 250101-120000 msg 500");
  EXPECT_STREQ(save_unknown_msg_block[499], "499 250101-120000 msg 499");
  EXPECT_FALSE(host_exists(ERRLOG_PATH));
  sim::ConsoleCapture con;
  save_unknown_msg_log("");
  settle();
  EXPECT_NE(con.text().find("___ Error : NULL unknown_msg\n"), std::string::npos);
  // Empty text is reported and uses no slot.
  EXPECT_EQ(save_unknown_msg_index, 1u);
  clear_unknown_msg();
  view_unknown_msg();
  EXPECT_NE(con.text().find("___ There is no saved unknown message !!\n"), std::string::npos);
}

TEST_F(Logging, ViewAndClearTheErrorLog) {
  sim::ConsoleCapture con;
  view_log_msg();
  EXPECT_NE(con.text().find("___ There is no saved log message !!\n"), std::string::npos);
  save_error_log("one");
  save_error_log("two");
  con.clear();
  view_log_msg();
  // (the deferred log task's lines may come in between)
  size_t one = con.text().find("000 250101-120000 one\n");
  size_t two = con.text().find("001 250101-120000 two\n");
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(one, two);
  clear_log_msg();
  EXPECT_FALSE(host_exists(ERRLOG_PATH));
  EXPECT_EQ(save_rec_index, 0u);
}

TEST_F(Logging, TheQosLineOfACallIsLoggedOnce) {
  doubles::jitter = 12;
  doubles::total_packets = 3000;
  doubles::lost_packets = 4;
  send_log_flag = 1;
  ASSERT_EQ(save_rtp_start_info("2001", 1), 1);
  // 65,000 ms on the manual clock give the 00:01:05 in the line.
  advance_ms(65 * 1000);  // a call of a minute and five seconds
  EXPECT_EQ(save_rtp_stop_info(1), 1);
  // The second stop also returns 1 but adds no line, which the empty slot 1 shows below.
  EXPECT_EQ(save_rtp_stop_info(1), 1);
  settle();
  auto slots = file_slots();
  ASSERT_FALSE(slots.empty());
  EXPECT_EQ(slots[0], "000 250101-120000 [QoS] Forward 2001 00:00:00 00:01:05 J:12(ms) T:3000 L:4");
  EXPECT_EQ(slots[1], "");
  EXPECT_EQ(save_rtp_start_info("", 1), 0);
}

TEST_F(Logging, ACallWithinOneSecondIsNotLogged) {
  ASSERT_EQ(save_rtp_start_info("2002", 0), 1);
  EXPECT_EQ(call_direction, 0);
  // The clock hasn't moved since the start, so the call lasted no time: both stops return 1, yet
  // no error log file appears.
  EXPECT_EQ(save_rtp_stop_info(1), 1);
  EXPECT_EQ(save_rtp_stop_info(0), 1);
  settle();
  EXPECT_FALSE(host_exists(ERRLOG_PATH));
}

TEST_F(Logging, ALogTaskMadeAnewGivesBackTheRecordsOfTheOldQueue) {
  doubles::hold_reclaim_stop();
  save_tt_msg("held");
  settle();
  for (int i = 0; i < 10; ++i) save_tt_msg("waiting");
  // One record held by the LOG task and ten still in the queue.
  EXPECT_EQ(log_records_in_use(), 11);
  XTID old = log_tid;
  taskDelete(old);   // as the task-error handler does with a failed LOG task
  // Released only after the old task is deleted, so that task can't finish its record, and the new
  // one is not held when it gets to the same call.
  doubles::release_reclaim_stop();
  ASSERT_EQ(logtask_create(), 1);
  settle();
  EXPECT_EQ(log_records_in_use(), 0);
  EXPECT_EQ(save_tt_msg("after"), 1);
  settle();
  EXPECT_NE(host_file(TT_LOG_PATH_1).find("after"), std::string::npos);
}

}  // namespace
