// The two file utilities of the core library: reading one line of a file
// (the INI reader and the download scripts read their files this way) and
// comparing a file with data in memory. Both go through the file layer.
#include <cstring>

#include "common/common-debug/q_assert.h"
#include "common/common-qlib/util/q_miscell.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"

int q_read_line(int fd, char* buf, int size) {
  if (!buf || size < 2) {
    if (buf && size == 1) buf[0] = 0;
    return 0;
  }
  int n = q_io_fs_read(fd, buf, size - 1);
  if (n < 1) {
    buf[0] = 0;
    return 0;
  }
  buf[n] = 0;
  int consumed = n;
  for (int i = 0; i < n; ++i) {
    if (buf[i] == '\n' || buf[i] == '\r') {
      buf[i] = 0;
      int j = i + 1;
      // CR LF pairs and blank lines between two lines go with this line
      while (j < n && (buf[j] == '\n' || buf[j] == '\r')) ++j;
      consumed = j;
      break;
    }
  }
  if (consumed < n) q_io_fs_lseek(fd, long(consumed - n), vx::VX_SEEK_CUR);
  return consumed;
}

int q_file_compare(int fd, const char* name, const void* data, int length) {
  if (!name) {
    q_assert_text("name");
    return -1;
  }
  if (!data) {
    q_assert_text("src");
    return -1;
  }
  QIoStat st;
  if (q_io_fs_stat(name, &st) != 0 || st.st_size != int64_t(length)) return -1;
  bool own = fd == -1;
  if (own) {
    fd = q_io_fs_open(name, Q_IO_O_RDONLY, 0);
    if (fd < 0) {
      q_assert_text("fd >= 0");
      return -1;
    }
  } else {
    q_io_fs_lseek(fd, 0, vx::VX_SEEK_SET);
  }
  const char* src = static_cast<const char*>(data);
  int result = 0;
  int done = 0;
  while (done < length) {
    char chunk[200];
    int want = length - done < int(sizeof chunk) ? length - done : int(sizeof chunk);
    int ret = q_io_fs_read(fd, chunk, want);
    if (ret <= 0) {
      q_assert_text("ret > 0");
      result = -1;
      break;
    }
    if (std::memcmp(chunk, src + done, size_t(ret)) != 0) {
      result = -1;
      break;
    }
    done += ret;
  }
  if (own) q_io_fs_close(fd);
  return result;
}
