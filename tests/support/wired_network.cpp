// The wired tests' network: namespaces, veth pairs and the board's Ethernet
// wired to them, and all of it taken down again.
#include "support/wired_network.h"

#include "sim/eth.h"
#include "support/net_namespace.h"

namespace {

// An empty text means success to the callers of make(), so a step that fails without a reason
// still has to return something: "what" fills in then.
std::string failed(const std::string& err, const char* what) { return err.empty() ? std::string(what) : err; }

}  // namespace

std::string WiredNetwork::unusable() {
  if (!test_in_own_network_namespace()) return "network namespaces: the program has none of its own";
  std::string why;
  if (!net_world::usable(&why)) return "network namespaces: " + why;
  return "";
}

// Stops at the first failure and leaves what was made so far in the members. The namespaces come
// first because each veth pair joins two of them.
std::string WiredNetwork::make() {
  std::string err;
  board = net_world::make_ns("board", &err);
  if (board.holder < 0) return failed(err, "the namespace \"board\" could not be made");
  lan = net_world::make_ns("lan", &err);
  if (lan.holder < 0) return failed(err, "the namespace \"lan\" could not be made");
  pc = net_world::make_ns("pc", &err);
  if (pc.holder < 0) return failed(err, "the namespace \"pc\" could not be made");
  if (!net_world::veth(board, "blan", lan, "lan0", &err)) return failed(err, "the veth pair blan/lan0 could not be made");
  if (!net_world::veth(board, "bpc", pc, "pc0", &err)) return failed(err, "the veth pair bpc/pc0 could not be made");
  std::string out;
  // Runs inside "lan" because lan0 exists only there.
  if (net_world::run_in(lan, {"ip", "addr", "add", "10.0.0.1/24", "dev", "lan0"}, &out) != 0)
    return "ip addr add 10.0.0.1/24 dev lan0 failed: " + out;
  return "";
}

std::string WiredNetwork::wire(int network_type) {
  sim::EthWiring w;
  w.network_type = network_type;
  w.board_netns = board.path();
  w.lan_if = "blan";
  w.pc_if = "bpc";
  std::string err = sim::eth_wire(w);
  // Set only on success, so remove() does not unwire an Ethernet that was never wired.
  if (err.empty()) wired = true;
  return err;
}

void WiredNetwork::remove() {
  // The wiring uses blan and bpc in the board's namespace, so it is undone before that namespace
  // goes.
  if (wired) sim::eth_unwire();
  wired = false;
  net_world::remove_ns(pc);
  net_world::remove_ns(lan);
  net_world::remove_ns(board);
}
