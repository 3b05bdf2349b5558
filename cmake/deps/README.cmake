# Files here are included by the top CMakeLists.txt once every firmware
# library exists; each names the external libraries one subsystem calls,
# found with pkg-config and linked to that subsystem's library.
