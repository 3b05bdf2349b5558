// The user pictures of the idle screen: deleting one, with the background
// choice that named it.
#include "app/xol-app-myphone/xol_app_myphone_bg.h"

#include <cstdio>

#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "common/common-conf/q_confs.h"
#include "common/common-simplemsg/q_simplemsg.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

namespace {
constexpr int kUserImages = 3;
constexpr int kFirstUserBackground = 5;  // BackGround of user image 0
constexpr uint32_t kRedraw = Q_SIMPLEMSG_CMD('c', 'h', 'i', 'd');
}  // namespace

void q_app_myphone_bg_del2(int index) {
  if (index < 0 || index >= kUserImages) return;
  char path[64];
  std::snprintf(path, sizeof path, "/configs/images/user/user_defined%d.jpg", index + 1);
  if (q_io_com_is_file(path)) q_io_fs_unlink(path);
  if (q_confs_get(MIREL_CONFS_BACKGROUND) != kFirstUserBackground + index) return;
  q_confs_set(MIREL_CONFS_BACKGROUND, 0);
  q_confs_flush(Q_CONFS_CB_AT_ONCE);
  q_simplemsg_send_with_name(0, "idle-win", kRedraw, nullptr, 0);
}

void q_app_myphone_pclink_register() { q_cm_mirel_register_image_delete(q_app_myphone_bg_del2); }
