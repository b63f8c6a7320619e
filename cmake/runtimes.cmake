# The other Lua 5.1 runtimes that the Windows tests run the module under (for the build's width),
# each in a folder of its own with the same tovrel.dll beside it:
#   luajit/   LuaJIT 2.1 as lua51.dll (cross-built from Debian's source package), luajit.exe and
#             the same lua-host.exe
#   lua5.1/   PUC Lua 5.1.5 as lua5.1.dll with its lua.exe, and the forwarding lua51.dll
if(NOT TOVREL_WIN32)
  return()
endif()

set(TOVREL_LUAJIT_DIR ${CMAKE_BINARY_DIR}/luajit)
set(TOVREL_LUA51DLL_DIR ${CMAKE_BINARY_DIR}/lua5.1)

# LuaJIT from Debian's source package, its patches applied by dpkg-source; the orig tarball is
# checked as Lua's is.
set(luajit_version ${TOVREL_PIN_LUAJIT_VERSION})
set(luajit_orig ${TOVREL_PIN_LUAJIT_PATH})
tovrel_checked_tarball(${luajit_orig} ${TOVREL_PIN_LUAJIT_INTEGRITY})
file(GLOB luajit_dscs ${TOVREL_DEPS_DIR}/luajit_${luajit_version}-*.dsc)
list(SORT luajit_dscs COMPARE NATURAL)
list(POP_BACK luajit_dscs luajit_dsc) # the latest Debian revision
set(luajit_src ${CMAKE_BINARY_DIR}/luajit-src)
if(NOT EXISTS ${luajit_src}/src/luajit.h)
  file(REMOVE_RECURSE ${luajit_src})
  execute_process(COMMAND dpkg-source -x ${luajit_dsc} ${luajit_src}
                  OUTPUT_QUIET ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-source could not extract ${luajit_dsc}: ${err}")
  endif()
endif()

# Its host tools are programs of this machine of the target's width; CCDEBUG= undoes Debian's -g,
# and a static libgcc spares the DLL of 64-bit division.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(luajit_host_cc gcc)
  set(luajit_cross x86_64-w64-mingw32-)
else()
  set(luajit_host_cc "gcc -m32")
  set(luajit_cross i686-w64-mingw32-)
endif()
if(CMAKE_GENERATOR MATCHES "Make")
  set(luajit_make $(MAKE))
else()
  set(luajit_make make -j4)
endif()
set(luajit_outputs ${TOVREL_LUAJIT_DIR}/lua51.dll ${TOVREL_LUAJIT_DIR}/luajit.exe)
add_custom_command(
  OUTPUT ${luajit_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVREL_LUAJIT_DIR}
  COMMAND ${luajit_make} -s -C ${luajit_src}/src "HOST_CC=${luajit_host_cc}" CROSS=${luajit_cross}
          CC=gcc-win32 TARGET_SYS=Windows CCDEBUG= LDFLAGS=-static-libgcc
  COMMAND ${CMAKE_COMMAND} -E copy ${luajit_src}/src/lua51.dll ${luajit_src}/src/luajit.exe
          ${TOVREL_LUAJIT_DIR}
  COMMENT "Cross-building LuaJIT ${luajit_version}"
  VERBATIM)
add_custom_target(luajit_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tovrel> $<TARGET_FILE:lua-host>
          $<TARGET_FILE:lua-host-1mib> ${TOVREL_LUAJIT_DIR}
  DEPENDS ${luajit_outputs}
  VERBATIM)
add_dependencies(luajit_runtime tovrel lua-host lua-host-1mib)

# A host whose runtime is lua5.1.dll, with the forwarder as its lua51.dll.
tovrel_puc_lua(${TOVREL_LUA51DLL_DIR} lua5.1.dll lua51dll_outputs)
add_custom_target(lua51dll_runtime ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tovrel>
          $<TARGET_FILE:lua51_forward> ${TOVREL_LUA51DLL_DIR}
  DEPENDS ${lua51dll_outputs}
  VERBATIM)
add_dependencies(lua51dll_runtime tovrel lua51_forward)
