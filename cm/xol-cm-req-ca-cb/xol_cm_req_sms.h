// The applications' text-message and short-message requests (ids 4 to 11),
// handed to the handlers of cm/xol-cm-recv-msg-cb/xol_cm_sms.h.
#pragma once

// Puts their handlers into the request table.
void q_cm_req_sms_install();
