// The /configs volume in a host folder: confinement of paths, FAT-like
// look-up, open flags, the open-file limit and the size of the real volume,
// the wildcard delete, the FILE layer, the disk format and the power cut.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/volume.h"
#include "support/configs_fixture.h"
#include "vx_fs.h"
#include "vx_net.h"
#include "support/param_names.h"

namespace fs = std::filesystem;

namespace {

// A fresh, empty volume in a temporary host folder.
class FreshVolumeTest : public FreshConfigsTest {
 protected:
  // Writes straight into the host folder, past the volume's own calls, and makes parent folders as
  // needed. Binary mode keeps line ends as given.
  void host_write(const std::string& rel, const std::string& data) {
    fs::create_directories(fs::path(host_ + "/" + rel).parent_path());
    std::ofstream(host_ + "/" + rel, std::ios::binary) << data;
  }
  // Looks at the host file directly, so a check does not depend on the volume's reading code. A
  // missing file gives an empty string.
  std::string host_read(const std::string& rel) {
    std::ifstream in(host_ + "/" + rel, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool host_exists(const std::string& rel) { return fs::exists(host_ + "/" + rel); }
  // Reads a whole file through the volume; "<errno N>" when it cannot.
  static std::string vol_read(const char* path) {
    int fd = vx::open(path, vx::VX_O_RDONLY, 0);
    if (fd < 0) return "<errno " + std::to_string(errnoGet()) + ">";
    std::string out;
    // The loop ends on 0 at the end of the file and also on a negative result, in which case the
    // bytes read so far are returned.
    char buf[700];
    int n;
    while ((n = vx::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    vx::fs_close(fd);
    return out;
  }
  // Returns the count written, or the negated errno when the open fails, so one comparison covers
  // both: 9 for a written "[Message]", -EACCES for a refused path. Without VX_O_TRUNC the old tail
  // of a longer file stays.
  static int vol_write(const char* path, int flags, const std::string& data) {
    int fd = vx::open(path, flags, 0644);
    if (fd < 0) return -errnoGet();
    int n = vx::write(fd, data.data(), data.size());
    vx::fs_close(fd);
    return n;
  }
};

// ---- paths ----
struct PathCase {
  const char* path;
  int flags;
  int expect_errno;
};
// gtest finds this by the type of its argument and prints the path in failure messages instead of
// the raw bytes of the struct. It has to stay in the same namespace as PathCase.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

// The device prefix is judged first, with regard to case and as a whole component, so "/configsx"
// and "/CONFIGS" give ENODEV, and so does "/tmp/../configs", which is not folded first. After the
// prefix, ".." gives EACCES even behind a folder that does not exist. Only then come missing
// entries, forbidden characters in a name and an access mode of 3, which is none of the three
// valid ones.
const PathCase kRefusedPaths[] = {
    {"/etc/passwd", vx::VX_O_RDONLY, ENODEV},
    {"/configsx/a.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, ENODEV},
    {"/CONFIGS/a.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, ENODEV},
    {"/tmp/../configs/a.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, ENODEV},
    {"/configs/../etc/passwd", vx::VX_O_RDONLY, EACCES},
    {"/configs/sub/../../x", vx::VX_O_RDWR | vx::VX_O_CREAT, EACCES},
    {"../x", vx::VX_O_RDWR | vx::VX_O_CREAT, EACCES},
    {"", vx::VX_O_RDONLY, ENOENT},
    {"/configs/missing.txt", vx::VX_O_RDONLY, ENOENT},
    {"/configs/nodir/a.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, ENOENT},
    {"/configs/a*b.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, EINVAL},
    {"/configs/a:b", vx::VX_O_RDWR | vx::VX_O_CREAT, EINVAL},
    {"/configs/a.txt", 3, EINVAL},
};

class RefusedPathTest : public FreshVolumeTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RefusedPathTest, IsRefusedWithItsErrno) {
  const PathCase& c = GetParam();
  EXPECT_EQ(vx::open(c.path, c.flags, 0644), -1);
  EXPECT_EQ(errnoGet(), c.expect_errno) << c.path;
  // A refusal must leave no trace: no host entry, even with VX_O_CREAT in the flags, and no
  // descriptor still counted as open.
  EXPECT_TRUE(fs::is_empty(host_)) << "nothing may be created for " << c.path;
  EXPECT_EQ(sim::volume_open_count(), 0);
}
// Paths hold characters that gtest does not accept in a test name, so they are spelled out first.
INSTANTIATE_TEST_SUITE_P(Volume, RefusedPathTest, ::testing::ValuesIn(kRefusedPaths),
                         case_names([](const PathCase& c) { return param_names::spelled(c.path); }));

TEST_F(FreshVolumeTest, OverlongNamesAreRefused) {
  // Here a single component of 256 characters is too long. The second half uses short components
  // of 10, but the whole path comes to 8 + 30 * 11 = 338 characters. Its parents do not exist
  // either, yet the length is reported and not ENOENT.
  std::string name = "/configs/" + std::string(256, 'n');
  EXPECT_EQ(vx::open(name.c_str(), vx::VX_O_RDWR | vx::VX_O_CREAT, 0), -1);
  EXPECT_EQ(errnoGet(), ENAMETOOLONG);
  std::string deep = "/configs";
  for (int i = 0; i < 30; ++i) deep += "/abcdefghij";
  EXPECT_EQ(vx::mkdir(deep.c_str()), -1);
  EXPECT_EQ(errnoGet(), ENAMETOOLONG);
}

TEST_F(FreshVolumeTest, SymbolicLinksAreNeverFollowedOut) {
  std::string outside = base_ + "/outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/secret") << "secret";
  ASSERT_EQ(::symlink((outside + "/secret").c_str(), (host_ + "/link.txt").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (host_ + "/linkdir").c_str()), 0);

  // The upper-case spelling goes through the look-up that ignores case, which must notice the link
  // as well. The last path has the link as a folder in its middle and not at its end.
  static const char* const kThroughLinks[] = {"/configs/link.txt", "/configs/LINK.TXT",
                                              "/configs/linkdir/secret"};
  for (const char* p : kThroughLinks) {
    EXPECT_EQ(vx::open(p, vx::VX_O_RDONLY, 0), -1) << p;
    EXPECT_EQ(errnoGet(), EACCES) << p;
    // Had the link been followed, VX_O_TRUNC would have emptied the outside file. The contents are
    // compared again at the end of the test for that reason.
    EXPECT_EQ(vx::open(p, vx::VX_O_RDWR | vx::VX_O_CREAT | vx::VX_O_TRUNC, 0), -1) << p;
  }
  EXPECT_EQ(vx::unlink("/configs/linkdir/secret"), -1);
  EXPECT_EQ(vx::xdelete("/configs/linkdir"), -1);
  EXPECT_EQ(vx::rename("/configs/link.txt", "/configs/moved.txt"), -1);
  EXPECT_EQ(vol_write("/configs/linkdir/new.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, "x"), -EACCES);
  // links are not entries of the volume
  vx::DIR* d = vx::opendir("/configs");
  ASSERT_NE(d, nullptr);
  // The two links are the only things in the host folder, so a listing that skips them ends at
  // once.
  EXPECT_EQ(vx::readdir(d), nullptr);
  vx::closedir(d);
  std::ifstream in(outside + "/secret");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "secret");
  EXPECT_FALSE(fs::exists(outside + "/new.txt"));
}

TEST_F(FreshVolumeTest, AHardLinkToAFileOutsideIsNeitherReadNorWritten) {
  std::string outside = base_ + "/outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/secret") << "secret";
  // To the host a hard link is an ordinary file, so a test for symbolic links does not catch it.
  // It needs a rule of its own, and reading is refused as well as writing.
  ASSERT_EQ(::link((outside + "/secret").c_str(), (host_ + "/planted.txt").c_str()), 0);
  static const int kFlags[] = {vx::VX_O_RDONLY, vx::VX_O_RDWR, vx::VX_O_RDWR | vx::VX_O_TRUNC,
                               vx::VX_O_RDWR | vx::VX_O_CREAT};
  for (int flags : kFlags) {
    EXPECT_EQ(vx::open("/configs/planted.txt", flags, 0), -1) << flags;
    EXPECT_EQ(errnoGet(), EACCES) << flags;
  }
  // The stream calls must keep the same rule as open. Mode "w" would empty the outside file and
  // "a" would add to it.
  EXPECT_EQ(vx::fopen("/configs/PLANTED.TXT", "w"), nullptr);
  EXPECT_EQ(vx::fopen("/configs/planted.txt", "a"), nullptr);
  std::ifstream in(outside + "/secret");
  std::string s;
  in >> s;
  EXPECT_EQ(s, "secret");
  // removing the planted name is allowed and leaves the outside file alone
  EXPECT_EQ(vx::unlink("/configs/planted.txt"), 0);
  EXPECT_TRUE(fs::exists(outside + "/secret"));
  // a file with one name works as before
  EXPECT_EQ(vol_write("/configs/own.txt", vx::VX_O_RDWR | vx::VX_O_CREAT, "mine"), 4);
}

TEST_F(FreshVolumeTest, NamesMatchWithoutRegardToCase) {
  host_write("Internal.INI", "[System]\r\n");
  EXPECT_EQ(vol_read("/configs/internal.ini"), "[System]\r\n");
  EXPECT_EQ(vol_read("/configs/INTERNAL.ini"), "[System]\r\n");
  // creating under another case opens the entry that is there
  EXPECT_EQ(vol_write("/configs/INTERNAL.INI", vx::VX_O_WRONLY | vx::VX_O_CREAT, "[Message]"), 9);
  // The old text is 10 bytes long and the new one 9, so the write covers everything up to the "\r"
  // and leaves the last "\n" in place.
  EXPECT_EQ(host_read("Internal.INI"), "[Message]\n") << "no truncation without the flag";
  EXPECT_FALSE(host_exists("INTERNAL.INI"));
  ASSERT_EQ(vx::mkdir("/configs/Images"), 0);
  EXPECT_EQ(vx::mkdir("/configs/IMAGES"), -1);
  EXPECT_EQ(errnoGet(), EEXIST);
  EXPECT_EQ(vol_write("/configs/images/BG.bmp", vx::VX_O_WRONLY | vx::VX_O_CREAT, "BM"), 2);
  EXPECT_EQ(host_read("Images/BG.bmp"), "BM");
  // a change of case is a rename of the same entry
  EXPECT_EQ(vx::rename("/configs/internal.ini", "/configs/INTERNAL.INI"), 0);
  EXPECT_TRUE(host_exists("INTERNAL.INI"));
  EXPECT_FALSE(host_exists("Internal.INI"));
}

TEST_F(FreshVolumeTest, CurrentDirectoryServesRelativePaths) {
  char buf[64];
  EXPECT_STREQ(vx::getcwd(buf, sizeof buf), "/configs");
  // No leading slash, so the name is resolved against the current directory, which is still the
  // root of the volume.
  ASSERT_EQ(vx::mkdir("sound_ring"), 0);
  ASSERT_EQ(vx::cd("/configs/sound_ring"), 0);
  EXPECT_STREQ(vx::getcwd(buf, sizeof buf), "/configs/sound_ring");
  EXPECT_EQ(vol_write("ring1.mmf", vx::VX_O_WRONLY | vx::VX_O_CREAT, "MMMD"), 4);
  EXPECT_EQ(host_read("sound_ring/ring1.mmf"), "MMMD");
  // A failed cd leaves the current directory as it was.
  EXPECT_EQ(vx::cd("ring1.mmf"), -1);
  EXPECT_EQ(errnoGet(), ENOTDIR);
  // The step up from sound_ring would only lead to /configs, inside the volume, and is still
  // refused: ".." is not resolved.
  EXPECT_EQ(vx::cd(".."), -1);
  EXPECT_EQ(errnoGet(), EACCES);
  sim::kernel_reset();   // a reboot goes back to the root
  EXPECT_STREQ(vx::getcwd(buf, sizeof buf), "/configs");
}

// ---- open flags and positions ----
struct FlagCase {
  const char* name;
  int flags;
  int expect_write;        // result of writing "0123456789", or -errno
  // Null stands for the new 10 bytes over the start of the old 100, "x" for an untouched file, and
  // other text for the complete contents.
  const char* expect_file; // contents afterwards (the file held 100 'x' before)
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

// The write-only and read-write rows show that opening alone never shortens the file. Truncation
// takes both VX_O_TRUNC and write access: on a read-only open the flag is ignored without an
// error.
const FlagCase kFlagCases[] = {
    {"write-only keeps the length", vx::VX_O_WRONLY, 10, nullptr},
    {"create of an existing file keeps it", vx::VX_O_WRONLY | vx::VX_O_CREAT | vx::VX_O_SYNC, 10,
     nullptr},
    {"read-write", vx::VX_O_RDWR, 10, nullptr},
    {"truncate empties first", vx::VX_O_WRONLY | vx::VX_O_TRUNC, 10, "0123456789"},
    {"read-only refuses writes", vx::VX_O_RDONLY, -EBADF, "x"},
    {"read-only with truncate does not truncate", vx::VX_O_RDONLY | vx::VX_O_TRUNC, -EBADF, "x"},
};

class FlagTest : public FreshVolumeTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, WritesAsTheTargetDoes) {
  const FlagCase& c = GetParam();
  host_write("f.dat", std::string(100, 'x'));
  int fd = vx::open("/configs/f.dat", c.flags, 0644);
  // The read-only rows open successfully too. Their failure comes later, from the write, as EBADF.
  ASSERT_GE(fd, sim::kFileFdBase) << c.name;
  int w = vx::write(fd, "0123456789", 10);
  EXPECT_EQ(w < 0 ? -errnoGet() : w, c.expect_write) << c.name;
  EXPECT_EQ(vx::fs_close(fd), 0);
  std::string expect;
  // Spells out the shorthand of expect_file: ten digits and 90 old bytes, the 100 old bytes, or
  // the literal text.
  if (!c.expect_file) expect = "0123456789" + std::string(90, 'x');
  else if (!std::strcmp(c.expect_file, "x")) expect = std::string(100, 'x');
  else expect = c.expect_file;
  EXPECT_EQ(host_read("f.dat"), expect) << c.name;
}
INSTANTIATE_TEST_SUITE_P(Volume, FlagTest, ::testing::ValuesIn(kFlagCases),
                         case_names([](const FlagCase& c) { return c.name; }));

TEST_F(FreshVolumeTest, SeekReadAndStatFollowTheFile) {
  int fd = vx::open("/configs/a.bin", vx::VX_O_RDWR | vx::VX_O_CREAT, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(vx::write(fd, "abcdef", 6), 6);
  EXPECT_EQ(vx::lseek(fd, 2, vx::VX_SEEK_SET), 2);
  // Zero-filled so that the three bytes read are followed by a terminator for the string
  // comparison.
  char b[8] = {};
  EXPECT_EQ(vx::read(fd, b, 3), 3);
  EXPECT_STREQ(b, "cde");
  // The file has 6 bytes, so one before the end is 5, and a seek by 0 from the current position
  // reports the same 5.
  EXPECT_EQ(vx::lseek(fd, -1, vx::VX_SEEK_END), 5);
  EXPECT_EQ(vx::lseek(fd, 0, vx::VX_SEEK_CUR), 5);
  // 5 - 10 would fall before the start. The failed seek must not move the position, which the next
  // request confirms: 6 - 5 leaves 1 byte to read.
  EXPECT_EQ(vx::lseek(fd, -10, vx::VX_SEEK_CUR), -1);
  EXPECT_EQ(errnoGet(), EINVAL);
  int avail = -1;
  // The third argument is an integer that carries the address of the result, hence the cast.
  EXPECT_EQ(vx::fs_ioctl(fd, vx::FIONREAD_REQ, reinterpret_cast<intptr_t>(&avail)), 0);
  EXPECT_EQ(avail, 1);
  vx::FileStat st;
  EXPECT_EQ(vx::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_size, 6);
  EXPECT_EQ(vx::fs_close(fd), 0);
  // A closed descriptor is refused with EBADF by a second close and by a read, while stat by name
  // still finds the file.
  EXPECT_EQ(vx::fs_close(fd), -1);
  EXPECT_EQ(errnoGet(), EBADF);
  EXPECT_EQ(vx::read(fd, b, 1), -1);
  EXPECT_EQ(errnoGet(), EBADF);
  ASSERT_EQ(vx::stat("/configs/A.BIN", &st), 0);
  EXPECT_EQ(st.st_size, 6);
  EXPECT_FALSE(vx::stat_is_dir(st));
  ASSERT_EQ(vx::stat("/configs", &st), 0);
  EXPECT_TRUE(vx::stat_is_dir(st));
  // a directory opens for reading only and gives no data
  int dfd = vx::open("/configs", vx::VX_O_RDONLY, 0);
  ASSERT_GE(dfd, 0);
  EXPECT_EQ(vx::read(dfd, b, 1), -1);
  EXPECT_EQ(errnoGet(), EISDIR);
  vx::fs_close(dfd);
  // Asking for write access fails in the open itself, whereas a read-only open of a folder
  // succeeds and only its read fails.
  EXPECT_EQ(vx::open("/configs", vx::VX_O_RDWR, 0), -1);
  EXPECT_EQ(errnoGet(), EISDIR);
}

TEST_F(FreshVolumeTest, AtMost120FilesAreOpen) {
  std::vector<int> fds;
  // Each file gets its own name and stays open, so the loop uses up the limit exactly.
  for (int i = 0; i < sim::kVolumeMaxOpenFiles; ++i) {
    std::string p = "/configs/f" + std::to_string(i);
    int fd = vx::open(p.c_str(), vx::VX_O_RDWR | vx::VX_O_CREAT, 0);
    ASSERT_GE(fd, 0) << i;
    fds.push_back(fd);
  }
  EXPECT_EQ(vx::open("/configs/one-more", vx::VX_O_RDWR | vx::VX_O_CREAT, 0), -1);
  EXPECT_EQ(errnoGet(), EMFILE);
  EXPECT_FALSE(host_exists("one-more")) << "a refused open creates nothing";
  // Directory listings and streams draw on the same limit as plain descriptors, so they fail too,
  // even for a file that exists.
  EXPECT_EQ(vx::opendir("/configs"), nullptr);
  EXPECT_EQ(vx::fopen("/configs/f0", "r"), nullptr);
  // With one slot free, the next open can only get that one, so the descriptor number must be the
  // same as before.
  EXPECT_EQ(vx::fs_close(fds[7]), 0);
  int again = vx::open("/configs/one-more", vx::VX_O_RDWR | vx::VX_O_CREAT, 0);
  EXPECT_EQ(again, fds[7]) << "the lowest free descriptor is reused";
  sim::kernel_reset();   // a reboot closes them all
  EXPECT_EQ(sim::volume_open_count(), 0);
}

TEST_F(FreshVolumeTest, HoldsTheRealVolumesSizeAndNoMore) {
  uint64_t total = 0, free_before = 0;
  ASSERT_EQ(vx::fs_space("/configs", &total, &free_before), 0);
  EXPECT_EQ(total, 17680ull * 512);
  // An empty volume reports its full size as free, with nothing set aside for the volume's own
  // use.
  EXPECT_EQ(free_before, total);
  int fd = vx::open("/configs/big.dat", vx::VX_O_WRONLY | vx::VX_O_CREAT, 0);
  ASSERT_GE(fd, 0);
  // The volume holds 17680 * 512 = 9052160 bytes. Nine chunks of 1000000 fit and the tenth write
  // stores only 52160. The size must not divide evenly into chunks, or there would be no short
  // write to test.
  std::string chunk(1000 * 1000, 'b');
  uint64_t written = 0;
  int w;
  while ((w = vx::write(fd, chunk.data(), chunk.size())) == int(chunk.size())) written += w;
  ASSERT_GT(w, 0) << "the last write is short";
  // The short write returns a positive count and still sets ENOSPC. Once nothing is left, a write
  // returns -1.
  EXPECT_EQ(errnoGet(), ENOSPC);
  // The loop adds only full chunks, so the short one is counted here.
  written += uint64_t(w);
  EXPECT_EQ(written, 17680ull * 512);
  EXPECT_EQ(vx::write(fd, "x", 1), -1);
  EXPECT_EQ(errnoGet(), ENOSPC);
  vx::fs_close(fd);
  // A new folder needs space as well, so it is refused on a full volume.
  EXPECT_EQ(vx::mkdir("/configs/d"), -1);
  EXPECT_EQ(errnoGet(), ENOSPC);
  // Starts at 1 so that the 0 expected below must come from the call. The total may be passed as
  // null when it is not wanted.
  uint64_t free_now = 1;
  vx::fs_space("/configs", nullptr, &free_now);
  EXPECT_EQ(free_now, 0u);
  ASSERT_EQ(vx::unlink("/configs/big.dat"), 0);
  vx::fs_space("/configs", nullptr, &free_now);
  EXPECT_EQ(free_now, total);
}

// ---- names: rename, delete, directories ----
TEST_F(FreshVolumeTest, RenameRefusesAnExistingTarget) {
  host_write("a.dat", "A");
  host_write("b.dat", "B");
  host_write("dir/x", "X");
  // The target differs from b.dat only in case and so names the same entry. The rename fails and
  // b.dat keeps its contents.
  EXPECT_EQ(vx::rename("/configs/a.dat", "/configs/B.DAT"), -1);
  EXPECT_EQ(errnoGet(), EEXIST);
  EXPECT_EQ(host_read("b.dat"), "B");
  // A folder cannot be moved into itself, since that would cut its subtree off from the root.
  EXPECT_EQ(vx::rename("/configs/dir", "/configs/dir/sub"), -1);
  EXPECT_EQ(errnoGet(), EINVAL);
  EXPECT_EQ(vx::rename("/configs/missing", "/configs/c.dat"), -1);
  EXPECT_EQ(errnoGet(), ENOENT);
  EXPECT_EQ(vx::rename("/configs/a.dat", "/configs/dir/a.bak"), 0);
  EXPECT_EQ(host_read("dir/a.bak"), "A");
  // A target on another device is refused with ENODEV, so a rename never carries a file out of the
  // volume.
  EXPECT_EQ(vx::rename("/configs/b.dat", "/etc/b.dat"), -1);
  EXPECT_EQ(errnoGet(), ENODEV);
}

TEST_F(FreshVolumeTest, DirectoriesAreMadeListedAndRemoved) {
  ASSERT_EQ(vx::mkdir("/configs/logs"), 0);
  host_write("logs/log_err_msg.txt", "e");
  host_write("kv-pbook-kor-grp.dat", "g");
  // rmdir wants an empty folder, and unlink and rmdir each refuse the other's kind of entry with
  // an errno of its own.
  EXPECT_EQ(vx::rmdir("/configs/logs"), -1);
  EXPECT_EQ(errnoGet(), ENOTEMPTY);
  EXPECT_EQ(vx::unlink("/configs/logs"), -1);
  EXPECT_EQ(errnoGet(), EISDIR);
  EXPECT_EQ(vx::rmdir("/configs/kv-pbook-kor-grp.dat"), -1);
  EXPECT_EQ(errnoGet(), ENOTDIR);
  vx::DIR* d = vx::opendir("/configs");
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (vx::dirent* e = vx::readdir(d)) names.push_back(e->d_name);
  EXPECT_EQ(vx::closedir(d), 0);
  // The names come back sorted, though logs was made first, and without "." and "..".
  EXPECT_EQ(names, (std::vector<std::string>{"kv-pbook-kor-grp.dat", "logs"}));
  EXPECT_EQ(vx::opendir("/configs/kv-pbook-kor-grp.dat"), nullptr);
  EXPECT_EQ(errnoGet(), ENOTDIR);
  EXPECT_EQ(vx::unlink("/configs/logs/log_err_msg.txt"), 0);
  EXPECT_EQ(vx::rmdir("/configs/logs"), 0);
  // The root of the volume cannot be removed, even now that the folder in it is gone.
  EXPECT_EQ(vx::rmdir("/configs"), -1);
  EXPECT_EQ(sim::volume_open_count(), 0);
}

struct XdeleteCase {
  const char* pattern;
  // The return value of xdelete: 0 or -1.
  int expect;
  std::vector<std::string> left;   // entries of the volume afterwards
};
void PrintTo(const XdeleteCase& c, std::ostream* os) { *os << c.pattern; }

// A file's path also serves as its contents, and writing the tree creates sub and sub/deep on the
// way.
const std::vector<std::string> kTree = {"a.txt", "B.TXT", "c.bin", "ab.ini", "sub/d.txt",
                                        "sub/deep/e.bmp"};
// A pattern ignores case and matches in one folder only: "*.txt" takes a.txt and B.TXT but not
// sub/d.txt, and "?.*" spares ab.ini because two letters stand before its dot. A folder that
// matches goes with everything in it. A wildcard without a match still returns 0, whereas a plain
// name that is missing returns -1. Wildcards count only in the last component, and the root itself
// cannot be named.
const XdeleteCase kXdeleteCases[] = {
    {"/configs/*.txt", 0, {"ab.ini", "c.bin", "sub", "sub/d.txt", "sub/deep", "sub/deep/e.bmp"}},
    {"/configs/?.*", 0, {"ab.ini", "sub", "sub/d.txt", "sub/deep", "sub/deep/e.bmp"}},
    {"/configs/sub", 0, {"a.txt", "ab.ini", "B.TXT", "c.bin"}},
    {"/configs/SUB/*", 0, {"a.txt", "ab.ini", "B.TXT", "c.bin", "sub"}},
    {"/configs/*", 0, {}},
    {"/configs/*.wav", 0, {"a.txt", "ab.ini", "B.TXT", "c.bin", "sub", "sub/d.txt", "sub/deep",
                           "sub/deep/e.bmp"}},
    {"/configs/c.bin", 0, {"a.txt", "ab.ini", "B.TXT", "sub", "sub/d.txt", "sub/deep",
                           "sub/deep/e.bmp"}},
    {"/configs/missing", -1, {"a.txt", "ab.ini", "B.TXT", "c.bin", "sub", "sub/d.txt", "sub/deep",
                              "sub/deep/e.bmp"}},
    {"/configs/s*/d.txt", -1, {"a.txt", "ab.ini", "B.TXT", "c.bin", "sub", "sub/d.txt",
                               "sub/deep", "sub/deep/e.bmp"}},
    {"/configs", -1, {"a.txt", "ab.ini", "B.TXT", "c.bin", "sub", "sub/d.txt", "sub/deep",
                      "sub/deep/e.bmp"}},
    {"/tmp/*", -1, {"a.txt", "ab.ini", "B.TXT", "c.bin", "sub", "sub/d.txt", "sub/deep",
                    "sub/deep/e.bmp"}},
};

class XdeleteTest : public FreshVolumeTest, public ::testing::WithParamInterface<XdeleteCase> {
 protected:
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(host_))
      out.push_back(fs::relative(e.path(), host_).string());
    // The host lists entries in no fixed order, so they are sorted, without regard to case, to
    // match the tables: ab.ini comes before B.TXT. New rows in the table must keep this order.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
      return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return out;
  }
};

TEST_P(XdeleteTest, DeletesWhatThePatternNames) {
  const XdeleteCase& c = GetParam();
  for (const auto& f : kTree) host_write(f, f);
  EXPECT_EQ(vx::xdelete(c.pattern), c.expect) << c.pattern;
  EXPECT_EQ(entries(), c.left) << c.pattern;
}
INSTANTIATE_TEST_SUITE_P(Volume, XdeleteTest, ::testing::ValuesIn(kXdeleteCases),
                         case_names([](const XdeleteCase& c) { return param_names::spelled(c.pattern); }));

// ---- the FILE layer ----
TEST_F(FreshVolumeTest, StreamModes) {
  host_write("log.txt", "old line\n");
  vx::FILE* f = vx::fopen("/configs/log.txt", "a+");
  ASSERT_NE(f, nullptr);
  // "[LOG] 7" and the newline make 8 characters. Mode "a+" puts them after the old line although
  // no seek was made.
  EXPECT_EQ(vx::fprintf(f, "[%s] %d\n", "LOG", 7), 8);
  EXPECT_EQ(vx::fputs("tail\n", f), 0);
  EXPECT_EQ(vx::fflush(f), 0);
  EXPECT_EQ(vx::fclose(f), 0);
  EXPECT_EQ(host_read("log.txt"), "old line\n[LOG] 7\ntail\n");

  f = vx::fopen("/configs/log.txt", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(vx::fwrite("new", 1, 3, f), 3u);
  vx::fclose(f);
  EXPECT_EQ(host_read("log.txt"), "new");

  f = vx::fopen("/configs/log.txt", "r+");
  ASSERT_NE(f, nullptr);
  // The write moves the shared position to 1, so the read that follows without a seek starts at
  // "e". Asking for 8 bytes and getting 2 reaches the end of the file and sets feof.
  EXPECT_EQ(vx::fwrite("N", 1, 1, f), 1u);
  char buf[8] = {};
  EXPECT_EQ(vx::fread(buf, 1, sizeof buf, f), 2u);
  EXPECT_STREQ(buf, "ew");
  EXPECT_EQ(vx::feof(f), 1);
  vx::fclose(f);
  EXPECT_EQ(host_read("log.txt"), "New");

  EXPECT_EQ(vx::fopen("/configs/none.txt", "r"), nullptr);
  EXPECT_EQ(errnoGet(), ENOENT);
  // A mode must be known as a whole: "rw" is refused although it starts with a valid letter.
  EXPECT_EQ(vx::fopen("/configs/log.txt", "x"), nullptr);
  EXPECT_EQ(vx::fopen("/configs/log.txt", "rw"), nullptr);
  EXPECT_EQ(vx::fclose(nullptr), -1);
  // The refused opens and the fclose of null must leave the count at zero too.
  EXPECT_EQ(sim::volume_open_count(), 0);
}

TEST_F(FreshVolumeTest, LinesAreReadOneByOneWithNothingLost) {
  // The buffer of 100 takes 99 characters and a terminator, so the 300 letters arrive as three
  // pieces of 99 and then "LLL" with the newline. With two lines before and "EOF" after, which has
  // no newline, that makes 7.
  std::string longline(300, 'L');
  host_write("down.sh", "tftpdown a.bmp\n#c\n" + longline + "\nEOF");
  vx::FILE* f = vx::fopen("/configs/down.sh", "r");
  ASSERT_NE(f, nullptr);
  std::vector<std::string> lines;
  char buf[100];
  while (vx::fgets(buf, sizeof buf, f)) lines.push_back(buf);
  vx::fclose(f);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "tftpdown a.bmp\n");
  EXPECT_EQ(lines[1], "#c\n");
  EXPECT_EQ(lines[2], std::string(99, 'L'));
  EXPECT_EQ(lines[5], "LLL\n");
  EXPECT_EQ(lines[6], "EOF");
  std::string joined;
  for (auto& l : lines) joined += l;
  EXPECT_EQ(joined, host_read("down.sh"));
}

// ---- format and power cut ----
TEST_F(FreshVolumeTest, DiskFormatEmptiesTheVolume) {
  host_write("a.dat", "A");
  host_write("images/b.bmp", "B");
  // Opened before the format on purpose, to see what becomes of a descriptor whose file is wiped.
  // The second descriptor, on the root folder, is the one that carries the format request.
  int keep = vx::open("/configs/a.dat", vx::VX_O_RDONLY, 0);
  int dev = vx::open("/configs", vx::VX_O_RDONLY, 0);
  ASSERT_GE(dev, 0);
  EXPECT_EQ(vx::fs_ioctl(dev, vx::FIODISKFORMAT, 0), 0);
  EXPECT_TRUE(fs::is_empty(host_));
  char c;
  EXPECT_EQ(vx::read(keep, &c, 1), -1) << "a descriptor of a formatted volume is gone";
  // The errno is about the unknown request, so it is EINVAL and not the EBADF of a closed
  // descriptor.
  EXPECT_EQ(vx::fs_ioctl(dev, 99, 0), -1);
  EXPECT_EQ(errnoGet(), EINVAL);
  vx::fs_close(keep);
  vx::fs_close(dev);
}

TEST_F(FreshVolumeTest, PowerCutStopsEveryChangeAfterTheKthWrite) {
  host_write("old.ini", "OLD");
  int fd = vx::open("/configs/new.ini", vx::VX_O_WRONLY | vx::VX_O_CREAT, 0);   // change 1
  ASSERT_GE(fd, 0);
  uint64_t before = vol_->change_count();
  // The count starts from this call, so creating new.ini, which came earlier, does not use it up.
  vol_->cut_power_after(1);
  EXPECT_EQ(vx::write(fd, "first", 5), 5);          // takes effect
  EXPECT_EQ(vx::write(fd, "SECOND", 6), -1);        // cut: half of it reaches the medium
  EXPECT_EQ(errnoGet(), EIO);
  EXPECT_TRUE(vol_->power_is_off());
  EXPECT_EQ(vx::unlink("/configs/old.ini"), -1);
  EXPECT_EQ(vx::rename("/configs/new.ini", "/configs/x.ini"), -1);
  EXPECT_EQ(vx::open("/configs/more.ini", vx::VX_O_WRONLY | vx::VX_O_CREAT, 0), -1);
  // Only the write of "first" is added. Neither the write that was cut nor the changes refused
  // after it are counted.
  EXPECT_EQ(vol_->change_count(), before + 1);
  // the next power-on mounts what the medium holds
  vol_ = sim::volume_mount_host_dir(host_);
  ASSERT_NE(vol_, nullptr);
  // Five bytes of the whole write and 3 of the 6 bytes of the cut one are on the medium.
  EXPECT_EQ(vol_read("/configs/new.ini"), "firstSEC");
  EXPECT_EQ(vol_read("/configs/old.ini"), "OLD");
  EXPECT_EQ(vol_read("/configs/more.ini"), "<errno " + std::to_string(ENOENT) + ">");
}

TEST_F(FreshVolumeTest, SeedFillsOnlyWhatIsMissing) {
  std::string seed = base_ + "/seed";
  fs::create_directories(seed + "/images");
  std::ofstream(seed + "/qstr.bin") << "QSTR-seed";
  std::ofstream(seed + "/images/bg.bmp") << "BM";
  // Differs from the seed's qstr.bin only in case, so the file counts as present and keeps its own
  // contents.
  host_write("QSTR.BIN", "mine");
  // The result counts copied files: only bg.bmp, and not the images folder made for it. A second
  // run finds everything in place and returns 0.
  EXPECT_EQ(sim::volume_seed_from_host_dir(seed), 1);
  EXPECT_EQ(host_read("QSTR.BIN"), "mine");
  EXPECT_EQ(vol_read("/configs/images/bg.bmp"), "BM");
  EXPECT_EQ(sim::volume_seed_from_host_dir(seed), 0);
}

}  // namespace
