// The companion program (tests/peers/pclink_client.cpp) against the
// telephone: every exchange of the PC link played by a program of its own
// on its own address, while the test plays the PBX beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "cm/xol-cm-pclink/xol_cm_pclink_file.h"
#include "cm/xol-cm-pclink/xol_cm_pclink_pbook.h"
#include "cm/xol-cm-send-wide-msg/xol_cm_iap.h"
#include "pclink_world.h"
#include "support/peer_program.h"

namespace {

// Makes test content that differs by place. i * 11 alone repeats every 256 bytes, so the i >> 9
// term shifts each block of 512: with seed 1, byte 0 is 1 and byte 512 is 2. A swapped or repeated
// block therefore shows. The magic overwrites the start without its NUL and must not be longer
// than n.
std::vector<uint8_t> pattern(size_t n, uint8_t seed, const char* magic = nullptr) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = (uint8_t)(i * 11 + seed + (i >> 9));
  if (magic) std::memcpy(v.data(), magic, std::strlen(magic));
  return v;
}

// A file that is absent gives an empty vector, which fails a comparison with real content and
// which run() uses to tell that the client left no result.
std::vector<uint8_t> read_file(const std::string& p) {
  std::ifstream i(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(i), {});
}
void write_file(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream o(p, std::ios::binary);
  o.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

class PcLinkClient : public PcLinkWorld {
 protected:
  void SetUp() override {
    // The base class comes first because dir_ is used below. The file and phone book transfers are
    // then reset, so that nothing begun in an earlier test carries on here.
    PcLinkWorld::SetUp();
    q_cm_mirel_file_reset();
    q_cm_mirel_pbook_reset();
    cfg = dir_ + "/configs/";
    ::mkdir((cfg + "images").c_str(), 0755);
    ::mkdir((cfg + "images/user").c_str(), 0755);
    ::mkdir((cfg + "sound_ring").c_str(), 0755);
    work = dir_ + "/pc";
    ::mkdir(work.c_str(), 0755);
  }
  // Runs the client with these steps while playing the PBX: a short message
  // from the telephone is confirmed, and then a caller's number announced.
  std::string run(const std::vector<std::string>& steps) {
    std::string exe = std::string(PHONE_BINARY_DIR) + "/peers/peer_pclink_client";
    std::string file = work + "/transcript";
    std::vector<std::string> args = {exe, "127.0.0.5", "127.0.0.2", file};
    args.insert(args.end(), steps.begin(), steps.end());
    pid_t pid = start_peer_program(args);
    // Measured on the steady clock, since the client is a separate process running in real time.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    struct stat st;
    std::string done = file + ".done";
    // The client reports its end by creating the .done file. The wait has to be a loop, because
    // the telephone advances through settle() on this thread; blocking on the process would leave
    // the client without answers.
    while (::stat(done.c_str(), &st) != 0 && std::chrono::steady_clock::now() < end) {
      settle();
      for (auto& g : pbx_->drain()) {
        // A datagram of 108 bytes with 0x18 at byte 11 is taken as the short message. The
        // confirmation goes out before the caller's number, matching the order of the client's two
        // await steps.
        if (g.bytes.size() == 108 && g.bytes[11] == 0x18) {
          from_pbx(iap_datagram(_header, 0x11, 0x26, {0, 0, 0, 1, 0x20, 0x41, 0xFF, 0xFF}));
          from_pbx(iap_datagram(_header, 0x11, 0x05,
                                {0, 0, 0, 9, 0x20, 0x41, 0x99, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'L', 'E', 'E', 0}));
        }
      }
      ::usleep(200);
    }
    int status = 0;
    // Looks once more, as the client may have finished just before the time ran out. If not, it is
    // killed, or the wait below could hang for good.
    if (::stat(done.c_str(), &st) != 0) ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    auto t = read_file(file);
    transcript = std::string(t.begin(), t.end());
    auto d = read_file(done);
    // The content of the .done file is the result, "ok" on success.
    return d.empty() ? "the client did not finish" : std::string(d.begin(), d.end());
  }
  std::string cfg, work, transcript;
};

TEST_F(PcLinkClient, PlaysEveryExchangeWithTheTelephone) {
  // Each file has its own seed, so content delivered under the wrong name is noticed even where
  // the sizes agree.
  auto group = pattern(288, 1), addr = pattern(86008, 2), index = pattern(8008, 3);
  write_file(cfg + "kv-pbook-eng-grp.dat", group);
  write_file(cfg + "kv-pbook-dat.dat", addr);
  write_file(cfg + "kv-pbook-ind.dat", index);
  auto in_grp = pattern(288, 4), in_dat = pattern(86008, 5), in_ind = pattern(8008, 6);
  write_file(work + "/in-grp", in_grp);
  write_file(work + "/in-dat", in_dat);
  write_file(work + "/in-ind", in_ind);
  std::vector<std::vector<uint8_t>> images, tunes;
  // The sizes grow with i, 40000, 57000 and 74000 bytes for the images, so the transfers differ in
  // length as well as content. Each begins with the mark of its format.
  for (int i = 0; i < 3; ++i) {
    images.push_back(pattern(40000 + 17000 * i, (uint8_t)i, "\xFF\xD8\xFF\xE1"));
    tunes.push_back(pattern(30000 + 900 * i, (uint8_t)i, "MMMD"));
    write_file(work + "/img" + std::to_string(i), images.back());
    write_file(work + "/tune" + std::to_string(i), tunes.back());
  }
  // This one starts like a JPEG, so its size of 300001 bytes is what is left to refuse. The next
  // is small but starts like a PNG, so there it is the format.
  write_file(work + "/big", pattern(300001, 9, "\xFF\xD8\xFF"));
  write_file(work + "/png", pattern(5000, 9, "\x89PNG"));
  std::string w = work + "/";
  // The order matters: the login precedes the exchanges that follow it, and the lists and the
  // preview come after the uploads they report. The third refused upload is a tune accepted
  // earlier as 101, so only the number 7 can be the reason.
  std::vector<std::string> steps = {
      "login-refused:4021:guess", "login:4021:pw4021", "keepalive",
      "pbook-read:" + work, "pbook-write:" + w + "in-grp:" + w + "in-dat:" + w + "in-ind",
      "image:" + w + "img0:0", "image:" + w + "img1:1", "image:" + w + "img2:2",
      "ring:" + w + "tune0:101", "ring:" + w + "tune1:102:default", "ring:" + w + "tune2:103",
      "image-refused:" + w + "big:1", "image-refused:" + w + "png:1", "ring-refused:" + w + "tune0:7",
      "image-list:" + w + "images.lst", "ring-list:" + w + "rings.lst", "preview:2:" + w + "preview2",
      "settings-get", "settings-set:00" "00" "313233",
      "sms:2041FFFF:HELLO FROM THE PC", "await:0602", "await:0411", "dial:2041"};
  // Stops on anything but "ok", since the files compared below exist only if every step ran; the
  // transcript then shows how far the client got.
  ASSERT_EQ(run(steps), "ok") << transcript;
  EXPECT_EQ(read_file(w + "grp.dat"), group);
  EXPECT_EQ(read_file(w + "dat.dat"), addr);
  EXPECT_EQ(read_file(w + "ind.dat"), index);
  // What the client wrote lands in files other than the ones it read, so both directions can be
  // checked in one run.
  EXPECT_EQ(read_file(cfg + "kv-pbook-mirel-grp.dat"), in_grp);
  EXPECT_EQ(read_file(cfg + "kv-pbook-mirel-dat.dat"), in_dat);
  EXPECT_EQ(read_file(cfg + "kv-pbook-mirel-ind.dat"), in_ind);
  for (int i = 0; i < 3; ++i) {
    // The client counts image places from 0 and the file names from 1, so place 0 is
    // user_defined1.jpg. Tunes keep their number.
    EXPECT_EQ(read_file(cfg + "images/user/user_defined" + std::to_string(i + 1) + ".jpg"), images[i]);
    EXPECT_EQ(read_file(cfg + "sound_ring/" + std::to_string(101 + i) + ".mmf"), tunes[i]);
  }
  EXPECT_EQ(read_file(w + "preview2"), images[1]);
  EXPECT_EQ(read_file(w + "images.lst"), read_file(cfg + "images/user/kv-userimage.dat"));
  auto rings = read_file(w + "rings.lst");
  // Three tunes at 54 bytes each make 162, so the name at offset 54 is that of the second entry.
  // The size is asserted first because the next line reads at that offset.
  ASSERT_EQ(rings.size(), 162u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rings.data() + 54)), "tune1");
  EXPECT_EQ(cm->phone_setup.ring_color, 21u);
  // The bytes 31 32 33 in the settings-set step are the characters "123".
  EXPECT_STREQ(cm->forward.dest[0], "123");
  EXPECT_NE(transcript.find("frame 7E80505A0016"), std::string::npos) << "the caller's number";
  // The refused tune must leave no file behind.
  EXPECT_FALSE(::access((cfg + "sound_ring/7.mmf").c_str(), F_OK) == 0);
}

}  // namespace
