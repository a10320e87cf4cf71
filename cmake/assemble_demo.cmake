# Copies the demo template and the built programs into the demo machine's folders.
# Existing files of the demo drives are kept, so what a user did on the demo machine stays.
file(MAKE_DIRECTORY ${DST})
if(NOT EXISTS ${DST}/machine.toml)
  file(COPY ${SRC}/ DESTINATION ${DST})
endif()
file(MAKE_DIRECTORY ${DST}/C/QZ)
file(COPY ${SHELL} DESTINATION ${DST}/C/QZ)
foreach(tool ${TOOLS})
  file(COPY ${tool} DESTINATION ${DST}/C/QZ)
endforeach()
