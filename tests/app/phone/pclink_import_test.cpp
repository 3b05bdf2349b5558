// The PC link's phonebook on the whole telephone: the companion's three
// files replace the phonebook when each is whole (MIREL_OK); a damaged one
// leaves the phonebook as it was (MIREL_ERR).
#include <cstring>
#include <string>
#include <vector>

#include "app/xol-app-main/xol_app.h"
#include "app/xol-app-main/xol_app_main.h"
#include "app_lib/xol-app-pbook/q_app_pbook_db.h"
#include "app_lib/xol-app-pbook/q_app_pbook_doc.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "support/phone_world.h"

namespace {

std::vector<uint8_t> read_file(const char* path) {
  std::vector<uint8_t> b;
  int fd = q_io_fs_open(path, Q_IO_O_RDONLY, 0);
  if (fd < 0) return b;
  uint8_t buf[4096];
  for (int n; (n = q_io_fs_read_up_to(fd, buf, sizeof buf)) > 0;) b.insert(b.end(), buf, buf + n);
  q_io_fs_close(fd);
  return b;
}
bool write_file(const char* path, const std::vector<uint8_t>& b) {
  int fd = q_io_fs_open(path, Q_IO_O_WRONLY | Q_IO_O_CREAT | Q_IO_O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = q_io_fs_write(fd, b.data(), (int)b.size()) == (int)b.size();
  q_io_fs_close(fd);
  return ok;
}

// In the APP task: the phonebook with one entry, saved; its files become
// the companion's; then the phonebook is emptied.
std::string g_name;
void make_companion_files() {
  uint8_t x[Q_PBOOK_XBASE_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(x + 8), "Alice");
  std::strcpy(reinterpret_cast<char*>(x + 25), "2001");
  q_app_pbook_doc_set_base_by_index(x, 0);
  pbAddressDb_saveFile();
  pbIndexDb_saveFile();
  pbGroupDb_saveFile();
  write_file("/configs/kv-pbook-mirel-dat.dat", read_file(Q_PBOOK_BASE_FILE));
  write_file("/configs/kv-pbook-mirel-ind.dat", read_file(Q_PBOOK_IND_FILE));
  write_file("/configs/kv-pbook-mirel-grp.dat", read_file(q_app_pbook_group_path(0)));
  q_app_pbook_doc_del_base_all();
  pbAddressDb_saveFile();
}
void first_name() {
  uint8_t x[Q_PBOOK_XBASE_SIZE] = {};
  g_name = q_app_pbook_doc_get_base_by_index(x, 0) < 0 ? "" : std::string(reinterpret_cast<char*>(x + 8));
}

class PcLinkImport : public PhoneWorld {
 protected:
  void in_app(void (*fn)()) {
    ASSERT_EQ(q_app_call_in_app_task(fn), 0);
    run_ms(500);
  }
  void import() {
    uint8_t m[Q_CM_IF_MSG_MAX];
    size_t n = q_cm_encode_ind_bare(Q_KV_CM_IND_MIREL_PBOOK, m, sizeof m);
    ASSERT_EQ(q_vxworks_pipe_send(q_app_get_handle()->ind_fd, m, (int)n), (int)n);
    run_ms(1000);
  }
};

TEST_F(PcLinkImport, WholeFilesReplaceThePhonebookAndADamagedOneLeavesIt) {
  ASSERT_TRUE(start());
  in_app(make_companion_files);
  in_app(first_name);
  ASSERT_EQ(g_name, "") << "emptied before the import";
  ASSERT_FALSE(read_file("/configs/kv-pbook-mirel-dat.dat").empty());
  clear_console();
  import();
  in_app(first_name);
  EXPECT_EQ(g_name, "Alice");
  EXPECT_NE(console().find("Q_KV_CM_REQ_MIREL_OK"), std::string::npos) << console();

  // a cut file of entries: the phonebook stays as it is
  in_app(make_companion_files);
  std::vector<uint8_t> dat = read_file("/configs/kv-pbook-mirel-dat.dat");
  dat.resize(dat.size() / 2);
  ASSERT_TRUE(write_file("/configs/kv-pbook-mirel-dat.dat", dat));
  in_app(first_name);
  ASSERT_EQ(g_name, "");
  clear_console();
  import();
  in_app(first_name);
  EXPECT_EQ(g_name, "") << "the damaged file replaced nothing";
  EXPECT_NE(console().find("Q_KV_CM_REQ_MIREL_ERR"), std::string::npos) << console();
}

}  // namespace
