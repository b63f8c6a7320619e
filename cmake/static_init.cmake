# cmake -DOBJDUMP=... "-DOBJECTS=a.obj;b.obj" -P static_init.cmake
# Fails when an object has a dynamic initialiser (or a static destructor): a program linked
# without the C run time never runs its constructor tables, so such an object would be used
# uninitialised.
cmake_minimum_required(VERSION 3.25)
if(NOT OBJECTS)
  message(FATAL_ERROR "no objects to check")
endif()
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -h ${object} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${object}")
  endif()
  string(REGEX MATCH "[ \t](\\.ctors|\\.dtors|\\.init_array|\\.fini_array)[^ \t\n]*" table
         "${dump}")
  if(table)
    string(STRIP "${table}" table)
    message(FATAL_ERROR "${object} has a dynamic initialiser (section ${table})")
  endif()
endforeach()
list(LENGTH OBJECTS count)
message(STATUS "no dynamic initialiser in ${count} objects")
