// The simulated target's route table as the tests see it.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace sim {
// The routes in the order they were added: (destination, gateway).
std::vector<std::pair<std::string, std::string>> routes();
void routes_clear();
}  // namespace sim
