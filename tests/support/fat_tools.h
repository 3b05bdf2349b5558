// The host's FAT tools from Debian (dosfstools, mtools) run over an image
// file of the /configs volume: `fsck.fat -n` to judge an image and `mcopy`
// to read a file out of it. A missing tool is a test failure with a clear
// message, never a skipped check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace fat_tools {

// Writes bytes to a new file; true on success.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// Runs `fsck.fat -n` on the image; its exit status (0 = no damage), or -1
// when the tool cannot be run. `output` receives what it printed.
int fsck(const std::string& image, std::string* output);
// Reads the file `path` ("/dir/name") out of the image with mcopy; false
// when mcopy failed (message in *data).
bool mcopy_out(const std::string& image, const std::string& path, std::string* data);
// Lists the whole image with mdir -/ (recursive); empty on failure.
std::string mdir(const std::string& image);
// Runs the build's flashtool with `args` (a shell command line); its exit
// status, with what it printed in `out`.
int flashtool(const std::string& args, std::string* out);

}  // namespace fat_tools
