if(TARGET qz_exe)
# Assembles the demo machine at build/demo: machine.toml, drive folders C and A, the shell
# and the tools in C:\QZ.
set(QZ_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
set(QZ_DEMO_TOOL_FILES)
foreach(tool ${QZ_TOOLS})
  list(APPEND QZ_DEMO_TOOL_FILES $<TARGET_FILE:${tool}>)
endforeach()
add_custom_target(demo ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/demo -DDST=${QZ_DEMO_DIR}
          -DSHELL=$<TARGET_FILE:qz_exe> "-DTOOLS=${QZ_DEMO_TOOL_FILES}"
          -P ${CMAKE_SOURCE_DIR}/cmake/assemble_demo.cmake
  DEPENDS qz_exe ${QZ_TOOLS}
  COMMENT "Assembling the demo machine in ${QZ_DEMO_DIR}"
  VERBATIM)
endif()
