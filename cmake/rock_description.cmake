# The rockspec repeats two facts of the build, which LuaRocks needs written out: the version (in
# its file name, its version and its source archive's name) and the module's sources. Each
# configure checks that they agree with the project's version and the module's source list.
# tovrel_check_rock_description(SOURCES files...): the sources relative to module/.
function(tovrel_check_rock_description)
  cmake_parse_arguments(arg "" "" "SOURCES" ${ARGN})
  set(rockspec ${CMAKE_SOURCE_DIR}/tovrel-${PROJECT_VERSION}-1.rockspec)
  if(NOT EXISTS ${rockspec})
    message(FATAL_ERROR "no rockspec for version ${PROJECT_VERSION}: ${rockspec} is missing")
  endif()
  file(READ ${rockspec} description)
  foreach(line IN ITEMS "version = \"${PROJECT_VERSION}-1\""
                        "url = \"file://tovrel-${PROJECT_VERSION}.tar.gz\"")
    string(FIND "${description}" "${line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${rockspec} lacks ${line}")
    endif()
  endforeach()
  # The quoted names between "sources = {" and the closing brace.
  if(NOT description MATCHES "sources = {([^}]*)}")
    message(FATAL_ERROR "${rockspec} lists no sources")
  endif()
  string(REGEX MATCHALL "\"[^\"]+\"" listed "${CMAKE_MATCH_1}")
  string(REPLACE "\"" "" listed "${listed}")
  list(TRANSFORM arg_SOURCES PREPEND "module/" OUTPUT_VARIABLE built)
  list(SORT listed)
  list(SORT built)
  if(NOT listed STREQUAL built)
    message(FATAL_ERROR "${rockspec} lists the sources ${listed}; the build compiles ${built}")
  endif()
endfunction()
