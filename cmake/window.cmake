# The window front end (QZ.EXE --window): SDL2 for the window, the keys, the mouse and the
# speaker's sound, the screen renderer for the picture.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
file(GLOB QZ_WINDOW_SOURCES CONFIGURE_DEPENDS src/window/*.cpp)
add_library(qz_window STATIC ${QZ_WINDOW_SOURCES})
target_link_libraries(qz_window PUBLIC qz_host qz_input qz_render PkgConfig::SDL2)
if(TARGET qz_exe)
  target_link_libraries(qz_exe PRIVATE qz_window)
endif()
