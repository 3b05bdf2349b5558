// The world of the personal-store tests: a fresh /configs (a host folder, or
// the FAT volume on the flash), the string database of the build's seed, the
// English screen language, and every store forgotten as at a restart.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_lib/xol-app-bossmsg/q_app_boss_db.h"
#include "app_lib/xol-app-message/q_app_sms_db.h"
#include "app_lib/xol-app-pbook/q_app_clog_db.h"
#include "app_lib/xol-app-pbook/q_app_clog_ind.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "app_lib/xol-app-pbook/q_app_store.h"
#include "cm/xol-cm-base/xol_cm.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "common/common-txtdb/q_strs.h"
#include "gui/gui-widget/fltk-ext/zn_fl.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/sim.h"
#include "support/configs_fixture.h"
#include "support/flash_configs.h"

namespace pbook_test {

inline void load_strings() {
  std::ifstream in(std::string(PHONE_BINARY_DIR) + "/configs-seed/qstr.bin", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(q_strs_init_from_bytes(bytes.data(), bytes.size()), 0) << "the seed's string database";
}

// Every store, list, slot and mailbox forgotten.
inline void forget_all() {
  q_app_pbook_db_power_on_reset();
  q_app_clog_power_on_reset();
  q_app_clog_ind_power_on_reset();
  q_app_sms_power_on_reset();
  q_app_boss_power_on_reset();
}

inline void world_up() {
  load_strings();
  ZnFl::language(0);
  forget_all();
  q_cm_get_handle()->state = Q_CM_STATE_IDLE;
  set_protocol_type(0);
}

inline void world_down() {
  forget_all();
  q_strs_power_on_reset();
  ZnFl::language(0);
}

// A whole file of /configs through the file calls; "" when missing.
inline std::string read_file(const std::string& path) {
  int fd = q_io_fs_open(path.c_str(), Q_IO_O_RDONLY, 0);
  if (fd < 0) return "";
  std::string out;
  char buf[4096];
  int n;
  while ((n = q_io_fs_read(fd, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  q_io_fs_close(fd);
  return out;
}
inline bool exists(const std::string& path) { return q_io_com_is_file(path.c_str()) == 1; }

inline tagQPbookDbBase entry(const char* name, const char* n1 = "", const char* n2 = "", uint32_t time = 0) {
  tagQPbookDbBase e;
  std::memset(&e, 0, sizeof e);
  std::strncpy(e.name, name, 16);
  std::strncpy(e.num[0], n1, 32);
  std::strncpy(e.num[1], n2, 32);
  for (uint16_t& k : e.short_key) k = Q_PBOOK_NO_KEY;
  e.save_time = time;
  e.state = 0xFFFF;   // a new entry, as the registration window hands it
  return e;
}

inline std::vector<std::string> names(tagQDlist* list) {
  std::vector<std::string> out;
  for (tagQDlist* n = list; n; n = n->next) out.push_back(static_cast<tagQPbookDbBase*>(n->data)->name);
  q_app_pbook_doc_free_data(list);
  return out;
}

}  // namespace pbook_test

// The stores on a host folder: failures are made by the volume's power switch.
class PbookStoreTest : public FreshConfigsTest {
 protected:
  void SetUp() override {
    FreshConfigsTest::SetUp();
    pbook_test::world_up();
  }
  void TearDown() override {
    pbook_test::world_down();
    FreshConfigsTest::TearDown();
  }
  // A save that fails: the volume takes `ok_ops` more changes, then none
  // until the power is back.
  template <typename F>
  auto failing(int ok_ops, F f) {
    vol_->cut_power_after(ok_ops);
    auto r = f();
    vol_->cut_power_after(-1);
    vol_->restore_power();
    return r;
  }
};
