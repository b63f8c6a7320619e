# On the 64-bit build, the targets run and run-console are the 32-bit run.exe and run-console.exe:
# the launchers are 32-bit programs on every Windows, so the 64-bit release carries them too. A
# build of the launchers alone for 32-bit Windows (build/win64/launcher32) makes them from the
# same sources.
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
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${launcher32_dir} --target run run-console
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${launcher32_dir}/run.exe ${launcher32_dir}/run-console.exe
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD OFF)
foreach(program run run-console)
  add_executable(${program} IMPORTED GLOBAL)
  set_target_properties(${program} PROPERTIES IMPORTED_LOCATION ${launcher32_dir}/${program}.exe)
  add_dependencies(${program} launcher32)
endforeach()
