# cmake -DSOURCE=<checkout> -DWORK=<folder> -DTOOLCHAIN=<file> -DGENERATOR=<generator>
#       -DLUA_TARBALL=<orig tarball> -DREFERENCE=<the full build> -P deliverables_alone.cmake
# Configures WORK/build afresh with TOVREL_TESTS=OFF and CMAKE_DISABLE_FIND_PACKAGE_GTest=ON,
# against WORK/deps holding Lua's tarball alone, builds the targets run, run-console and tovrel,
# and fails unless all are there, nothing of the test rig was looked for, and the launchers are
# byte for byte the full build's (their links stamp no time; tovrel.dll's does, so its size is
# compared).
cmake_minimum_required(VERSION 3.25)
set(build ${WORK}/build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/deps)
file(COPY ${LUA_TARBALL} DESTINATION ${WORK}/deps)

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${build} -G ${GENERATOR}
          -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=MinSizeRel
          -DTOVREL_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DTOVREL_DEPS_DIR=${WORK}/deps
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring without the tests failed:\n${out}${err}")
endif()
# CMake names a -D variable that nothing read: find_package(GTest) never ran.
if(NOT err MATCHES "not used by the project:[ \n]+CMAKE_DISABLE_FIND_PACKAGE_GTest")
  message(FATAL_ERROR "the configuration read CMAKE_DISABLE_FIND_PACKAGE_GTest:\n${err}")
endif()
file(STRINGS ${build}/CMakeCache.txt rig REGEX "^(GTest|GTEST|gtest|TOVREL_GTEST|TOVREL_PYTHON|LUAROCKS)")
if(rig)
  message(FATAL_ERROR "the configuration looked for the test rig: ${rig}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target run run-console tovrel --parallel 4
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building run, run-console and tovrel without the tests failed:\n${out}${err}")
endif()
foreach(file run.exe run-console.exe tovrel.dll)
  if(NOT EXISTS ${build}/${file})
    message(FATAL_ERROR "${file} was not built")
  endif()
endforeach()
foreach(program run.exe run-console.exe)
  file(SHA256 ${build}/${program} got)
  file(SHA256 ${REFERENCE}/${program} want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${program} differs from the full build's")
  endif()
endforeach()
file(SIZE ${build}/tovrel.dll got)
file(SIZE ${REFERENCE}/tovrel.dll want)
if(NOT got EQUAL want)
  message(FATAL_ERROR "tovrel.dll has ${got} bytes, the full build's ${want}")
endif()
message(STATUS "run.exe, run-console.exe and tovrel.dll built without the test rig")
