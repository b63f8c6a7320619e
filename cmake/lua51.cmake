# Lua 5.1: Debian's own on the native build; cross-built from Debian's source package
# (fetched and checked by scripts/setup) on the win32 build, both as lua51.dll (the runtime the
# module and the hosts link) and as lua5.1.dll (for the hosts of cmake/runtimes.cmake).
set(TOVREL_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/deps CACHE PATH "Downloaded build inputs")

if(NOT TOVREL_WIN32)
  find_path(LUA51_INCLUDE_DIR lua.hpp PATH_SUFFIXES lua5.1 REQUIRED)
  find_library(LUA51_LIBRARY NAMES lua5.1 REQUIRED)
  find_program(LUA51_INTERPRETER NAMES lua5.1 REQUIRED)
  add_library(lua51 INTERFACE)
  target_include_directories(lua51 SYSTEM INTERFACE ${LUA51_INCLUDE_DIR})
  target_link_libraries(lua51 INTERFACE ${LUA51_LIBRARY})
  return()
endif()

# tovrel_checked_tarball(PATH SHA256): stops the configuration unless PATH has that checksum.
function(tovrel_checked_tarball path sha256)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: run scripts/setup first")
  endif()
  file(SHA256 ${path} got)
  if(NOT got STREQUAL sha256)
    message(FATAL_ERROR "${path} does not match its checksum")
  endif()
endfunction()

set(lua_tgz ${TOVREL_DEPS_DIR}/lua5.1_5.1.5.orig.tar.gz)
tovrel_checked_tarball(${lua_tgz} 2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333)

# tovrel_puc_lua(DIR DLL OUTPUTS_VAR): Lua 5.1.5 in DIR as the runtime DLL (its import library
# libDLL.a beside it) and the stock interpreter lua.exe linked to it; OUTPUTS_VAR names the three.
# Lua's makefile archives liblua.a with AR and RANLIB and links lua.exe against it. Here AR links
# the objects into the DLL with its import library instead, RANLIB strips that DLL, and the link
# flags take libgcc statically: the stock mingw recipe would need libgcc_s_dw2-1.dll.
function(tovrel_puc_lua dir dll outputs_var)
  set(src ${dir}/lua-5.1.5/src)
  if(NOT EXISTS ${src}/lua.h)
    file(ARCHIVE_EXTRACT INPUT ${lua_tgz} DESTINATION ${dir})
  endif()
  set(cc ${CMAKE_C_COMPILER})
  set(outputs ${dir}/${dll} ${dir}/lib${dll}.a ${dir}/lua.exe)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND make -s -C ${src} CC=${cc}
            "AR=${cc} -shared -static-libgcc -Wl,--out-implib,lib${dll}.a -o"
            "RANLIB=${CMAKE_STRIP} --strip-unneeded"
            LUA_A=${dll} LUA_T=lua.exe "MYCFLAGS=-DLUA_BUILD_AS_DLL -w" MYLIBS=
            "MYLDFLAGS=-s -static-libgcc" lua.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${src}/${dll} ${src}/lib${dll}.a ${src}/lua.exe ${dir}
    COMMENT "Cross-building Lua 5.1.5 as ${dll}"
    VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

tovrel_puc_lua(${CMAKE_BINARY_DIR} lua51.dll lua_outputs)
add_custom_target(lua51_build ALL DEPENDS ${lua_outputs})

# The headers as an installed Lua has them: lua.hpp lies in the tarball's etc/.
set(LUA51_INCLUDE_DIR ${CMAKE_BINARY_DIR}/lua-include)
set(lua_root ${CMAKE_BINARY_DIR}/lua-5.1.5)
file(COPY ${lua_root}/src/lua.h ${lua_root}/src/luaconf.h ${lua_root}/src/lualib.h
          ${lua_root}/src/lauxlib.h ${lua_root}/etc/lua.hpp DESTINATION ${LUA51_INCLUDE_DIR})

add_library(lua51 SHARED IMPORTED GLOBAL)
set_target_properties(lua51 PROPERTIES
  IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/lua51.dll
  IMPORTED_IMPLIB ${CMAKE_BINARY_DIR}/liblua51.dll.a
  INTERFACE_INCLUDE_DIRECTORIES ${LUA51_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS LUA_BUILD_AS_DLL)
add_dependencies(lua51 lua51_build)
set(LUA51_INTERPRETER ${CMAKE_BINARY_DIR}/lua.exe)
