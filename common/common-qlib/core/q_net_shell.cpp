// The socket-layer and network-address functions that nothing in the
// telephone calls, made reachable by name from the target shell for the
// engineer at the console (the target's symbol table holds them all).
#include "common/common-qlib/core/q_net.h"
#include "common/common-qlib/core/q_sock.h"
#include "sal/sal-sal/sal-vxworks/q_vxworks.h"
#include "target/shell.h"

// Only the first caller registers. A second one returns at once, perhaps while the first is still
// adding symbols, so returning does not prove that all the names are there yet.
void q_net_shell_init() {
  static bool done = false;
  q_vxworks_task_lock();
  // Reading and setting the flag under one lock lets just one task see it clear; the registration
  // itself then runs without the lock.
  bool first = !done;
  done = true;
  q_vxworks_task_unlock();
  if (!first) return;
  // Each text must match its function's name, as it is what gets typed at the shell.
  sim::shell_add_symbol("q_sock_init", &q_sock_init);
  sim::shell_add_symbol("q_sock_end", &q_sock_end);
  sim::shell_add_symbol("q_sock_destroy", &q_sock_destroy);
  sim::shell_add_symbol("q_sock_listen", &q_sock_listen);
  sim::shell_add_symbol("q_sock_accept", &q_sock_accept);
  sim::shell_add_symbol("q_sock_connect", &q_sock_connect);
  sim::shell_add_symbol("q_sock_shutdown", &q_sock_shutdown);
  sim::shell_add_symbol("q_sock_stream_recv", &q_sock_stream_recv);
  sim::shell_add_symbol("q_sock_stream_send", &q_sock_stream_send);
  sim::shell_add_symbol("q_sock_get_ip", &q_sock_get_ip);
  sim::shell_add_symbol("q_sock_get_port", &q_sock_get_port);
  sim::shell_add_symbol("q_sock_get_remote_ip", &q_sock_get_remote_ip);
  sim::shell_add_symbol("q_sock_get_remote_port", &q_sock_get_remote_port);
  sim::shell_add_symbol("q_sock_get_node_event", &q_sock_get_node_event);
  sim::shell_add_symbol("q_sock_set_tos", &q_sock_set_tos);
  sim::shell_add_symbol("q_net_inet_ntop", &q_net_inet_ntop);
  sim::shell_add_symbol("q_net_inet_makeaddr", &q_net_inet_makeaddr);
  sim::shell_add_symbol("q_net_get_addr_info", &q_net_get_addr_info);
  sim::shell_add_symbol("q_net_get_name_info", &q_net_get_name_info);
  // Takes only lists whose records, names and addresses came from q_malloc, since it frees all
  // three.
  sim::shell_add_symbol("q_net_free_addr_info", &q_net_free_addr_info);
  sim::shell_add_symbol("q_net_renew_add_handler", &q_net_renew_add_handler);
  sim::shell_add_symbol("q_net_renew_set_change_handler", &q_net_renew_set_change_handler);
  // Runs the renew handlers in the task that makes the call; state 0 also clears the stored
  // address and gateway.
  sim::shell_add_symbol("q_net_renew_call_handler", &q_net_renew_call_handler);
  sim::shell_add_symbol("q_net_renew_change_info", &q_net_renew_change_info);
  sim::shell_add_symbol("renew2bootparams", &renew2bootparams);
  sim::shell_add_symbol("q_net_ip_dup_com_callback", &q_net_ip_dup_com_callback);
}
