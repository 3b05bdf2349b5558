// The call manager's interface to the graphical applications: the named
// interfaces "APPCM" and "KBDCM" that tell the applications the request,
// indication and key pipes, and the reader of the request pipe, which takes
// one request at a time and hands it to the handler of its id.
#pragma once
#include <cstdint>

#include "cm/xol-cm-base/xol_cm.h"
#include "cm/xol-cm-base/xol_cm_if_msg.h"

// A request handler: the handle, the whole request (id in bytes 0-3) and its
// length, at least the id's length in the catalogue; it reads the request
// through its decoder. 1 when handled, an error code of 10 or more otherwise.
typedef int (*QCmReqHandler)(QCm* cm, const uint8_t* msg, int length);
// The handlers by request id; an empty entry drops the request.
extern QCmReqHandler _cm_req_func[Q_KV_CM_REQ_COUNT];

int q_cm_if_init(QCm* cm);
// The read callback of the request pipe in the CM task's select loop.
int _q_cm_req_recv_command(int fd, int event, int flag, void* cm);
