# Version blocks of the shipped programs and libraries other than run.exe (whose resources are
# its own, launcher/run.rc), all from one place: tovrel's version is project()'s, its copyright
# the line of LICENSE; the Lua runtime's and interpreter's version is the pinned Lua version,
# their copyright LUA_COPYRIGHT of that Lua's lua.h (LUA51_COPYRIGHT, read by cmake/lua51.cmake).
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE TOVREL_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
string(REPLACE "(c)" "(C)" TOVREL_COPYRIGHT "${TOVREL_COPYRIGHT}")

# tovrel_version_rc(RC FILE <name> DESCRIPTION <text> [LUA]): writes RC, the version block of
# the file <name> (a .dll or an .exe); LUA marks Lua's own runtime and interpreter.
function(tovrel_version_rc rc)
  cmake_parse_arguments(arg "LUA" "FILE;DESCRIPTION" "" ${ARGN})
  if(arg_LUA)
    set(VERSION_STRING ${TOVREL_PIN_LUA5_1_VERSION})
    set(VERSION_PRODUCT "Lua")
    set(VERSION_COMPANY "Lua.org, PUC-Rio")
    set(VERSION_COPYRIGHT "${LUA51_COPYRIGHT}")
    set(VERSION_COMMENTS "Built for tovrel ${PROJECT_VERSION}")
  else()
    set(VERSION_STRING ${PROJECT_VERSION})
    set(VERSION_PRODUCT "tovrel")
    set(VERSION_COMPANY "Tovrel Team")
    set(VERSION_COPYRIGHT "${TOVREL_COPYRIGHT}")
    set(VERSION_COMMENTS "")
  endif()
  # Four numbers: the version's three and a zero.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" _ "${VERSION_STRING}")
  if(NOT CMAKE_MATCH_COUNT EQUAL 3)
    message(FATAL_ERROR "version ${VERSION_STRING} of ${arg_FILE} is not MAJOR.MINOR.PATCH")
  endif()
  set(VERSION_COMMAS "${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}, ${CMAKE_MATCH_3}, 0")
  set(VERSION_FILE ${arg_FILE})
  get_filename_component(VERSION_INTERNAL ${arg_FILE} NAME_WLE)
  set(VERSION_DESCRIPTION "${arg_DESCRIPTION}")
  if(arg_FILE MATCHES "\\.dll$")
    set(VERSION_FILETYPE 0x2) # VFT_DLL
  else()
    set(VERSION_FILETYPE 0x1) # VFT_APP
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
endfunction()

# tovrel_version_resource(TARGET FILE <name> DESCRIPTION <text>): the version block linked into
# the target, on the Windows builds.
function(tovrel_version_resource target)
  if(NOT TOVREL_WINDOWS)
    return()
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  tovrel_version_rc(${rc} ${ARGN})
  target_sources(${target} PRIVATE ${rc})
endfunction()
