# The access concentrator of the PPPoE tests checks CHAP responses with
# nettle's MD5.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE_PEER REQUIRED IMPORTED_TARGET nettle)
if(TARGET peer_pppoe_ac)
  target_link_libraries(peer_pppoe_ac PRIVATE PkgConfig::NETTLE_PEER)
endif()
