# tovrel_rock(ARCH <LuaRocks arch>): the rockspec built by Debian's LuaRocks with our cross
# configuration, out of the source tree, in ${CMAKE_BINARY_DIR}/rock (src, tree, the
# configuration luarocks-mingw32.lua), and packed as the binary rock
# ${CMAKE_BINARY_DIR}/tovrel-<version>-1.<ARCH>.rock beside the release's ZIP: the target rock.
# It is made again whenever the module is (the rockspec compiles the same sources).
function(tovrel_rock)
  cmake_parse_arguments(arg "" "ARCH" "" ${ARGN})
  find_program(LUAROCKS luarocks REQUIRED)
  set(rock_dir ${CMAKE_BINARY_DIR}/rock)
  set(ROCK_ARCH ${arg_ARCH})
  set(config ${rock_dir}/luarocks-mingw32.lua)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/luarocks-mingw32.lua.in ${config} @ONLY)
  set(packed ${CMAKE_BINARY_DIR}/tovrel-${PROJECT_VERSION}-1.${arg_ARCH}.rock)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -DLUAROCKS=${LUAROCKS} -DCONFIG=${config} -DSOURCE=${CMAKE_SOURCE_DIR}
            -DROCK=${rock_dir} -DPACKED=${packed} -P ${CMAKE_SOURCE_DIR}/cmake/rock_build.cmake
    DEPENDS lua51_build tovrel ${CMAKE_SOURCE_DIR}/tovrel-1.0.0-1.rockspec
            ${CMAKE_SOURCE_DIR}/cmake/rock_build.cmake ${config}
    COMMENT "Building the rock with LuaRocks into ${rock_dir} and packing ${packed}"
    VERBATIM)
  add_custom_target(rock ALL DEPENDS ${packed})
  set(TOVREL_ROCK_DIR ${rock_dir} PARENT_SCOPE)
  set(TOVREL_ROCK_CONFIG ${config} PARENT_SCOPE)
  set(TOVREL_BINARY_ROCK ${packed} PARENT_SCOPE)
endfunction()
