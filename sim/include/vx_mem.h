// The operating system's memory summary (memShow), as the target shell
// prints it. On the simulated target it reports the host process's heap.
#pragma once

// Prints the summary of the system memory partition; 0.
int memShow(int type);
