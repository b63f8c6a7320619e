# The release of the build's architecture: build/<preset>/dist, the unpacked release, and its ZIP
# build/<preset>/tovrel-<version>-<preset>.zip (cmake/release.cmake), the binary and the source
# rock beside it and the SHA256SUMS of the three (cmake/rock.cmake), all made by the one target
# release_<preset> (one target, so that no two run a command of the other's in parallel); the
# target rock is another name for it. The 64-bit one carries the 32-bit run.exe
# (cmake/launcher32.cmake); each carries the Node.js of its release line in
# pinned-downloads.txt.
if(NOT TOVREL_WINDOWS OR NOT TARGET run)
  return()
endif()
include(cmake/release.cmake)
include(cmake/rock.cmake)
if(TOVREL_WIN64)
  tovrel_release(ARCH win64 NODE_DIR ${TOVREL_RELEASE_NODE_WIN64_DIR}
                 MINGW_DEV mingw-w64-x86-64-dev GCC_RUNTIME gcc-mingw-w64-x86-64-win32-runtime)
  tovrel_rock(ARCH win32-x86_64)
else()
  tovrel_release(ARCH win32 NODE_DIR ${TOVREL_RELEASE_NODE_WIN32_DIR}
                 MINGW_DEV mingw-w64-i686-dev GCC_RUNTIME gcc-mingw-w64-i686-win32-runtime)
  tovrel_rock(ARCH win32-x86)
endif()
add_custom_target(release_${TOVREL_RELEASE_ARCH} ALL
                  DEPENDS ${TOVREL_RELEASE_ZIP} ${TOVREL_BINARY_ROCK} ${TOVREL_RELEASE_SUMS})
add_dependencies(release_${TOVREL_RELEASE_ARCH} ${TOVREL_SOURCE_ROCK_TARGET})
add_custom_target(rock)
add_dependencies(rock release_${TOVREL_RELEASE_ARCH})
