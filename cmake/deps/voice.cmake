# Voice: the simulated DSP codes G.711 and G.722 and makes and hears its
# tones with Debian's spandsp, and codes G.729 with bcg729; the RTP peer of
# the tests speaks SRTP through libsrtp2.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPANDSP REQUIRED IMPORTED_TARGET spandsp)
pkg_check_modules(BCG729 REQUIRED IMPORTED_TARGET libbcg729)
pkg_check_modules(SRTP2_PEER REQUIRED IMPORTED_TARGET libsrtp2)
target_link_libraries(sim PUBLIC PkgConfig::SPANDSP PkgConfig::BCG729)
if(TARGET peer_rtp_peer)
  target_link_libraries(peer_rtp_peer PRIVATE PkgConfig::SPANDSP PkgConfig::SRTP2_PEER)
endif()
