# Checks that the shell's folders keep their layers: a file of one folder includes headers
# of its own folder, of a folder below it, of the virtual PC (platform) and of the standard
# library, nothing else. The order is strict, so any circle between folders needs an include
# upwards somewhere and fails here.
#
# Used by cmake/shell_layers.cmake at configure time and by the check_shell_layers target
# on every build, as
#   cmake -DQZ_SOURCE_DIR=<repo> -DQZ_SHELL_LAYERS=core,ui,... -P check_shell_layers.cmake

cmake_policy(VERSION 3.25)

function(qz_check_shell_layers source_dir layers)
  set(problems "")
  list(LENGTH layers layer_count)
  math(EXPR last "${layer_count} - 1")
  foreach(index RANGE ${last})
    list(GET layers ${index} folder)
    set(allowed ${folder} platform)
    if(index GREATER 0)
      math(EXPR below "${index} - 1")
      foreach(lower RANGE ${below})
        list(GET layers ${lower} lower_folder)
        list(APPEND allowed ${lower_folder})
      endforeach()
    endif()
    file(GLOB_RECURSE sources RELATIVE ${source_dir}/src
      ${source_dir}/src/${folder}/*.cpp ${source_dir}/src/${folder}/*.hpp)
    foreach(source ${sources})
      file(STRINGS ${source_dir}/src/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
        if(NOT header MATCHES "/")
          continue()  # a header beside the file
        endif()
        string(REGEX REPLACE "/.*$" "" target_folder "${header}")
        if(NOT target_folder IN_LIST allowed)
          set(below ${allowed})
          list(REMOVE_ITEM below ${folder} platform)
          string(REPLACE ";" " " below_text "${below}")
          if(below_text STREQUAL "")
            set(below_text "none")
          endif()
          string(APPEND problems
            "\n  src/${source} includes ${header}: ${folder} may use platform and the folders "
            "below it (${below_text})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    string(REPLACE ";" " " order "${layers}")
    message(FATAL_ERROR "The shell's layers are broken (from the bottom up: ${order}):${problems}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND NOT CMAKE_PARENT_LIST_FILE)
  string(REPLACE "," ";" layers "${QZ_SHELL_LAYERS}")
  qz_check_shell_layers("${QZ_SOURCE_DIR}" "${layers}")
endif()
