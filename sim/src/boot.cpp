// Power-on of the simulated target.
#include "sim/boot.h"
#include "sim/sim.h"

namespace sim {
void power_on() {
  kernel_start_services();
  usrAppInit();
}
}  // namespace sim
