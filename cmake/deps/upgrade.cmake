# Firmware upgrade: image signatures are checked with libsodium (Ed25519).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
if(TARGET fw_storage)
  target_link_libraries(fw_storage PUBLIC PkgConfig::SODIUM)
else()
  target_link_libraries(fw_pform PUBLIC PkgConfig::SODIUM)
endif()
