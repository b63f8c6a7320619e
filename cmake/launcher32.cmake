# On the 64-bit build, the target run is the 32-bit run.exe: the launcher is a 32-bit program on
# every Windows, so the 64-bit release carries it too. A build of the launcher alone for 32-bit
# Windows (build/win64/launcher32) makes it from the same sources.
if(NOT TOVREL_WIN64)
  return()
endif()
include(ExternalProject)
set(launcher32_dir ${CMAKE_BINARY_DIR}/launcher32)
ExternalProject_Add(launcher32
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${launcher32_dir}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
             -DCMAKE_BUILD_TYPE=MinSizeRel -DTOVREL_LAUNCHER_ONLY=ON
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${launcher32_dir} --target run
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${launcher32_dir}/run.exe
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD OFF)
add_executable(run IMPORTED GLOBAL)
set_target_properties(run PROPERTIES IMPORTED_LOCATION ${launcher32_dir}/run.exe)
add_dependencies(run launcher32)
