# cmake -DOBJDUMP=... -DFORWARDER=lua51.dll -DRUNTIME=lua5.1.dll -P forwarder_exports.cmake
# The forwarding lua51.dll exports every function that the runtime lua5.1.dll exports (every
# function of lua.h, lauxlib.h and lualib.h), each forwarded by name to lua5.1.dll in full, and
# imports nothing.
cmake_minimum_required(VERSION 3.25)

# exported_names(VAR DUMP): the names of the export table in an objdump -p listing.
function(exported_names var dump)
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([^\n]+\n)*)" table "${dump}")
  # Brackets would join list elements: the lines "[   0] name" lose them first.
  string(REGEX REPLACE "[][]" " " lines "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "[0-9]+[ \t]+[A-Za-z_][A-Za-z0-9_]*" names "${lines}")
  list(TRANSFORM names REPLACE "^[0-9]+[ \t]+" "")
  list(SORT names)
  set(${var} ${names} PARENT_SCOPE)
endfunction()

foreach(file FORWARDER RUNTIME)
  execute_process(COMMAND ${OBJDUMP} -p ${${file}} OUTPUT_VARIABLE dump_${file} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${${file}}")
  endif()
endforeach()

exported_names(runtime_names "${dump_RUNTIME}")
exported_names(forwarder_names "${dump_FORWARDER}")
list(LENGTH runtime_names count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} exports read from ${RUNTIME}")
endif()
if(NOT forwarder_names STREQUAL runtime_names)
  set(missing ${runtime_names})
  list(REMOVE_ITEM missing ${forwarder_names})
  set(extra ${forwarder_names})
  list(REMOVE_ITEM extra ${runtime_names})
  message(FATAL_ERROR "exports differ from ${RUNTIME}: missing '${missing}', extra '${extra}'")
endif()

string(REGEX MATCHALL "Forwarder RVA -- [^\n]+" forwards "${dump_FORWARDER}")
list(TRANSFORM forwards REPLACE "^Forwarder RVA -- " "")
list(SORT forwards)
set(want ${runtime_names})
list(TRANSFORM want PREPEND "lua5.1.dll.")
if(NOT forwards STREQUAL want)
  message(FATAL_ERROR "forwards are not lua5.1.dll.<name> for every name: '${forwards}'")
endif()

if(dump_FORWARDER MATCHES "DLL Name:")
  message(FATAL_ERROR "the forwarder imports a DLL")
endif()
message(STATUS "${count} functions forwarded to lua5.1.dll")
