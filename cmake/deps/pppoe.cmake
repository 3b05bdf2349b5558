# The access concentrator of the PPPoE tests checks CHAP responses with
# nettle's MD5. The PPPoE benchmark starts the same concentrator through the
# tests' fixture; it is built here too when the tests are not.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE_PEER REQUIRED IMPORTED_TARGET nettle)
if(TARGET bench_pppoe)
  bench_with_test_peer(bench_pppoe pppoe_ac net_world.cpp pppoe_peer.cpp)
endif()
if(TARGET peer_pppoe_ac)
  target_link_libraries(peer_pppoe_ac PRIVATE PkgConfig::NETTLE_PEER)
endif()
