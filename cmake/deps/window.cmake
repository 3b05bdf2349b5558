# The window's tests start the window program (sim/window): build it first.
if(TARGET test_sim_window AND TARGET phone_window)
  add_dependencies(test_sim_window phone_window)
endif()
if(TARGET bench_window AND TARGET phone_window)
  add_dependencies(bench_window phone_window)
endif()
