// Two telephone processes at once: each starts its own private X server and
// draws the same screen into its own frame buffer, undisturbed by the other.
#include "support/gui_world.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/gui-widget/fltk-ext/zn_ext.h"
#include "sim/lcd.h"
#include "target/xdisplay.h"

extern char** environ;

namespace {

constexpr const char* kChildOut = "PHONE_GUI_CHILD_OUT";

// What each of the two processes runs (a *Child suite: not listed as a test).
class TwoPhonesChild : public GuiToolkitTest {
 protected:
  void SetUp() override {
    if (!std::getenv(kChildOut)) GTEST_SKIP() << "started by TwoPhones only";
    active_ = true;
    GuiToolkitTest::SetUp();
  }
  void TearDown() override {
    if (active_) GuiToolkitTest::TearDown();
  }
  bool active_ = false;
};

TEST_F(TwoPhonesChild, DrawsAScreen) {
  std::string out = std::getenv(kChildOut);
  Zn_Window_Base win(0, 0, 320, 240);
  win.box(FL_FLAT_BOX);
  win.color(60);
  auto* b = new Zn_Box_Base(20, 40, 280, 60, "Two telephones");
  b->box(FL_FLAT_BOX);
  b->color(73);
  win.end();
  win.show();
  for (int i = 0; i < 20; ++i) pump(1);   // some rounds while the other process draws too
  ASSERT_TRUE(sim::png_write_rgb(out + ".png", 320, 240, sim::lcd_snapshot_rgb()));
  // the server this process draws its windows on: its own
  std::ofstream(out + ".server") << xdisplay_server_pid() << " " << (::kill(xdisplay_server_pid(), 0) == 0);
}

pid_t start_child(const std::string& out) {
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=TwoPhonesChild.DrawsAScreen";
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);   // no display of the host
  env.push_back(std::string(kChildOut) + "=" + out);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
  return pid;
}

// The exit status, or -1 when the child has not ended within 90 s.
int wait_child(pid_t pid) {
  for (int i = 0; i < 900; ++i) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    ::usleep(100 * 1000);   // real time: the child is a process of its own
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(TwoPhones, EachHasItsOwnWindowSystemAndScreen) {
  char tmpl[] = "/tmp/two-phones-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  pid_t a = start_child(dir + "/a"), b = start_child(dir + "/b");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  EXPECT_EQ(wait_child(a), 0) << "the first telephone failed";
  EXPECT_EQ(wait_child(b), 0) << "the second telephone failed";
  std::vector<uint8_t> pa, pb;
  int w, h;
  ASSERT_TRUE(sim::png_read_rgb(dir + "/a.png", &w, &h, &pa));
  ASSERT_TRUE(sim::png_read_rgb(dir + "/b.png", &w, &h, &pb));
  EXPECT_EQ(pa, pb);
  EXPECT_EQ(pa[(50 * 320 + 50) * 3 + 2], 0xC0) << "the screen was drawn: " << (int)pa[(50 * 320 + 50) * 3] << "," << (int)pa[(50 * 320 + 50) * 3 + 1];
  int sa = 0, sb = 0, alive_a = 0, alive_b = 0;
  std::ifstream(dir + "/a.server") >> sa >> alive_a;
  std::ifstream(dir + "/b.server") >> sb >> alive_b;
  EXPECT_GT(sa, 0);
  EXPECT_TRUE(alive_a && alive_b);
  EXPECT_NE(sa, sb) << "both used one X server";
  // each server ends with its telephone (its watcher stops it)
  auto gone = [](int pid) {
    for (int i = 0; i < 100; ++i) {
      if (::kill(pid, 0) != 0) return true;
      ::usleep(50 * 1000);
    }
    return false;
  };
  EXPECT_TRUE(gone(sa));
  EXPECT_TRUE(gone(sb));
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
