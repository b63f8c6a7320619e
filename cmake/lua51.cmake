# Lua 5.1 from Debian's orig tarball of the version pinned-downloads.txt gives (fetched and checked
# by scripts/setup), on every build: natively a shared library of our own with the API's argument
# checks and the build's sanitizers, so that a fault in a Lua state shows where it happens;
# cross-built by its own makefile on the Windows builds, as lua51.dll (the runtime the module and
# the hosts link) and, through tovrel_puc_lua, as lua5.1.dll (a test runtime of tests/runtimes).
set(lua_tgz ${TOVREL_PIN_LUA5_1_PATH})
tovrel_checked_tarball(${lua_tgz} ${TOVREL_PIN_LUA5_1_INTEGRITY})
# The tarball's one folder, lua-<version>.
set(LUA51_TARBALL_DIR lua-${TOVREL_PIN_LUA5_1_VERSION})

set(lua_root ${CMAKE_BINARY_DIR}/${LUA51_TARBALL_DIR})
set(lua_src ${lua_root}/src)
if(NOT EXISTS ${lua_src}/lua.h)
  file(ARCHIVE_EXTRACT INPUT ${lua_tgz} DESTINATION ${CMAKE_BINARY_DIR})
endif()

# Lua's copyright line, for the version blocks of its runtime and interpreter.
file(STRINGS ${lua_src}/lua.h LUA51_COPYRIGHT REGEX "#define LUA_COPYRIGHT" LIMIT_COUNT 1)
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" LUA51_COPYRIGHT "${LUA51_COPYRIGHT}")

# The headers as an installed Lua has them: lua.hpp lies in the tarball's etc/.
set(LUA51_INCLUDE_DIR ${CMAKE_BINARY_DIR}/lua-include)
file(COPY ${lua_src}/lua.h ${lua_src}/luaconf.h ${lua_src}/lualib.h ${lua_src}/lauxlib.h
          ${lua_root}/etc/lua.hpp DESTINATION ${LUA51_INCLUDE_DIR})

if(NOT TOVREL_WINDOWS)
  # The core and the standard libraries, as the makefile's liblua.a holds them.
  set(lua_sources lapi lcode ldebug ldo ldump lfunc lgc llex lmem lobject lopcodes lparser
                  lstate lstring ltable ltm lundump lvm lzio
                  lauxlib lbaselib ldblib liolib lmathlib loslib ltablib lstrlib loadlib linit)
  list(TRANSFORM lua_sources PREPEND ${lua_src}/)
  list(TRANSFORM lua_sources APPEND .c)
  # Shared, so that the hosts and the module loaded by require share one copy of the runtime.
  add_library(lua51 SHARED ${lua_sources})
  target_include_directories(lua51 SYSTEM PUBLIC ${LUA51_INCLUDE_DIR})
  target_compile_definitions(lua51 PRIVATE LUA_USE_POSIX LUA_USE_DLOPEN LUA_USE_APICHECK)
  # The API checks are assertions: kept in optimised builds too. Lua's own warnings are not ours
  # to mend.
  target_compile_options(lua51 PRIVATE -UNDEBUG -w)
  if(TOVREL_SANITIZE OR TOVREL_FUZZ)
    # Lua turns numbers into C integers by a plain conversion, undefined for values out of range
    # (lua_tointeger, table keys, string.format's %d), and then counts on int arithmetic that
    # overflows at the ends of the range (the key -2^31, string.rep's count -2^31). Scripts may
    # pass any number: those two checks are off inside Lua, every other one stays.
    target_compile_options(lua51 PRIVATE -fno-sanitize=float-cast-overflow,signed-integer-overflow)
  endif()
  target_link_libraries(lua51 PRIVATE m ${CMAKE_DL_LIBS})

  add_executable(lua51_interpreter ${lua_src}/lua.c)
  # Linked as C++: the module it loads is, and clang's sanitizers keep their C++ parts apart.
  set_target_properties(lua51_interpreter PROPERTIES OUTPUT_NAME lua LINKER_LANGUAGE CXX)
  target_compile_options(lua51_interpreter PRIVATE -w)
  target_link_libraries(lua51_interpreter PRIVATE lua51)
  set(LUA51_INTERPRETER $<TARGET_FILE:lua51_interpreter>)
  return()
