# The launchers are 32-bit programs on every Windows; this file is the one place that says so.
# TOVREL_LAUNCHERS tells what a build does with run.exe and run-console.exe:
#   link    the 32-bit Windows build links them (launcher/CMakeLists.txt)
#   import  the 64-bit build takes them, byte for byte, from a build of the launcher folder alone
#           for 32-bit Windows (build/win64/launcher32), so its release carries them too
#   none    the native build has no programs, only the launchers' halves for the tests
if(TOVREL_WINDOWS AND NOT TOVREL_WIN64)
  set(TOVREL_LAUNCHERS link)
elseif(TOVREL_WIN64)
  set(TOVREL_LAUNCHERS import)
else()
  set(TOVREL_LAUNCHERS none)
endif()

if(TOVREL_LAUNCHERS STREQUAL "import")
  include(ExternalProject)
  set(launcher32_dir ${CMAKE_BINARY_DIR}/launcher32)
  ExternalProject_Add(launcher32
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${launcher32_dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-i686.cmake
               -DCMAKE_BUILD_TYPE=MinSizeRel -DTOVREL_LAUNCHER_ONLY=ON
    # The whole launcher folder, not named targets: a target added since this tree was
    # configured is then made once the build has configured itself again.
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${launcher32_dir}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${launcher32_dir}/run.exe ${launcher32_dir}/run-console.exe
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)
  foreach(program run run-console)
    add_executable(${program} IMPORTED GLOBAL)
    set_target_properties(${program} PROPERTIES IMPORTED_LOCATION ${launcher32_dir}/${program}.exe)
    add_dependencies(${program} launcher32)
  endforeach()
endif()
