# cmake -DLUAROCKS=... -DCONFIG=<cross configuration> -DSOURCE=<checkout> -DROCK=<folder>
#       -DPACKED=<binary rock> -P rock_build.cmake
# Builds tovrel.dll from the rockspec with LuaRocks into ROCK/tree, from a copy of the rockspec
# and module/ in ROCK/src (LuaRocks compiles beside the rockspec, so the checkout stays as it
# was), then packs the installed rock as the binary rock PACKED.
cmake_minimum_required(VERSION 3.25)
set(rockspec tovrel-1.0.0-1.rockspec)
file(REMOVE_RECURSE ${ROCK}/src ${ROCK}/tree ${ROCK}/pack)
file(MAKE_DIRECTORY ${ROCK}/src ${ROCK}/pack)
file(COPY ${SOURCE}/${rockspec} ${SOURCE}/module DESTINATION ${ROCK}/src)

set(luarocks ${CMAKE_COMMAND} -E env LUAROCKS_CONFIG=${CONFIG} HOME=${ROCK}
             ${LUAROCKS} --lua-version=5.1 --tree ${ROCK}/tree)
execute_process(COMMAND ${luarocks} make ${rockspec} WORKING_DIRECTORY ${ROCK}/src
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "luarocks make failed")
endif()
execute_process(COMMAND ${luarocks} pack tovrel 1.0.0-1 WORKING_DIRECTORY ${ROCK}/pack
                RESULT_VARIABLE rc)
get_filename_component(name ${PACKED} NAME)
if(NOT rc EQUAL 0 OR NOT EXISTS ${ROCK}/pack/${name})
  message(FATAL_ERROR "luarocks pack made no ${name}")
endif()
file(RENAME ${ROCK}/pack/${name} ${PACKED})
