# GoogleTest for the C++ suites (Debian's build natively, its sources cross-built for win32),
# and the helpers that register every suite with CTest.
if(TOVREL_WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The win32 thread model has no std::mutex, which only GoogleTest's Notification needs.
  target_compile_definitions(gtest PUBLIC GTEST_HAS_NOTIFICATION_=1)
  target_compile_options(gtest PUBLIC -include ${CMAKE_SOURCE_DIR}/tests/unit/gtest_win32.h)
else()
  find_package(GTest REQUIRED)
endif()

set(TOVREL_WINE ${CMAKE_SOURCE_DIR}/scripts/wine)

# tovrel_unit_test(NAME SOURCES... [LIBS libs...]): a GoogleTest program run as one CTest test
# (under Wine on the win32 build).
function(tovrel_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main ${arg_LIBS})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# tovrel_lua_test(NAME SCRIPT [PLAIN] [ARGS args...]): a Lua suite run by lua-host, or with
# PLAIN by the stock interpreter, with the module beside it on the module path.
function(tovrel_lua_test name script)
  cmake_parse_arguments(arg "PLAIN" "" "ARGS" ${ARGN})
  set(env "LUA_PATH=${CMAKE_SOURCE_DIR}/tests/lua/?.lua\;\;")
  if(arg_PLAIN)
    if(TOVREL_WIN32)
      set(cmd ${TOVREL_WINE} ${LUA51_INTERPRETER})
    else()
      set(cmd ${LUA51_INTERPRETER})
      list(APPEND env "LUA_CPATH=${CMAKE_BINARY_DIR}/?.so\;\;")
    endif()
  else()
    set(cmd lua-host)
  endif()
  add_test(NAME ${name} COMMAND ${cmd} ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${arg_ARGS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
endfunction()
