# Firmware upgrade: image signatures are checked with libsodium (Ed25519).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(fw_storage PUBLIC PkgConfig::SODIUM)
