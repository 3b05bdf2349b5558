// The file layer of the core library (mode-text opener, bounded formatted
// output, line reader, file comparison, the interval clocks) and the q
// descriptor table, on a fresh /configs volume (the FAT volume on the flash
// translation layer, as on the telephone) and the manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/asserts.h"
#include "common/common-qlib/core/q_sal_services.h"
#include "common/common-qlib/util/q_miscell.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks_io.h"
#include "sim/volume.h"
#include "support/flash_configs.h"

namespace fs = std::filesystem;

namespace {

class FileLayerTest : public FreshFlashConfigsTest {
 protected:
  void SetUp() override {
    FreshFlashConfigsTest::SetUp();
    q_vxworks_fd_power_on_reset();
    // Registers the line reader that _q_fgets needs. One test below replaces the hooks, and this
    // call puts them back for whatever runs next.
    q_sal_services_register();   // as the application's entry does
  }
};

// ---- opening by a mode text ----
struct ModeCase {
  const char* mode;
  // The number of assertion reports that a single open with this mode must produce.
  int assertions;
  bool creates;       // a missing file is created
  bool can_read;
  bool can_write;
};
// GoogleTest picks this up by argument type and prints the mode in place of a dump of the
// structure's bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode \"" << c.mode << "\""; }

// Reports add up per mode: "a+" gets one for '+', one for append and one for having neither r nor
// w. Unknown letters are not reported one by one, so "xyz" counts once. Only a 'w' lets a missing
// file be created.
const ModeCase kModes[] = {
    {"r", 0, false, true, false},
    {"w", 0, true, false, true},
    {"rw", 0, true, true, true},
    {"wb", 0, true, false, true},
    {"w+b", 1, true, false, true},     // '+' is reported and ignored
    {"r+", 1, false, true, false},
    {"a", 2, false, true, false},      // append and "neither r nor w": read-only
    {"a+", 3, false, true, false},
    {"", 1, false, true, false},
    {"xyz", 1, false, true, false},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ModeTest : public FileLayerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, OpensAsTheModeTextSays) {
  const ModeCase& c = GetParam();
  {
    sim::ConsoleCapture cap;
    int fd = q_io_fs_fopen("/configs/missing.dat", c.mode);
    // This opener signals failure with 0, unlike q_io_fs_open, where a negative value does. The
    // count of reports is taken from this one open alone.
    EXPECT_EQ(fd != 0, c.creates) << c.mode;
    EXPECT_EQ((int)count_assertions(cap.text()), c.assertions) << c.mode;
    if (fd) q_io_fs_close(fd);
  }
  put("there.dat", std::string(100, 'o'));
  int fd = q_io_fs_fopen("/configs/there.dat", c.mode);
  ASSERT_NE(fd, 0) << c.mode;
  char b[4] = {};
  EXPECT_EQ(q_io_fs_read(fd, b, 3) == 3, c.can_read) << c.mode;
  // The read may have moved the position by 3, so without the seek the digits would land in the
  // wrong place for "rw".
  q_io_fs_lseek(fd, 0, vx::VX_SEEK_SET);
  EXPECT_EQ(q_io_fs_write(fd, "0123456789", 10) == 10, c.can_write) << c.mode;
  EXPECT_EQ(q_io_fs_close(fd), 0);
  // writing never truncates: the file keeps its 100 bytes
  std::string expect = c.can_write ? "0123456789" + std::string(90, 'o') : std::string(100, 'o');
  EXPECT_EQ(get("there.dat"), expect) << c.mode;
}
INSTANTIATE_TEST_SUITE_P(FileLayer, ModeTest, ::testing::ValuesIn(kModes));

TEST_F(FileLayerTest, InvalidDescriptorNeverReachesTheSystem) {
  char b[10];
  // A marker value: a system call on a bad descriptor would replace it with its own error number.
  errnoSet(4242);
  EXPECT_EQ(q_io_fs_read(-1, b, 10), -1);
  EXPECT_EQ(q_io_fs_write(-1, b, 10), -1);
  EXPECT_EQ(q_io_fs_lseek(-1, 0, 0), -1);
  EXPECT_EQ(q_io_fs_ioctl(-1, 1, 0), -1);
  EXPECT_EQ(q_io_fs_close(-1), -1);
  EXPECT_EQ(errnoGet(), 4242) << "no operating-system call was made";
  // a negative count is refused rather than read as a huge one
  int fd = q_io_fs_open("/configs/n.dat", Q_IO_O_RDWR | Q_IO_O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(q_io_fs_write(fd, b, -1), -1);
  EXPECT_EQ(q_io_fs_read(fd, b, -5), -1);
  q_io_fs_close(fd);
}

TEST_F(FileLayerTest, NamesStatusAndDirectories) {
  put("a.dat", "12345");
  EXPECT_STREQ(q_io_fs_convname("/configs/a.dat"), "/configs/a.dat");
  EXPECT_EQ(q_io_com_is_file("/configs/a.dat"), 1);
  EXPECT_EQ(q_io_com_is_file("/configs/b.dat"), 0);
  // A path that may well exist on the host must not be found, since only the simulated volume
  // counts.
  EXPECT_EQ(q_io_com_is_file("/etc/passwd"), 0);
  QIoStat st;
  ASSERT_EQ(q_io_fs_stat("/configs/a.dat", &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(q_io_fs_rename("/configs/a.dat", "/configs/a.bak"), 0);
  EXPECT_EQ(q_io_com_is_file("/configs/a.dat"), 0);
  QIoDir* d = q_io_fs_open_dir("/configs");
  ASSERT_NE(d, nullptr);
  // a fresh volume holds the folder "test" the format makes, and now a.bak
  std::vector<std::string> names;
  while (QIoDirent* e = q_io_fs_read_dir(d)) names.push_back(e->d_name);
  // The comparison covers order as well as content, and so also shows that the walk returns no "."
  // or ".." entries.
  EXPECT_EQ(names, (std::vector<std::string>{"test", "a.bak"}));
  EXPECT_EQ(q_io_fs_close_dir(d), 0);
  EXPECT_EQ(q_io_fs_unlink("/configs/a.bak"), 0);
  // The first call removed the name, so the second has nothing to delete and must say so.
  EXPECT_EQ(q_io_fs_unlink("/configs/a.bak"), -1);
  EXPECT_EQ(sim::volume_open_count(), 0);
}

TEST_F(FileLayerTest, WholeWritesAndReadsToTheEndOfTheFile) {
  std::string big(70000, 'x');  // more than one write or read of the volume takes
  // The repeating alphabet makes a lost or repeated piece visible: byte 65536, for one, is 'q' and
  // not 'a', as 65536 leaves 16 when divided by 26.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
  int fd = q_io_fs_open("/configs/w.dat", Q_IO_O_WRONLY | Q_IO_O_CREAT, 0666);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(q_io_fs_write_all(fd, big.data(), (int)big.size()));
  q_io_fs_close(fd);
  EXPECT_EQ(get("w.dat"), big);
  // Ten bytes more than the file holds, so the loop has to stop at the end of the file and not
  // because the buffer is full.
  std::vector<char> back(big.size() + 10, 0);
  fd = q_io_fs_open("/configs/w.dat", Q_IO_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(q_io_fs_read_up_to(fd, back.data(), (int)back.size()), (int)big.size()) << "the file ends first";
  EXPECT_EQ(std::string(back.data(), big.size()), big);
  EXPECT_EQ(q_io_fs_read_up_to(fd, back.data(), 10), 0) << "at the end";
  q_io_fs_close(fd);
  EXPECT_FALSE(q_io_fs_write_all(-1, big.data(), 10));
  EXPECT_TRUE(q_io_fs_write_all(-1, big.data(), 0)) << "nothing to write";
  // A bad descriptor gives 0, just as the end of the file does; a caller cannot tell the two apart
  // by the count.
  EXPECT_EQ(q_io_fs_read_up_to(-1, back.data(), 10), 0);
}

// ---- formatted output ----
TEST_F(FileLayerTest, FormattedOutputIsCutAt299Characters) {
  int fd = q_io_fs_fopen("/configs/out.txt", "w");
  ASSERT_NE(fd, 0);
  {
    sim::ConsoleCapture cap;
    // 10 letters, '=', one digit and CR LF make 14. The text fits, so nothing is reported.
    EXPECT_EQ(q_io_fs_fprintf(fd, "%s=%d\r\n", "Brightness", 5), 14);
    EXPECT_EQ((int)count_assertions(cap.text()), 0);
  }
  std::string big(400, 'z');
  {
    sim::ConsoleCapture cap;
    // The return value is the length the full text would have had, as with vsnprintf, not the
    // number of bytes written. Callers must not add it up as a file size: 299 characters reach the
    // file.
    EXPECT_EQ(q_io_fs_fprintf(fd, "%s", big.c_str()), 400);
    EXPECT_EQ((int)count_assertions(cap.text()), 1);
  }
  q_io_fs_close(fd);
  EXPECT_EQ(get("out.txt"), "Brightness=5\r\n" + std::string(299, 'z'));
}

// Turns a plain argument list into the va_list that the function under test takes.
int vsn(char* buf, int size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = _q_vsnprintf(buf, size, fmt, ap);
  va_end(ap);
  return r;
}

TEST_F(FileLayerTest, BoundedFormattingFitsTheCallersBuffer) {
  char small[8];
  // The full text "42-abcdefgh" has 11 characters. Eight bytes hold 7 of them and the terminator,
  // while the result still tells the full length.
  EXPECT_EQ(vsn(small, sizeof small, "%d-%s", 42, "abcdefgh"), 11);
  EXPECT_STREQ(small, "42-abcd");
  std::string big(700, 'q');
  char large[1000];
  sim::ConsoleCapture cap;
  EXPECT_EQ(vsn(large, sizeof large, "%s", big.c_str()), 700);
  // The caller's 1000 bytes would have been enough, but the function has a limit of its own: 499
  // characters and the terminator. Cutting there is reported once.
  EXPECT_EQ(std::string(large), std::string(499, 'q'));
  EXPECT_EQ((int)count_assertions(cap.text()), 1);
}

// ---- lines and comparison ----
struct LineCase {
  const char* name;
  std::string file;
  // The buffer size passed to the reader, terminator included, so 200 yields at most 199
  // characters.
  int size;
  std::vector<std::string> lines;   // what successive reads return
  std::vector<int> consumed;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The consumed count includes the line ends, and a run of them after a line is taken with it: "a"
// and four end characters make 5. Hence blank lines vanish between lines but not at the start of a
// file, where two LFs give an empty line and a count of 2. The 300 x's split into 199 and 101,
// plus the LF for 102.
const LineCase kLineCases[] = {
    {"CR LF pairs and blank lines are swallowed", "a\r\n\r\nb", 200, {"a", "b"}, {5, 1}},
    {"a long line comes in runs of 199", std::string(300, 'x') + "\n", 200,
     {std::string(199, 'x'), std::string(101, 'x')}, {199, 102}},
    {"a blank first line is an empty line", "\n\nkey=1\rnext", 50, {"", "key=1", "next"},
     {2, 6, 4}},
    {"LF only", "[System]\nLanguage=1\n", 200, {"[System]", "Language=1"}, {9, 11}},
    {"empty file", "", 200, {}, {}},
};

class LineTest : public FileLayerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, ReadsOneLinePerCall) {
  const LineCase& c = GetParam();
  put("l.ini", c.file);
  int fd = q_io_fs_open("/configs/l.ini", Q_IO_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  std::vector<char> buf(size_t(c.size));
  for (size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(q_read_line(fd, buf.data(), c.size), c.consumed[i]) << c.name << " line " << i;
    EXPECT_EQ(std::string(buf.data()), c.lines[i]) << c.name << " line " << i;
  }
  // Even an empty line consumes its line end, so 0 is free to mean the end of the file.
  EXPECT_EQ(q_read_line(fd, buf.data(), c.size), 0) << c.name;
  EXPECT_EQ(_q_fgets(buf.data(), c.size, fd), nullptr);
  q_io_fs_close(fd);
}
INSTANTIATE_TEST_SUITE_P(FileLayer, LineTest, ::testing::ValuesIn(kLineCases));

TEST_F(FileLayerTest, ReadLineRefusesUselessBuffers) {
  put("l.ini", "abc\n");
  int fd = q_io_fs_open("/configs/l.ini", Q_IO_O_RDONLY, 0);
  char one[1] = {'x'};
  // One byte has room for the terminator alone, so that is stored and no character is read. The 0
  // returned is the same as at the end of the file.
  EXPECT_EQ(q_read_line(fd, one, 1), 0);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(q_read_line(fd, one, 0), 0);
  EXPECT_EQ(q_read_line(fd, nullptr, 10), 0);
  char buf[10];
  EXPECT_EQ(_q_fgets(buf, sizeof buf, fd), buf) << "nothing was consumed by the refusals";
  EXPECT_STREQ(buf, "abc");
  q_io_fs_close(fd);
}

struct CompareCase {
  const char* name;
  std::string file;
  std::string data;
  int expect;
};
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

// The differing case has equal sizes and differs in its last byte, at offset 449, so neither the
// size check nor the earlier reads can settle it.
const CompareCase kCompareCases[] = {
    {"equal", "hello, world", "hello, world", 0},
    {"equal over several reads", std::string(450, 'p') + "end", std::string(450, 'p') + "end", 0},
    {"a difference in the third read", std::string(450, 'p'), std::string(449, 'p') + "q", -1},
    {"sizes differ", "hello", "hello!", -1},
    {"both empty", "", "", 0},
};

class CompareTest : public FileLayerTest, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(CompareTest, ComparesByNameAndByDescriptor) {
  const CompareCase& c = GetParam();
  put("c.dat", c.file);
  // With -1 the function opens the file by name and must also close it, which the open count at
  // the end confirms. With a valid descriptor it uses that one and leaves the closing to the
  // caller.
  EXPECT_EQ(q_file_compare(-1, "/configs/c.dat", c.data.data(), int(c.data.size())), c.expect)
      << c.name;
  int fd = q_io_fs_open("/configs/c.dat", Q_IO_O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  char skip[2];
  q_io_fs_read(fd, skip, 2);   // the comparison rewinds first
  EXPECT_EQ(q_file_compare(fd, "/configs/c.dat", c.data.data(), int(c.data.size())), c.expect)
      << c.name;
  q_io_fs_close(fd);
  EXPECT_EQ(sim::volume_open_count(), 0);
}
INSTANTIATE_TEST_SUITE_P(FileLayer, CompareTest, ::testing::ValuesIn(kCompareCases));

TEST_F(FileLayerTest, CompareRefusesMissingArguments) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_file_compare(-1, nullptr, "x", 1), -1);
  EXPECT_EQ(q_file_compare(-1, "/configs/c.dat", nullptr, 1), -1);
  EXPECT_EQ(q_file_compare(-1, "/configs/none.dat", "x", 1), -1);
  // Three calls are refused but two reports are expected, so a result of -1 does not by itself
  // imply a report.
  EXPECT_EQ((int)count_assertions(cap.text()), 2);
}

// ---- clocks ----
TEST_F(FileLayerTest, IntervalClocksFollowTheSystemClockAndWrap) {
  // the clock is somewhere after power-on: measure from there
  QTimeval t0{};
  gettimeofday(&t0, nullptr);
  uint32_t ms0 = get_current_timet_time();
  advance_ms(1234);
  QTimeval tv{};
  EXPECT_EQ(gettimeofday(&tv, nullptr), 0);
  // The microsecond part of the difference may be negative, which the seconds part makes up for.
  // Widening to 64 bits first keeps the product from overflowing.
  int64_t us = (int64_t(tv.tv_sec) - t0.tv_sec) * 1000000 + (tv.tv_usec - t0.tv_usec);
  EXPECT_EQ(us, 1234000);
  // Unsigned subtraction gives the right interval even if the counter wraps in between.
  EXPECT_EQ(get_current_timet_time() - ms0, 1234u);
  // The variable holds the value from the latest call of the getter, which the line above has just
  // made.
  EXPECT_EQ(current_timet_time - ms0, 1234u);
  // 2^32 ms is about 49.7 days: the value wraps to small numbers again
  uint32_t now = get_current_timet_time();
  // Advances to 5 ms past the wrap: from 2000, say, by 4294965301 ms. The 64-bit constant keeps
  // the sum from wrapping itself.
  advance_ms(4294967296ull - now + 5);
  EXPECT_EQ(get_current_timet_time(), 5u);
}

// ---- the q descriptor table ----
int g_last_fd, g_last_count;
// These four return different numbers, 7 to 10, so that a result shows which operation was called.
// The arguments are kept in globals for the test to read.
int rec_read(int fd, void*, int count) { g_last_fd = fd; g_last_count = count; return 7; }
int rec_write(int fd, const void*, int count) { g_last_fd = fd; g_last_count = count; return 8; }
int rec_close(int fd) { g_last_fd = fd; return 9; }
// The request goes into the same variable as the counts, so it has to be checked before the next
// read or write.
int rec_ioctl(int fd, int request, intptr_t) { g_last_fd = fd; g_last_count = request; return 10; }
const tagQFdFunc kPipeOps = {Q_FD_KIND_PIPE, rec_read, rec_write, rec_close, rec_ioctl};
const tagQFdFunc kSockOps = {Q_FD_KIND_SOCKET, rec_read, rec_write, rec_close, rec_ioctl};
// Fills a slot that is in use but has no operation to call.
const tagQFdFunc kOddOps = {7, nullptr, nullptr, nullptr, nullptr};

class FdTableTest : public FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    // Goes through the task start hook, which also sets up the table. Afterwards slots 0 to 2 are
    // the standard streams and 3 is the first free one.
    ASSERT_EQ(q_vxworks_task_init_main(), 0);   // initialises the table
  }
};

// The core library above hands down the select loop's start and the line
// reader; without them the start hook still sets up the table, and _q_fgets
// reports that it has no reader instead of reading.
int g_sel_starts = 0;
// Counts the call, then returns 0 through the comma operator, so that the start hook sees success.
int counting_sel_init() { return ++g_sel_starts, 0; }

TEST_F(FileLayerTest, StartHookAndLineReaderTakeWhatTheCoreLibraryRegistered) {
  put("l.ini", "abc\n");
  char buf[10];
  q_vxworks_register_sel_init(counting_sel_init);
  g_sel_starts = 0;
  EXPECT_EQ(q_vxworks_task_init_main(), 0);
  EXPECT_EQ(g_sel_starts, 1);
  q_vxworks_register_sel_init(nullptr);
  q_vxworks_io_register_line_reader(nullptr);
  {
    sim::ConsoleCapture cap;
    EXPECT_EQ(q_vxworks_task_init_main(), 0);
    int fd = q_io_fs_open("/configs/l.ini", Q_IO_O_RDONLY, 0);
    EXPECT_EQ(_q_fgets(buf, sizeof buf, fd), nullptr);
    q_io_fs_close(fd);
    EXPECT_EQ((int)count_assertions(cap.text()), 1);
  }
  // Still 1: with a null hook registered, the second start succeeded without calling the old one.
  EXPECT_EQ(g_sel_starts, 1);
  // Registers the real reader again, after which the same file can be read.
  q_sal_services_register();
  int fd = q_io_fs_open("/configs/l.ini", Q_IO_O_RDONLY, 0);
  EXPECT_EQ(_q_fgets(buf, sizeof buf, fd), buf);
  EXPECT_STREQ(buf, "abc");
  q_io_fs_close(fd);
}

TEST_F(FdTableTest, AllocationTakesTheLowestFreeSlot) {
  EXPECT_EQ(q_vxworks_fd_init(), 0) << "a second call changes nothing";
  EXPECT_EQ(_q_fd[1].handle, 1);
  EXPECT_EQ(_q_fd[2].func, &_file_fd);
  EXPECT_EQ(_q_fd_first, 3);
  // 64 slots less the three standard streams leave 61, so the next request finds the table full.
  for (int i = 1; i <= 61; ++i) {
    int fd = q_vxworks_fd_alloc(1000 + i, &kPipeOps);
    int expect = i + 2;   // 3 for the first, 63 for the 61st
    EXPECT_EQ(fd, expect);
  }
  EXPECT_EQ(q_vxworks_fd_alloc(5000, &kPipeOps), -1);
  EXPECT_EQ(q_vxworks_fd_free(10), 0);
  // Slot 10 is the only free one, so it must be the one handed out again, now with the new handle
  // and operations.
  EXPECT_EQ(q_vxworks_fd_alloc(6000, &kSockOps), 10);
  EXPECT_EQ(q_vxworks_get_real_fd(10), 6000);
  EXPECT_EQ(q_vxworks_fd_object2fd(6000), 10);
  EXPECT_EQ(q_vxworks_fd_alloc(5000, &kPipeOps), -1);
}

TEST_F(FdTableTest, RefusalsAreReportedAndTouchNothing) {
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_vxworks_fd_free(64), -1);
  EXPECT_EQ(q_vxworks_fd_free(-1), -1);
  EXPECT_EQ(q_vxworks_get_real_fd(64), -1);
  EXPECT_EQ(q_vxworks_get_real_fd(-3), -1);
  EXPECT_EQ(q_vxworks_io_debug_read(70, nullptr, 0), -1);
  EXPECT_EQ(q_vxworks_io_debug_write(5, "x", 1), -1);   // a free slot has no operations
  EXPECT_EQ(q_vxworks_fd_object2fd(0), -1);
  EXPECT_EQ(q_vxworks_fd_object2fd(4711), -1);
  // One report per refused call. 64 is the first index past the table, while slot 5 is within
  // range but unused.
  EXPECT_EQ((int)count_assertions(cap.text()), 8);
  EXPECT_EQ(_q_fd_first, 3);
}

TEST_F(FdTableTest, DebugOperationsCallTheSlotsTable) {
  int fd = q_vxworks_fd_alloc(77, &kPipeOps);
  char b[4];
  EXPECT_EQ(q_vxworks_io_debug_read(fd, b, 4), 7);
  // The operation receives the q descriptor, here 3, and not the handle 77; an operation that
  // needs the handle has to look it up.
  EXPECT_EQ(g_last_fd, fd);
  EXPECT_EQ(g_last_count, 4);
  EXPECT_EQ(q_vxworks_io_debug_write(fd, b, 3), 8);
  EXPECT_EQ(q_vxworks_io_debug_ioctl(fd, 16, 0), 10);
  EXPECT_EQ(g_last_count, 16);
  EXPECT_EQ(q_vxworks_io_debug_close(fd), 9);
  int odd = q_vxworks_fd_alloc(78, &kOddOps);
  sim::ConsoleCapture cap;
  EXPECT_EQ(q_vxworks_io_debug_read(odd, b, 4), -1);
  EXPECT_EQ(q_vxworks_io_debug_close(odd), -1);
  // A missing operation is reported and answered with -1 instead of being called through a null
  // pointer.
  EXPECT_EQ((int)count_assertions(cap.text()), 2);
}

TEST_F(FdTableTest, StandardStreamsPrintPlainText) {
  sim::ConsoleCapture cap;
  const char text[] = "100%s done\n";
  // The text is data and not a format, so "%s" must come out unchanged. The count leaves out the
  // terminator.
  EXPECT_EQ(q_vxworks_io_debug_write(1, text, int(sizeof text - 1)), int(sizeof text - 1));
  EXPECT_NE(cap.text().find("100%s done\n"), std::string::npos);
  EXPECT_EQ((int)count_assertions(cap.text()), 0);
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  // The array has no terminator, so the function must go by the count and not look for the end of
  // a string.
  EXPECT_EQ(_q_std_write(1, unterminated, 2), 2) << "never past the count";
  cap.clear();
  char b[4];
  EXPECT_EQ(q_vxworks_io_debug_read(0, b, 4), 0);
  EXPECT_EQ(q_vxworks_io_debug_close(2), -1);
  EXPECT_EQ(q_vxworks_io_debug_ioctl(1, 0, 0), -1);
  // One report per call, although reading standard input returns 0 and the other two return -1.
  // The capture was cleared so that only these count.
  EXPECT_EQ((int)count_assertions(cap.text()), 3);
}

struct SortCase {
  const char* name;
  std::vector<int> set;     // q descriptors in the set
  int max;
  // Room for each kind on entry; the function writes the number it stored back through the same
  // pointers.
  int sock_cap, pipe_cap;
  std::vector<intptr_t> socks, pipes;
};
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }


class Fd2ObjectsTest : public FdTableTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(Fd2ObjectsTest, SortsSocketsFromPipes) {
  const SortCase& c = GetParam();
  // slots 3, 4, 5: sockets 103, 104, 105; 6, 7: pipes 106, 107; 40: pipe 140
  for (int fd = 3; fd <= 40; ++fd) {
    const tagQFdFunc* ops = fd <= 5 ? &kSockOps : &kPipeOps;
    // Slots are handed out lowest first, so filling them in order gives descriptor fd the handle
    // 100 + fd, with no gaps up to 40.
    ASSERT_EQ(q_vxworks_fd_alloc(100 + fd, ops), fd);
  }
  uint32_t set[2] = {0, 0};
  // One bit per descriptor, 32 to a word: 40 is bit 8 of the second word.
  for (int d : c.set) set[d / 32] |= 1u << (d % 32);
  // The -1 filling reveals a store past the capacity. With 8 entries and capacities up to 4, the
  // entry just past the capacity can be read.
  intptr_t socks[8] = {-1, -1, -1, -1, -1, -1, -1, -1}, pipes[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int ns = c.sock_cap, np = c.pipe_cap;
  q_vxworks_fd_fd2objects(c.max, set, socks, &ns, pipes, &np);
  // Asserted, not merely expected, because the loops below use these counts to index the expected
  // lists.
  ASSERT_EQ(ns, int(c.socks.size())) << c.name;
  ASSERT_EQ(np, int(c.pipes.size())) << c.name;
  for (int i = 0; i < ns; ++i) EXPECT_EQ(socks[i], c.socks[size_t(i)]) << c.name;
  for (int i = 0; i < np; ++i) EXPECT_EQ(pipes[i], c.pipes[size_t(i)]) << c.name;
  EXPECT_EQ(socks[c.sock_cap], -1) << c.name << ": nothing past the capacity";
  EXPECT_EQ(pipes[c.pipe_cap], -1) << c.name << ": nothing past the capacity";
}

// The walk goes by descriptor number, not by the order listed, and ends for both kinds once either
// is full: with room for one socket, 3 fills it and pipes 6 and 7 are not reached. max is
// exclusive, so 40 leaves descriptor 40 out, and a larger value is limited to the set's 64 bits.
const SortCase kSortCases[] = {
    {"all kinds", {3, 4, 6, 40}, 64, 4, 4, {103, 104}, {106, 140}},
    {"socket capacity 1 stops at the first socket", {3, 4, 6, 7}, 64, 1, 4, {103}, {}},
    {"pipe capacity 1", {6, 3, 7}, 64, 4, 1, {103}, {106}},
    {"max ends the walk", {3, 6, 40}, 40, 4, 4, {103}, {106}},
    {"max 0 stores nothing", {3, 6}, 0, 4, 4, {}, {}},
    {"max above the set is cut to it", {3, 40}, 1000, 4, 4, {103}, {140}},
    {"capacity 0 takes nothing", {3, 6}, 64, 0, 4, {}, {}},
};
INSTANTIATE_TEST_SUITE_P(FileLayer, Fd2ObjectsTest, ::testing::ValuesIn(kSortCases));

TEST_F(FdTableTest, SortingReportsStandardStreamsAndNullArguments) {
  uint32_t set[2] = {0x3, 0};   // the standard streams 0 and 1
  intptr_t s[2], p[2];
  int ns = 2, np = 2;
  sim::ConsoleCapture cap;
  q_vxworks_fd_fd2objects(64, set, s, &ns, p, &np);
  EXPECT_EQ(ns + np, 0);
  // One report for each standard stream, and neither counts as a socket or a pipe.
  EXPECT_EQ((int)count_assertions(cap.text()), 2);
  // The first call set both counts to 0, so the capacities are given again; what remains to be
  // refused is the null argument.
  ns = np = 2;
  q_vxworks_fd_fd2objects(64, set, s, nullptr, p, &np);
  q_vxworks_fd_fd2objects(64, nullptr, s, &ns, p, &np);
  EXPECT_EQ((int)count_assertions(cap.text()), 4);
}

}  // namespace
