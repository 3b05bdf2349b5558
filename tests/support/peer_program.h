// Starts one of the peer programs of tests/peers as a process of its own.
#pragma once
#include <unistd.h>

#include <string>
#include <vector>

// Runs args[0] with the arguments args; the child's pid, or -1 when no
// process could be made (a program that cannot be run exits with 127).
inline pid_t start_peer_program(const std::vector<std::string>& args) {
  if (args.empty()) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}
