# The test rig's settings (TOVREL_TESTS): GoogleTest for the C++ suites (Debian's build natively,
# its sources cross-built for win32), the test runtimes' folders (tests/runtimes), and the helpers
# that register every suite with CTest.
if(TOVREL_WINDOWS)
  set(TOVREL_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest's sources, cross-built for the Windows builds")
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TOVREL_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The win32 thread model has no std::mutex, which only GoogleTest's Notification needs.
  target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
  target_compile_options(gtest PUBLIC -include ${CMAKE_SOURCE_DIR}/tests/unit/gtest_win32.h)
else()
  find_package(GTest REQUIRED)
endif()

# Windows programs run under the project's prefix of the build's width (scripts/wine).
if(TOVREL_WIN64)
  set(TOVREL_WINE env WINE_ARCH=win64 ${CMAKE_SOURCE_DIR}/scripts/wine)
else()
  set(TOVREL_WINE ${CMAKE_SOURCE_DIR}/scripts/wine)
endif()
# The width of the module's pointer-sized values, which the Lua suites are told.
if(TOVREL_WIN64)
  set(TOVREL_VALUE_BITS 64)
else()
  set(TOVREL_VALUE_BITS 32)
endif()
# The locales whose ANSI code pages the launcher's tests under Wine use, made by scripts/setup.
set(TOVREL_LOCALES ${CMAKE_SOURCE_DIR}/build/locales CACHE PATH "Locales for the code-page tests")

# On the win32 build every test runs with the prefixes' wineservers already up (started once per
# run, warmed, and stopped at the end), so none waits for Wine's services to boot.
if(TOVREL_WINDOWS)
  add_test(NAME wine_server_start COMMAND ${TOVREL_WINE} --server start)
  add_test(NAME wine_server_stop COMMAND ${TOVREL_WINE} --server stop)
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine_server)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine_server)
  set(TOVREL_WINE_SERVER_TESTS wine_server_start wine_server_stop)
  # The 32-bit launcher also runs in the 64-bit prefix (as on 64-bit Windows).
  if(NOT TOVREL_WIN64)
    add_test(NAME wine64_server_start COMMAND ${TOVREL_WINE} --server start)
    add_test(NAME wine64_server_stop COMMAND ${TOVREL_WINE} --server stop)
    set_tests_properties(wine64_server_start PROPERTIES FIXTURES_SETUP wine_server
                         ENVIRONMENT WINE_ARCH=win64)
    set_tests_properties(wine64_server_stop PROPERTIES FIXTURES_CLEANUP wine_server
                         ENVIRONMENT WINE_ARCH=win64)
    list(APPEND TOVREL_WINE_SERVER_TESTS wine64_server_start wine64_server_stop)
  endif()
endif()

# Which Wine a test of a Windows build runs under is chosen by the test preset: win32 and win64
# run everything under Wine 8, win32-wine10 and win64-wine10 the same build trees under Wine 10
# (WINE_VERSION=10 in their environment, which scripts/wine reads). A test that holds under one
# Wine only ends its name in _wine8 or _wine10, and the other Wine's presets leave it out.
# tovrel_no_wine(TESTS...): tests that start no Windows program (they read files the build
# made): their result cannot depend on the Wine, so they run in the Wine 8 presets alone.
function(tovrel_no_wine)
  set_property(TEST ${ARGN} APPEND PROPERTY LABELS no_wine)
endfunction()

# tovrel_wine_fixture(): every test of the calling directory needs the wineservers. Each
# directory that defines tests defers it to its own end (cmake_language(DEFER CALL ...)), so that
# it also covers tests added after an early return.
function(tovrel_wine_fixture)
  if(NOT TOVREL_WINDOWS)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(REMOVE_ITEM tests ${TOVREL_WINE_SERVER_TESTS})
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED wine_server)
    # Every program a test of the 64-bit build starts runs in the 64-bit prefix.
    if(TOVREL_WIN64)
      set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT WINE_ARCH=win64)
    endif()
  endif()
endfunction()

