// The operating system's FTP client as the firmware calls it (namespace vx),
// for a file stored on a server in pieces: begin logs in (so that a refused
// login or an unreachable server is known before any data is read), write
// takes each piece, end sends the file with STOR and QUITs. On the simulated
// target it runs over libcurl, to servers on the loopback network only.
#pragma once
#include <cstddef>

namespace vx {

constexpr int M_ftpLib = 0x770000;
constexpr int S_ftpLib_INVALID_ARGUMENT = M_ftpLib | 1;
constexpr int S_ftpLib_UNKNOWN_HOST = M_ftpLib | 2;
constexpr int S_ftpLib_CONNECT_FAILED = M_ftpLib | 3;
constexpr int S_ftpLib_LOGIN_REFUSED = M_ftpLib | 4;
constexpr int S_ftpLib_TRANSFER_FAILED = M_ftpLib | 5;

struct FtpPut;
// Logs in as `user`; null with errnoGet() set when that fails.
FtpPut* ftp_put_begin(const char* host, const char* user, const char* password, const char* filename);
// Takes a piece: its length, or -1 when the transfer cannot take more.
long ftp_put_write(FtpPut* transfer, const void* data, size_t length);
// Sends the file ("STOR" then "QUIT") when `send`, else abandons it; frees
// the transfer. 0, or ERROR with errnoGet() set.
int ftp_put_end(FtpPut* transfer, bool send);

}  // namespace vx

// ---- control of the simulated client (tests) ----
namespace sim {
// The server port of every transfer (21 unless set).
void ftp_set_port(int port);
int ftp_port();
}  // namespace sim
