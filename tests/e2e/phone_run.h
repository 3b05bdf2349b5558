// Runs the telephone program as a person starts it, on a state folder, with
// a text on its console, and collects what it prints until it stops.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

struct PhoneRun {
  std::string out;
  int status = -1;
};

inline PhoneRun run_phone_on(const std::string& dir, const std::string& input) {
  int in[2], out[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[1]);
    close(out[0]);
    execl(PHONE_EXE, PHONE_EXE, "--state", dir.c_str(), (char*)nullptr);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  ssize_t w = write(in[1], input.data(), input.size());
  EXPECT_EQ(w, (ssize_t)input.size());
  close(in[1]);
  PhoneRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
  close(out[0]);
  waitpid(pid, &r.status, 0);
  return r;
}