endif()

# tovrel_puc_lua(DIR DLL OUTPUTS_VAR): PUC Lua in DIR as the runtime DLL (its import library
# libDLL.a beside it) and the stock interpreter lua.exe linked to it; OUTPUTS_VAR names the three.
# Lua's makefile archives liblua.a with AR and RANLIB and links lua.exe against it. Here AR links
# the objects into the DLL with its import library instead, and the link flags take libgcc
# statically (the stock mingw recipe would need libgcc_s_dw2-1.dll). Both are linked stripped,
# with no time stamp and with their version blocks; RANLIB has nothing left to do.
function(tovrel_puc_lua dir dll outputs_var)
  set(src ${dir}/${LUA51_TARBALL_DIR}/src)
  if(NOT EXISTS ${src}/lua.h)
    file(ARCHIVE_EXTRACT INPUT ${TOVREL_PIN_LUA5_1_PATH} DESTINATION ${dir})
  endif()
  set(cc ${CMAKE_C_COMPILER})
  set(rc ${dir}/${dll}-version.rc ${dir}/lua.exe-version.rc)
  set(res ${dir}/${dll}-version.o ${dir}/lua.exe-version.o)
  tovrel_version_rc(${dir}/${dll}-version.rc LUA FILE ${dll}
                    DESCRIPTION "Lua ${TOVREL_PIN_LUA5_1_VERSION} runtime")
  tovrel_version_rc(${dir}/lua.exe-version.rc LUA FILE lua.exe
                    DESCRIPTION "Lua ${TOVREL_PIN_LUA5_1_VERSION} console interpreter")
  foreach(i 0 1)
    list(GET rc ${i} in)
    list(GET res ${i} out)
    add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${in} -o ${out}
                       DEPENDS ${in} VERBATIM)
  endforeach()
  list(GET res 0 dll_res)
  list(GET res 1 exe_res)
  set(link -s -static-libgcc -Wl,--no-insert-timestamp)
  list(JOIN link " " link)
  set(outputs ${dir}/${dll} ${dir}/lib${dll}.a ${dir}/lua.exe)
  add_custom_command(
    OUTPUT ${outputs}
    # The makefile does not know the version blocks: both links run again whenever this does.
    COMMAND ${CMAKE_COMMAND} -E rm -f ${src}/${dll} ${src}/lua.exe
    COMMAND make -s -C ${src} CC=${cc}
            "AR=${cc} -shared ${link} ${dll_res} -Wl,--out-implib,lib${dll}.a -o"
            "RANLIB=${CMAKE_COMMAND} -E true"
            LUA_A=${dll} LUA_T=lua.exe "MYCFLAGS=-DLUA_BUILD_AS_DLL -w" MYLIBS=
            "MYLDFLAGS=${link} ${exe_res}" lua.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${src}/${dll} ${src}/lib${dll}.a ${src}/lua.exe ${dir}
    DEPENDS ${res}
    COMMENT "Cross-building Lua ${TOVREL_PIN_LUA5_1_VERSION} as ${dll}"
    VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

tovrel_puc_lua(${CMAKE_BINARY_DIR} lua51.dll lua_outputs)
add_custom_target(lua51_build ALL DEPENDS ${lua_outputs})

add_library(lua51 SHARED IMPORTED GLOBAL)
set_target_properties(lua51 PROPERTIES
  IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/lua51.dll
  IMPORTED_IMPLIB ${CMAKE_BINARY_DIR}/liblua51.dll.a
  INTERFACE_INCLUDE_DIRECTORIES ${LUA51_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS LUA_BUILD_AS_DLL)
add_dependencies(lua51 lua51_build)
set(LUA51_INTERPRETER ${CMAKE_BINARY_DIR}/lua.exe)
