// The deletion of a user picture of the idle screen, and the phonebook
// stores' sizes as the PC link carries them.
#include <gtest/gtest.h>

#include "app/xol-app-myphone/xol_app_myphone_bg.h"
#include "app/xol-app-pbook/xol_app_pbook_store.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "support/configs_fixture.h"

namespace {

// Gives each test fresh settings, a fresh message bus and an empty user picture directory, then
// checks picture deletion and phonebook store creation through the files they leave. The parent
// directory has to be made before the user one, and a failed step ends the test.
class UserPictures : public FreshConfigsTest {
 protected:
  void SetUp() override {
    FreshConfigsTest::SetUp();
    q_confs_init();
    q_simplemsg_init();
    ASSERT_EQ(vx::mkdir("/configs/images"), 0);
    ASSERT_EQ(vx::mkdir("/configs/images/user"), 0);
  }
};

// A global because the listener below captures nothing; the test sets it to 0 before registering.
uint32_t g_redraws = 0;

TEST_F(UserPictures, DeletingTheBackgroundPictureResetsTheChoiceAndRedraws) {
  g_redraws = 0;
  ASSERT_GE(q_simplemsg_register("idle-win",
                                 [](intptr_t, intptr_t, uint32_t c, void*, int32_t) -> int32_t {
                                   if (c == Q_SIMPLEMSG_CMD('c', 'h', 'i', 'd')) ++g_redraws;
                                   return 0;
                                 },
                                 0),
            0);
  put("images/user/user_defined1.jpg", "a");
  put("images/user/user_defined2.jpg", "b");
  // The setting counts differently from the files: value 6 is index 1, stored as
  // user_defined2.jpg. Deleting index 0 must therefore leave it alone.
  q_confs_set(MIREL_CONFS_BACKGROUND, 6);  // user image 1 (the second)
  q_app_myphone_bg_del2(0);
  EXPECT_FALSE(q_io_com_is_file("/configs/images/user/user_defined1.jpg"));
  EXPECT_EQ(q_confs_get(MIREL_CONFS_BACKGROUND), 6) << "another picture is the background";
  EXPECT_EQ(g_redraws, 0u);
  q_app_myphone_bg_del2(1);
  EXPECT_FALSE(q_io_com_is_file("/configs/images/user/user_defined2.jpg"));
  EXPECT_EQ(q_confs_get(MIREL_CONFS_BACKGROUND), 0);
  EXPECT_EQ(g_redraws, 1u);
  put("images/user/user_defined.jpg", "c");
  // Indexes 3 and -1 name no user picture, and the file without a number must survive both calls.
  q_app_myphone_bg_del2(3);
  q_app_myphone_bg_del2(-1);
  EXPECT_TRUE(q_io_com_is_file("/configs/images/user/user_defined.jpg"));
}

TEST_F(UserPictures, ThePhonebookStoresHaveTheSizesThePcLinkCarries) {
  // Listed in the order of the store numbers, since the loop uses s as the index; both group
  // stores share one size.
  const int pclink[] = {MIREL_GROUP_FILE_SIZE, MIREL_GROUP_FILE_SIZE, MIREL_ADDR_FILE_SIZE, MIREL_INDEX_FILE_SIZE};
  for (int s = Q_PBOOK_STORE_GROUP_KOR; s <= Q_PBOOK_STORE_INDEX; ++s) {
    EXPECT_EQ(q_app_pbook_store_size(s), pclink[s]);
    EXPECT_EQ(q_app_pbook_store_create(s), 1);
    EXPECT_EQ(q_app_pbook_store_create(s), 0) << "already there";
    // Cuts off the 9 characters of "/configs/", because get() takes a name relative to that
    // directory.
    EXPECT_EQ(get(std::string(q_app_pbook_store_path(s)).substr(9)).size(), (size_t)pclink[s]);
  }
  put("kv-pbook-ind.dat", "short");
  EXPECT_EQ(q_app_pbook_store_create(Q_PBOOK_STORE_INDEX), 1) << "a store of another size is made anew";
  // A store number out of range gives size 0 and a null path.
  EXPECT_EQ(q_app_pbook_store_size(9), 0);
  EXPECT_EQ(q_app_pbook_store_path(9), nullptr);
}

}  // namespace
