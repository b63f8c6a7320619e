# Cross build for 64-bit Windows with Debian's mingw-w64 (win32 thread model).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# The project's 64-bit (WoW64) prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINE_ARCH=win64 ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine)
