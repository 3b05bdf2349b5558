# The address translation of the simulated target runs on Debian's
# libnftables inside the telephone's namespace.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NFTABLES REQUIRED IMPORTED_TARGET libnftables)
target_link_libraries(sim PUBLIC PkgConfig::NFTABLES)
target_compile_definitions(sim PRIVATE SIM_HAVE_NFTABLES=1)
