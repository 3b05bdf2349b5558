// A real FTP server for the transfer tests: pyftpdlib on 127.0.0.1 and a
// port of its own choosing, serving one folder to one account. It stops
// when its object goes; port() is 0 when it did not start.
#pragma once
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class FtpServer {
 public:
  explicit FtpServer(const std::string& dir, const std::string& user = "lab", const std::string& password = "pw-lab") {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      const char* script =
          "import sys, logging\n"
          "logging.disable(logging.CRITICAL)\n"
          "from pyftpdlib.authorizers import DummyAuthorizer\n"
          "from pyftpdlib.handlers import FTPHandler\n"
          "from pyftpdlib.servers import FTPServer\n"
          "a = DummyAuthorizer(); a.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm='elradfmw')\n"
          "h = FTPHandler; h.authorizer = a\n"
          "s = FTPServer(('127.0.0.1', 0), h)\n"
          "print(s.socket.getsockname()[1], flush=True)\n"
          "s.serve_forever()\n";
      ::execl("/usr/bin/python3", "python3", "-c", script, dir.c_str(), user.c_str(), password.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* f = ::fdopen(out[0], "r");
    if (f && std::fscanf(f, "%d", &port_) != 1) port_ = 0;
    if (f) std::fclose(f);
  }
  ~FtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};
