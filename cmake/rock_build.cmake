# cmake -DLUAROCKS=... -DCONFIG=<cross configuration> -DROCKSPEC=<the checkout's rockspec>
#       -DDIST=<the unpacked release> -DROCK=<folder> -DPACKED=<binary rock> -DVERSION=...
#       -DROCK_ARCH=... -DNOTICES_README=<template> -DPYTHON=... -DARCHIVE=<release_archive.py>
#       -P rock_build.cmake
# The binary rock of the release's own tovrel.dll: in ROCK/stage the DLL, a notices/ folder
# (LICENSE and the notices of the compiler's runtime, as the release ships them, and a README
# that says so) and a rockspec that builds nothing and installs those; LuaRocks installs it into
# ROCK/tree and packs the installed rock, which release_archive.py writes as PACKED.
cmake_minimum_required(VERSION 3.25)
get_filename_component(rockspec ${ROCKSPEC} NAME)
set(stage ${ROCK}/stage)
file(REMOVE_RECURSE ${stage} ${ROCK}/tree ${ROCK}/pack)
file(MAKE_DIRECTORY ${stage}/notices ${ROCK}/pack)
file(COPY_FILE ${DIST}/tovrel.dll ${stage}/tovrel.dll)
file(COPY_FILE ${DIST}/LICENSE ${stage}/notices/LICENSE)
foreach(notice mingw-w64-runtime.txt gcc-runtime.txt)
  file(COPY_FILE ${DIST}/notices/${notice} ${stage}/notices/${notice})
endforeach()
configure_file(${NOTICES_README} ${stage}/notices/README.txt @ONLY NEWLINE_STYLE CRLF)

# The checkout's rockspec, its build replaced by the installation of the staged files.
file(READ ${ROCKSPEC} description)
string(FIND "${description}" "\nbuild = {" at)
if(at LESS 0)
  message(FATAL_ERROR "${ROCKSPEC} has no build table")
endif()
string(SUBSTRING "${description}" 0 ${at} description)
string(APPEND description "
-- This binary rock holds the release's own tovrel.dll, built by the project's CMake build, and
-- the notices that travel with it; the source rock builds the DLL with LuaRocks instead.
build = {
  type = \"none\",
  install = {lib = {tovrel = \"tovrel.dll\"}},
  copy_directories = {\"notices\"},
}
")
file(WRITE ${stage}/${rockspec} "${description}")

set(luarocks ${CMAKE_COMMAND} -E env LUAROCKS_CONFIG=${CONFIG} HOME=${ROCK}
             ${LUAROCKS} --lua-version=5.1 --tree ${ROCK}/tree)
execute_process(COMMAND ${luarocks} make ${rockspec} WORKING_DIRECTORY ${stage}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "luarocks make failed")
endif()
execute_process(COMMAND ${luarocks} pack tovrel ${VERSION}-1 WORKING_DIRECTORY ${ROCK}/pack
                RESULT_VARIABLE rc)
get_filename_component(name ${PACKED} NAME)
if(NOT rc EQUAL 0 OR NOT EXISTS ${ROCK}/pack/${name})
  message(FATAL_ERROR "luarocks pack made no ${name}")
endif()
execute_process(COMMAND ${PYTHON} -B ${ARCHIVE} repack ${PACKED} ${ROCK}/pack/${name}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "rewriting ${name} failed")
endif()
