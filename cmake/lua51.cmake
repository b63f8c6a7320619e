# Lua 5.1: Debian's own on the native build; cross-built from Debian's source package
# (fetched and checked by scripts/setup) on the win32 build.
set(TOVREL_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/deps CACHE PATH "Downloaded build inputs")

if(NOT TOVREL_WIN32)
  find_path(LUA51_INCLUDE_DIR lua.h PATH_SUFFIXES lua5.1 REQUIRED)
  find_library(LUA51_LIBRARY NAMES lua5.1 REQUIRED)
  find_program(LUA51_INTERPRETER NAMES lua5.1 REQUIRED)
  add_library(lua51 INTERFACE)
  target_include_directories(lua51 SYSTEM INTERFACE ${LUA51_INCLUDE_DIR})
  target_link_libraries(lua51 INTERFACE ${LUA51_LIBRARY})
  return()
endif()

set(lua_tgz ${TOVREL_DEPS_DIR}/lua5.1_5.1.5.orig.tar.gz)
set(lua_sha256 2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333)
if(NOT EXISTS ${lua_tgz})
  message(FATAL_ERROR "${lua_tgz} is missing: run scripts/setup first")
endif()
file(SHA256 ${lua_tgz} got)
if(NOT got STREQUAL lua_sha256)
  message(FATAL_ERROR "${lua_tgz} does not match its checksum")
endif()

set(lua_src ${CMAKE_BINARY_DIR}/lua-5.1.5/src)
if(NOT EXISTS ${lua_src}/lua.h)
  file(ARCHIVE_EXTRACT INPUT ${lua_tgz} DESTINATION ${CMAKE_BINARY_DIR})
endif()

set(lua_cc ${CMAKE_C_COMPILER})
# Lua's makefile archives liblua.a with AR and RANLIB and links lua.exe against it. Here AR links
# the objects into lua51.dll with its import library instead, RANLIB strips that DLL, and the link
# flags take libgcc statically: the stock mingw recipe would need libgcc_s_dw2-1.dll.
set(lua_outputs ${CMAKE_BINARY_DIR}/lua51.dll ${CMAKE_BINARY_DIR}/liblua51.dll.a
                ${CMAKE_BINARY_DIR}/lua.exe)
add_custom_command(
  OUTPUT ${lua_outputs}
  COMMAND make -s -C ${lua_src} CC=${lua_cc}
          "AR=${lua_cc} -shared -static-libgcc -Wl,--out-implib,liblua51.dll.a -o"
          "RANLIB=${CMAKE_STRIP} --strip-unneeded"
          LUA_A=lua51.dll LUA_T=lua.exe "MYCFLAGS=-DLUA_BUILD_AS_DLL -w" MYLIBS=
          "MYLDFLAGS=-s -static-libgcc" lua.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${lua_src}/lua51.dll ${lua_src}/liblua51.dll.a
          ${lua_src}/lua.exe ${CMAKE_BINARY_DIR}
  COMMENT "Cross-building Lua 5.1.5"
  VERBATIM)
add_custom_target(lua51_build ALL DEPENDS ${lua_outputs})

add_library(lua51 SHARED IMPORTED GLOBAL)
set_target_properties(lua51 PROPERTIES
  IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/lua51.dll
  IMPORTED_IMPLIB ${CMAKE_BINARY_DIR}/liblua51.dll.a
  INTERFACE_INCLUDE_DIRECTORIES ${lua_src}
  INTERFACE_COMPILE_DEFINITIONS LUA_BUILD_AS_DLL)
add_dependencies(lua51 lua51_build)
set(LUA51_INTERPRETER ${CMAKE_BINARY_DIR}/lua.exe)
