// The operating system's TFTP client as the firmware calls it (namespace vx):
// a whole-file copy between a descriptor and a server, and a streamed "put"
// for a file built up in pieces. On the simulated target it runs over
// libcurl, to servers on the loopback network only. A failed transfer
// returns ERROR with the reason in errnoGet(): the client's error numbers
// below, whose low byte 7 means the transfer timed out (no server answered).
#pragma once
#include <cstddef>

namespace vx {

constexpr int M_tftpLib = 0x760000;
constexpr int S_tftpLib_INVALID_ARGUMENT = M_tftpLib | 1;
constexpr int S_tftpLib_INVALID_DESCRIPTOR = M_tftpLib | 2;
constexpr int S_tftpLib_INVALID_COMMAND = M_tftpLib | 3;
constexpr int S_tftpLib_INVALID_MODE = M_tftpLib | 4;
constexpr int S_tftpLib_UNKNOWN_HOST = M_tftpLib | 5;
constexpr int S_tftpLib_NOT_CONNECTED = M_tftpLib | 6;
constexpr int S_tftpLib_TIMED_OUT = M_tftpLib | 7;
constexpr int S_tftpLib_TFTP_ERROR = M_tftpLib | 8;   // the server refused (no such file, access ...)
constexpr int TFTP_ERRNO_TIMEOUT = 7;                 // low byte of S_tftpLib_TIMED_OUT

// Copies a file between the descriptor `fd` and the server: "put" sends what
// can be read from fd (from its current position to its end), "get" writes
// the server's file to fd, only once the whole file has arrived. Port 0 is
// the server's default TFTP port. Mode "binary" (octet) or "ascii"
// (netascii). 0 (OK), or ERROR with errnoGet() set.
int tftpCopy(const char* host, int port, const char* filename, const char* command, const char* mode,
             int fd);

// A "put" fed in pieces: begin checks the server address and the mode (null
// with errnoGet() set when the transfer cannot start); write takes a piece
// (its length, or -1); end sends the whole file when `send` is true, or
// abandons it. end returns 0, or ERROR with errnoGet() set.
struct TftpTransfer;

// A transfer read in pieces, as the target's tftpXfer: only "get" is
// served. It starts the transfer and waits for the server's first answer:
// OK with *data_fd giving the file's bytes as they arrive (end of stream when
// the transfer ends) and *error_fd giving, once the data has ended, the
// server's or the client's error text when the transfer broke off (nothing
// when it was whole); ERROR with errnoGet() set when the server did not
// answer or refused the file at once. The caller closes both descriptors
// (vx::close); closing the data descriptor early abandons the transfer.
int tftpXfer(const char* host, int port, const char* filename, const char* command, const char* mode,
             int* data_fd, int* error_fd);
TftpTransfer* tftp_put_begin(const char* host, int port, const char* filename, const char* mode);
int tftp_put_write(TftpTransfer* transfer, const void* data, size_t length);
int tftp_put_end(TftpTransfer* transfer, bool send);

}  // namespace vx

// ---- control of the simulated client (tests and the boot code) ----
namespace sim {
// The port that port 0 stands for (69 unless set).
void tftp_set_default_port(int port);
int tftp_default_port();
// How long a transfer may take in all before it counts as timed out, in
// real milliseconds (10,000 unless set); the first answer must come within
// a fifth of it.
void tftp_set_timeout_ms(int ms);
// Largest file a "get" accepts (32 MB unless set).
void tftp_set_max_download(size_t bytes);
}  // namespace sim
