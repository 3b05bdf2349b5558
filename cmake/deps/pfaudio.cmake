# The platform's SRTP sessions (libsrtp2) and the cipher of the PBX's key
# blocks (nettle's ARCFOUR).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SRTP2 REQUIRED IMPORTED_TARGET libsrtp2)
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
target_link_libraries(fw_platform PUBLIC PkgConfig::SRTP2 PkgConfig::NETTLE)
