# Copies the demo template and the built programs into the demo machine's folders.
# Template files are copied only where the demo machine does not have them yet, so what a
# user did on the demo machine stays; the programs are always replaced by the new build.
file(GLOB_RECURSE template_files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${template_files})
  if(NOT EXISTS ${DST}/${f})
    get_filename_component(dir ${DST}/${f} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY ${SRC}/${f} DESTINATION ${dir})
  endif()
endforeach()
# The floppy drive A holds an empty diskette.
file(MAKE_DIRECTORY ${DST}/A)
file(MAKE_DIRECTORY ${DST}/C/QZ)
file(COPY ${SHELL} DESTINATION ${DST}/C/QZ)
foreach(tool ${TOOLS})
  file(COPY ${tool} DESTINATION ${DST}/C/QZ)
endforeach()
