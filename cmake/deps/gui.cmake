# The GUI toolkit calls Debian's FLTK 1.3 (which has no pkg-config file: the
# library and header are found directly), Xlib beneath it and libjpeg.
find_package(PkgConfig REQUIRED)
find_library(FLTK_LIBRARY fltk REQUIRED)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
find_package(X11 REQUIRED)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
target_include_directories(fw_gui PUBLIC ${FLTK_INCLUDE_DIR})
target_link_libraries(fw_gui PUBLIC ${FLTK_LIBRARY} X11::X11 PkgConfig::JPEG)
