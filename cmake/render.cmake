# Pictures of the text screen: the adapter's font, converted at build time from the system's
# PC screen font (Debian console-data), the renderer and the PNG files.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)

set(QZ_SCREEN_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "8 x 16 PC screen font with a Unicode table covering code page 437")
add_executable(qz_font_gen tools/qz_font_gen/main.cpp src/platform/cp437.cpp)
target_include_directories(qz_font_gen PRIVATE src)
target_link_libraries(qz_font_gen PRIVATE ZLIB::ZLIB)

set(QZ_ROM_FONT_SOURCE ${CMAKE_BINARY_DIR}/generated/rom_font.cpp)
add_custom_command(OUTPUT ${QZ_ROM_FONT_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND qz_font_gen ${QZ_SCREEN_FONT} ${QZ_ROM_FONT_SOURCE}
  DEPENDS qz_font_gen ${QZ_SCREEN_FONT}
  COMMENT "Converting the screen font for code page 437"
  VERBATIM)

file(GLOB QZ_RENDER_SOURCES CONFIGURE_DEPENDS src/render/*.cpp)
add_library(qz_render STATIC ${QZ_RENDER_SOURCES} ${QZ_ROM_FONT_SOURCE})
target_link_libraries(qz_render PUBLIC qz_platform PRIVATE PNG::PNG)
