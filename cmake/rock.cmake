# tovrel_rock(ARCH <LuaRocks arch>): the commands that make the two rocks beside the release's ZIP
# and one SHA256SUMS of the three (cmake/dist.cmake gives them their target):
#   ${CMAKE_BINARY_DIR}/tovrel-<version>-1.<ARCH>.rock  the binary rock: the release's own
#       tovrel.dll byte for byte as lib/tovrel.dll, and a notices/ folder (LICENSE and the
#       compiler runtime's notices, which install under the rock's versioned folder), made by
#       Debian's LuaRocks with our cross configuration in ${CMAKE_BINARY_DIR}/rock
#       (cmake/rock_build.cmake)
#   ${CMAKE_BINARY_DIR}/tovrel-<version>-1.src.rock     the source rock: the checkout's rockspec
#       and the archive of the checkout's files it names (cmake/rock_source.cmake), which
#       LuaRocks builds with its own compiler flags
#   ${CMAKE_BINARY_DIR}/SHA256SUMS                      the sums of the ZIP and the two rocks
# Both rocks are written by cmake/release_archive.py, so their bytes follow from their contents.
# Call after tovrel_release.
function(tovrel_rock)
  cmake_parse_arguments(arg "" "ARCH" "" ${ARGN})
  find_program(LUAROCKS luarocks REQUIRED)
  find_program(GIT git)
  set(rock_dir ${CMAKE_BINARY_DIR}/rock)
  set(ROCK_ARCH ${arg_ARCH})
  set(config ${rock_dir}/luarocks-mingw32.lua)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/luarocks-mingw32.lua.in ${config} @ONLY)
  set(rockspec ${CMAKE_SOURCE_DIR}/tovrel-${PROJECT_VERSION}-1.rockspec)
  set(archive ${CMAKE_SOURCE_DIR}/cmake/release_archive.py)
  set(packed ${CMAKE_BINARY_DIR}/tovrel-${PROJECT_VERSION}-1.${arg_ARCH}.rock)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -DLUAROCKS=${LUAROCKS} -DCONFIG=${config} -DROCKSPEC=${rockspec}
            -DDIST=${TOVREL_RELEASE_DIR} -DROCK=${rock_dir} -DPACKED=${packed}
            -DVERSION=${PROJECT_VERSION} -DROCK_ARCH=${arg_ARCH}
            -DNOTICES_README=${CMAKE_SOURCE_DIR}/release/rock-notices-README.txt.in
            -DPYTHON=${TOVREL_PYTHON} -DARCHIVE=${archive}
            -P ${CMAKE_SOURCE_DIR}/cmake/rock_build.cmake
    DEPENDS ${TOVREL_RELEASE_ZIP} ${rockspec} ${CMAKE_SOURCE_DIR}/cmake/rock_build.cmake
            ${CMAKE_SOURCE_DIR}/release/rock-notices-README.txt.in ${archive} ${config}
    COMMENT "Packing the release's tovrel.dll and its notices as ${packed}"
    VERBATIM)
  # The source archive follows every file of the checkout: it is made on every build, and the
  # source rock replaced only when its bytes change.
  set(source_rock ${CMAKE_BINARY_DIR}/tovrel-${PROJECT_VERSION}-1.src.rock)
  add_custom_target(rock_source
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE=${CMAKE_SOURCE_DIR} -DROCKSPEC=${rockspec}
            -DROCK=${rock_dir} -DPACKED=${source_rock} -DVERSION=${PROJECT_VERSION}
            -DPYTHON=${TOVREL_PYTHON} -DARCHIVE=${archive}
            -P ${CMAKE_SOURCE_DIR}/cmake/rock_source.cmake
    BYPRODUCTS ${source_rock}
    COMMENT "Packing the checkout's files and rockspec as ${source_rock}"
    VERBATIM)
  get_filename_component(zip_name ${TOVREL_RELEASE_ZIP} NAME)
  get_filename_component(rock_name ${packed} NAME)
  get_filename_component(source_name ${source_rock} NAME)
  set(sums ${CMAKE_BINARY_DIR}/SHA256SUMS)
  add_custom_command(
    OUTPUT ${sums}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${zip_name};${rock_name};${source_name}"
            -DOUT=${sums} -P ${CMAKE_SOURCE_DIR}/cmake/release_sums.cmake
    DEPENDS ${TOVREL_RELEASE_ZIP} ${packed} ${source_rock} rock_source
            ${CMAKE_SOURCE_DIR}/cmake/release_sums.cmake
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Writing the sums of the ZIP and the rocks to ${sums}"
    VERBATIM)
  set(TOVREL_ROCK_DIR ${rock_dir} PARENT_SCOPE)
  set(TOVREL_ROCK_CONFIG ${config} PARENT_SCOPE)
  set(TOVREL_BINARY_ROCK ${packed} PARENT_SCOPE)
  set(TOVREL_SOURCE_ROCK ${source_rock} PARENT_SCOPE)
  set(TOVREL_SOURCE_ROCK_TARGET rock_source PARENT_SCOPE)
  set(TOVREL_RELEASE_SUMS ${sums} PARENT_SCOPE)
endfunction()
