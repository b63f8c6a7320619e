# cmake -DLUAROCKS=... -DCONFIG=... -DSOURCE=<checkout> -DROCK=<folder> -DOBJDUMP=...
#       -P rock_build.cmake
# Builds tovrel.dll from the rockspec with LuaRocks into ROCK/tree, from a copy of the sources in
# ROCK/src (LuaRocks builds in the rockspec's folder), and checks its one export.
cmake_minimum_required(VERSION 3.25)
set(rockspec tovrel-1.0.0-1.rockspec)
file(REMOVE_RECURSE ${ROCK}/src ${ROCK}/tree)
file(MAKE_DIRECTORY ${ROCK}/src)
file(COPY ${SOURCE}/${rockspec} ${SOURCE}/module DESTINATION ${ROCK}/src)

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LUAROCKS_CONFIG=${CONFIG} HOME=${ROCK}
          ${LUAROCKS} --lua-version=5.1 --tree ${ROCK}/tree make ${rockspec}
  WORKING_DIRECTORY ${ROCK}/src
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "luarocks make failed")
endif()

set(library ${ROCK}/tree/lib/lua/5.1/tovrel.dll)
if(NOT EXISTS ${library})
  message(FATAL_ERROR "${library} was not built")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DLIBRARY=${library}
                        -P ${CMAKE_CURRENT_LIST_DIR}/../module_exports.cmake
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the rock's tovrel.dll fails the export check")
endif()
