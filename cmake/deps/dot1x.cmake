# The 802.1X supplicant's digests and cipher come from nettle.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
target_link_libraries(fw_net PUBLIC PkgConfig::NETTLE)
