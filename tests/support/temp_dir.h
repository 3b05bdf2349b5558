// Temporary folders for tests, under the environment's temporary directory
// ($TMPDIR, /tmp when it is not set), each removed with its contents when
// its owner goes.
#pragma once
#include <string>

// The temporary directory of the environment.
std::string test_temp_root();

// A new, empty folder "<root>/<stem>-XXXXXX"; empty text when it could not
// be made.
std::string make_temp_dir(const std::string& stem);

class TempDir {
 public:
  explicit TempDir(const std::string& stem) : path_(make_temp_dir(stem)) {}
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
