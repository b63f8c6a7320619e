# cmake -DINPUTS=<name=source;...> -DDIST=<dir> -DZIP=<file> -DVERSION=... -DARCH=...
#       -DNODE_VERSION=... -DLUA_VERSION=... -DMINGW_DEV=<deb> -DGCC_RUNTIME=<deb>
#       -DREADME=<README.txt.in>
#       -P release_files.cmake
# Fills DIST with exactly the release's files (names with '/'), README.txt and SHA256SUMS of
# every other file, then zips it with the files at the top and fixed times, so the same inputs
# give the same ZIP.
cmake_minimum_required(VERSION 3.25)
set(names README.txt)
foreach(entry IN LISTS INPUTS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name ${CMAKE_MATCH_1})
  set(source ${CMAKE_MATCH_2})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "release: ${source} (for ${name}) is missing")
  endif()
  get_filename_component(folder ${DIST}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(name MATCHES "^notices/(mingw-w64|gcc)-runtime")
    # Debian's copyright file of the package whose code every program here links statically.
    if(CMAKE_MATCH_1 STREQUAL "mingw-w64")
      set(what "the mingw-w64 runtime, linked statically: its start-up code and helpers of\n"
               "libmingw32 and libmingwex (formatted output and number conversion among them)")
      set(package ${MINGW_DEV})
    else()
      set(what "GCC's runtime libraries libgcc and libstdc++, linked statically; they are\n"
               "under the GPL version 3 with the GCC Runtime Library Exception 3.1 (below),\n"
               "which lets the programs built with them be conveyed under their own terms")
      set(package ${GCC_RUNTIME})
    endif()
    string(CONCAT what "The programs of this release carry parts of " ${what} ".\n"
                  "What follows is the copyright file of Debian's package " ${package} ",\n"
                  "which built them.\n\n")
    file(READ ${source} text)
    file(WRITE ${DIST}/${name} "${what}${text}")
  else()
    file(COPY_FILE ${source} ${DIST}/${name} ONLY_IF_DIFFERENT)
  endif()
  list(APPEND names ${name})
endforeach()
configure_file(${README} ${DIST}/README.txt @ONLY NEWLINE_STYLE CRLF)

# Whatever an earlier assembly left that is no longer part of the release goes.
file(GLOB_RECURSE present RELATIVE ${DIST} ${DIST}/*)
list(REMOVE_ITEM present ${names} SHA256SUMS)
foreach(stale IN LISTS present)
  file(REMOVE ${DIST}/${stale})
endforeach()
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${DIST}/*)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${folder})
    file(GLOB inside ${folder}/*)
    if(NOT inside)
      file(REMOVE_RECURSE ${folder})
    endif()
  endif()
endforeach()

list(SORT names)
set(sums "")
foreach(name IN LISTS names)
  file(SHA256 ${DIST}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${DIST}/SHA256SUMS "${sums}")
list(APPEND names SHA256SUMS)

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=2025-01-01 -- ${names}
                WORKING_DIRECTORY ${DIST} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "release: zipping ${ZIP} failed")
endif()
