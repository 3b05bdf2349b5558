// A power cut while the error log is rewritten: whatever step of the rewrite
// the cut hits, the lines written before it are there at the next start.
#include <gtest/gtest.h>

#include <string>

#include "log_world.h"
#include "pform/application/main/log_internal.h"
#include "pform/application/main/log_service.h"
#include "support/param_names.h"

namespace {

class ErrorLogCut : public LogWorld, public ::testing::WithParamInterface<int> {};

TEST_P(ErrorLogCut, EarlierLinesSurviveACutAtAnyStepOfTheRewrite) {
  start_logging();
  save_error_log("first");
  save_error_log("second");
  ASSERT_EQ(file_index(), 2u);
  // the rewrite for the third line: rename, create, write (cut leaves half), unlink
  vol_->cut_power_after(GetParam());
  save_error_log("third");
  vol_->restore_power();
  // the next start
  init_log_msg_file();
  initErrLog();
  EXPECT_STREQ(reinterpret_cast<char*>(save_log_block), "000 250101-120000 first");
  EXPECT_STREQ(reinterpret_cast<char*>(save_log_block) + 80, "001 250101-120000 second");
  EXPECT_TRUE(save_rec_index == 2u || save_rec_index == 3u) << save_rec_index;
  // and the log goes on from there, leaving one complete file
  save_error_log("fourth");
  auto slots = file_slots();
  ASSERT_EQ(slots.size(), 100u);
  EXPECT_EQ(slots[0], "000 250101-120000 first");
  EXPECT_EQ(slots[1], "001 250101-120000 second");
  EXPECT_EQ(slots[save_rec_index - 1].substr(18), "fourth");
  EXPECT_FALSE(host_exists(ERRLOG_BAK_PATH));
}

INSTANTIATE_TEST_SUITE_P(Log, ErrorLogCut, ::testing::Values(0, 1, 2, 3, 4, 5),
                         value_names());

TEST_F(LogWorld, ABakLeftBesideACompleteFileIsOlderAndIsNotTaken) {
  start_logging();
  save_error_log("old");
  std::string old_image = host_file(ERRLOG_PATH);
  save_error_log("new");
  write_host_file(ERRLOG_BAK_PATH, old_image);  // a cut after the write, before the delete
  init_log_msg_file();
  initErrLog();
  EXPECT_EQ(save_rec_index, 2u);
  save_error_log("next");
  EXPECT_EQ(file_slots().at(1), "001 250101-120000 new");
  EXPECT_FALSE(host_exists(ERRLOG_BAK_PATH));
}

}  // namespace
