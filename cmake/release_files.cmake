# cmake -DINPUTS=<name=source;...> -DDIST=<dir> -DZIP=<file> -DVERSION=... -DARCH=...
#       -DNODE_VERSION=... -DLUA_VERSION=... -DMINGW_DEV=<deb> -DGCC_RUNTIME=<deb>
#       -DFOR_HOSTS=... -DFOR_WINDOWS=... -DNODE_ARCH=... -DMODULE_ARCH=...
#       -DPYTHON=<python3> -DARCHIVE=<release_archive.py> -P release_files.cmake
# Fills DIST with exactly the release's files (names with '/') and SHA256SUMS of every other
# file, then zips it (cmake/release_archive.py: name order, one fixed time, fixed attributes), so
# the same inputs give the same ZIP. Every file but the programs and libraries is text and ships
# with Windows line ends (CR LF), SHA256SUMS too; the sums are those of the files as shipped.
cmake_minimum_required(VERSION 3.25)

# text_file(PATH TEXT): PATH holds TEXT with CR LF line ends.
function(text_file path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${path} "${text}")
endfunction()

set(names "")
foreach(entry IN LISTS INPUTS)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${entry}")
  set(name ${CMAKE_MATCH_1})
  set(source ${CMAKE_MATCH_2})
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "release: ${source} (for ${name}) is missing")
  endif()
  get_filename_component(folder ${DIST}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(name MATCHES "\\.(exe|dll)$")
    file(COPY_FILE ${source} ${DIST}/${name} ONLY_IF_DIFFERENT)
  elseif(source MATCHES "\\.in$")
    configure_file(${source} ${DIST}/${name} @ONLY NEWLINE_STYLE CRLF)
  elseif(name MATCHES "^notices/(mingw-w64|gcc)-runtime")
    # Debian's copyright file of the package whose code the programs here link statically.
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
    text_file(${DIST}/${name} "${what}${text}")
  else()
    file(READ ${source} text)
    text_file(${DIST}/${name} "${text}")
  endif()
  list(APPEND names ${name})
endforeach()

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
text_file(${DIST}/SHA256SUMS "${sums}")
list(APPEND names SHA256SUMS)

execute_process(COMMAND ${PYTHON} -B ${ARCHIVE} zip ${ZIP} ${DIST} ${names} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "release: zipping ${ZIP} failed")
endif()
