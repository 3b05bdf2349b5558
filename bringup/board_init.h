// The board start-up inside the board support package: the second-stage
// hardware set-up, the system initialisation with its network type, the
// configuration record and the interfaces, and the application entry.
#pragma once

void sysHwInit2();
// What appCreate returns.
int usrSystemInit();
// 1 when the application started.
int appCreate();
