// The operating system's FTP client library in its session form (namespace
// vx): a control connection, a login, commands with their numbered replies
// and a passive data connection. On the simulated target these are plain
// sockets to servers on the loopback network only; the server port is the
// one sim::ftp_set_port names (vx_ftp.h).
#pragma once

namespace vx {

// Reply classes ftpCommand and ftpReplyGet return (the first digit).
constexpr int FTP_PRELIM = 1;
constexpr int FTP_COMPLETE = 2;
constexpr int FTP_CONTINUE = 3;
constexpr int FTP_TRANSIENT = 4;
constexpr int FTP_ERROR = 5;

// Connects to the server (dotted address) and reads its greeting: the
// control socket, or ERROR.
int ftpHookup(const char* host);
// USER, PASS and, when asked for, ACCT: OK, or ERROR.
int ftpLogin(int ctrlSock, const char* user, const char* passwd, const char* account);
// Sends one command (printf form, at most 512 bytes) and reads its reply:
// the reply class, or ERROR when the connection failed.
int ftpCommand(int ctrlSock, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Reads one (possibly multi-line) reply: its class, or ERROR. With
// expecteof set, a closed connection counts as a completed reply.
int ftpReplyGet(int ctrlSock, int expecteof);
// Opens a passive data connection: the data socket, or ERROR.
int ftpDataConnInit(int ctrlSock);
// The passive data socket needs no accept: returns it unchanged.
int ftpDataConnGet(int dataSock);
// A whole session for one transfer: connect, log in, "TYPE I", change to
// `dirname` when one is given, open the data connection and send the
// command (`cmd` with `filename` for its %s). OK with both sockets (the
// caller reads the data, closes it, reads the transfer reply with
// ftpReplyGet and sends "QUIT"), or ERROR.
int ftpXfer(const char* host, const char* user, const char* passwd, const char* acct, const char* cmd,
            const char* dirname, const char* filename, int* pCtrlSock, int* pDataSock);

}  // namespace vx
