# The access concentrator of the PPPoE tests checks CHAP responses with
# nettle's MD5. The PPPoE benchmark starts the same concentrator through the
# tests' fixture; it is built here too when the tests are not.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE_PEER REQUIRED IMPORTED_TARGET nettle)
if(TARGET bench_pppoe)
  if(NOT TARGET peer_pppoe_ac)
    add_executable(peer_pppoe_ac ${CMAKE_SOURCE_DIR}/tests/peers/pppoe_ac.cpp)
    set_target_properties(peer_pppoe_ac PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/peers)
  endif()
  target_sources(bench_pppoe PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/net_world.cpp
                                     ${CMAKE_SOURCE_DIR}/tests/support/pppoe_peer.cpp)
  target_include_directories(bench_pppoe PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(bench_pppoe PRIVATE PHONE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_pppoe peer_pppoe_ac)
endif()
if(TARGET peer_pppoe_ac)
  target_link_libraries(peer_pppoe_ac PRIVATE PkgConfig::NETTLE_PEER)
endif()
