# The simulated target's PPP framework computes CHAP-MD5 with nettle's MD5.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::NETTLE)
  pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
endif()
target_link_libraries(sim PUBLIC PkgConfig::NETTLE)
