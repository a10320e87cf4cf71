# The window front end (QZ.EXE --window): SDL2 for the window, the keys, the mouse and the
# speaker's sound, the screen renderer for the picture.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
file(GLOB QZ_WINDOW_SOURCES CONFIGURE_DEPENDS src/window/*.cpp)
add_library(qz_window STATIC ${QZ_WINDOW_SOURCES})
# SDL2 is loaded when the window opens (src/window/sdl_library.cpp): only its headers here.
target_include_directories(qz_window SYSTEM PUBLIC ${SDL2_INCLUDE_DIRS})
target_compile_options(qz_window PUBLIC ${SDL2_CFLAGS_OTHER})
target_link_libraries(qz_window PUBLIC qz_host qz_input qz_render ${CMAKE_DL_LIBS})
if(TARGET qz_exe)
  target_link_libraries(qz_exe PRIVATE qz_window)
endif()
