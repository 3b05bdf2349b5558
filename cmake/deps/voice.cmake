# Voice: the simulated DSP codes G.711 and makes and hears its tones with
# Debian's spandsp; the RTP peer of the tests speaks SRTP through libsrtp2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
pkg_check_modules(SRTP2_PEER REQUIRED IMPORTED_TARGET libsrtp2)
target_link_libraries(sim PUBLIC PkgConfig::SPANDSP)
if(TARGET peer_rtp_peer)
  target_link_libraries(peer_rtp_peer PRIVATE PkgConfig::SPANDSP PkgConfig::SRTP2_PEER)
endif()