# tovrel_unit_test(NAME SOURCES... [LIBS libs...]): a GoogleTest program whose every case runs as
# a CTest test of its own, NAME.Suite.Case, in a process of its own (under Wine on the win32
# build, with the wineservers' fixture): no case passes because of what another left behind.
# The cases are read from the program after it is built (tests/list_cases.cmake).
function(tovrel_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${arg_LIBS})
  set(cases ${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.cmake)
  if(NOT EXISTS ${cases}) # until the program is built: one test that fails
    file(WRITE ${cases} "add_test(${name}_not_built ${name}_not_built)\n")
  endif()
  set(wine)
  if(TOVREL_WINDOWS) # the command may be a list (env WINE_ARCH=win64 ...): passed with | for ;
    string(REPLACE ";" "|" command "${TOVREL_WINE}")
    set(wine -DWINE=${command})
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${name}> -DNAME=${name} -DOUTPUT=${cases}
            -DRUN_CASE=${CMAKE_SOURCE_DIR}/tests/run_case ${wine}
            -P ${CMAKE_SOURCE_DIR}/tests/list_cases.cmake
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${cases})
endfunction()

# The Lua runtimes every Lua suite runs under: PUC Lua 5.1 on both builds and, on the Windows
# builds, LuaJIT 2.1 too, with the same tovrel.dll and lua-host.exe beside its lua51.dll in
# TOVREL_LUAJIT_DIR, and PUC Lua as lua5.1.dll with the forwarder in TOVREL_LUA51DLL_DIR (built by
# tests/runtimes). A suite's test is NAME under PUC Lua and NAME_luajit under LuaJIT.
set(TOVREL_LUA_RUNTIMES puc)
if(TOVREL_WINDOWS)
  list(APPEND TOVREL_LUA_RUNTIMES luajit)
  set(TOVREL_LUAJIT_DIR ${CMAKE_BINARY_DIR}/luajit)
  set(TOVREL_LUA51DLL_DIR ${CMAKE_BINARY_DIR}/lua5.1)
endif()

# tovrel_runtime_suffix(VAR RUNTIME): "" for PUC Lua, "_luajit" for LuaJIT.
function(tovrel_runtime_suffix var runtime)
  if(runtime STREQUAL "puc")
    set(${var} "" PARENT_SCOPE)
  else()
    set(${var} "_${runtime}" PARENT_SCOPE)
  endif()
endfunction()

# tovrel_lua_test(NAME SCRIPT [PLAIN] [SMALL_STACK] [ARGS args...]): a Lua suite run by lua-host
# (with SMALL_STACK on win32 by lua-host-1mib, whose main thread has a 1 MiB stack), or with
# PLAIN by the runtime's stock interpreter, with the module beside it on the module path, once
# per runtime. "<runtime>" in an argument becomes the runtime's suffix, so that each run has a
# folder of its own (made here).
function(tovrel_lua_test name script)
  cmake_parse_arguments(arg "PLAIN;SMALL_STACK" "" "ARGS" ${ARGN})
  set(host lua-host)
  if(arg_SMALL_STACK AND TOVREL_WINDOWS) # a main thread with a 1 MiB stack
    set(host lua-host-1mib)
  endif()
  foreach(runtime IN LISTS TOVREL_LUA_RUNTIMES)
    tovrel_runtime_suffix(suffix ${runtime})
    set(args)
    foreach(a IN LISTS arg_ARGS)
      if(a MATCHES "<runtime>")
        string(REPLACE "<runtime>" "${suffix}" a "${a}")
        file(MAKE_DIRECTORY ${a})
      endif()
      list(APPEND args ${a})
    endforeach()
    set(env "LUA_PATH=${CMAKE_SOURCE_DIR}/tests/lua/?.lua\;\;" "TOVREL_LUA_RUNTIME=${runtime}"
            "TOVREL_VALUE_BITS=${TOVREL_VALUE_BITS}")
    if(runtime STREQUAL "luajit")
      if(arg_PLAIN)
        set(cmd ${TOVREL_WINE} ${TOVREL_LUAJIT_DIR}/luajit.exe)
      else()
        set(cmd ${TOVREL_WINE} ${TOVREL_LUAJIT_DIR}/${host}.exe)
      endif()
    elseif(NOT arg_PLAIN)
      set(cmd ${host})
    elseif(TOVREL_WINDOWS)
      set(cmd ${TOVREL_WINE} ${LUA51_INTERPRETER})
    else()
      set(cmd ${LUA51_INTERPRETER})
      list(APPEND env "LUA_CPATH=${CMAKE_BINARY_DIR}/?.so\;\;")
    endif()
    add_test(NAME ${name}${suffix} COMMAND ${cmd} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${args})
    set_tests_properties(${name}${suffix} PROPERTIES ENVIRONMENT "${env}")
  endforeach()
endfunction()
