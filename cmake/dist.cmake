# The release of the build's architecture: build/<preset>/dist, the unpacked release, and its ZIP
# build/<preset>/tovrel-<version>-<preset>.zip (cmake/release.cmake), and the binary rock beside
# it. The 64-bit one carries the 32-bit run.exe (cmake/launcher32.cmake); each carries the
# Node.js of its release line in pinned-downloads.txt.
if(NOT TOVREL_WIN32 OR NOT TARGET run)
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
