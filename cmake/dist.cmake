# The 32-bit release: build/win32/dist, the unpacked release, and its ZIP
# build/win32/tovrel-<version>-win32.zip (cmake/release.cmake).
if(NOT TOVREL_WIN32 OR NOT TARGET run)
  return()
endif()
include(cmake/release.cmake)
tovrel_release(ARCH win32 NODE_DIR ${TOVREL_PIN_NODE_WIN_X86_PATH}
               MINGW_DEV mingw-w64-i686-dev GCC_RUNTIME gcc-mingw-w64-i686-win32-runtime)
include(cmake/rock.cmake)
tovrel_rock(ARCH win32-x86)
