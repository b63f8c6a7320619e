# The pinned downloads of pinned-downloads.txt, as variables: for each entry NAME (upper case,
# '-' and '.' as '_'), TOVREL_PIN_<NAME>_VERSION and TOVREL_PIN_<NAME>_INTEGRITY, and where
# scripts/setup put it: TOVREL_PIN_<NAME>_PATH (an npm package's unpacked folder, or a Debian
# orig tarball).
set(TOVREL_DEPS_DIR ${CMAKE_SOURCE_DIR}/build/deps CACHE PATH "Downloaded build inputs")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/pinned-downloads.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/pinned-downloads.txt pin_lines REGEX "^[a-z]")
foreach(line IN LISTS pin_lines)
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(GET fields 0 source)
  list(GET fields 1 name)
  list(GET fields 2 version)
  list(GET fields 3 integrity)
  string(TOUPPER "${name}" key)
  string(REGEX REPLACE "[-.]" "_" key "${key}")
  set(TOVREL_PIN_${key}_VERSION ${version})
  set(TOVREL_PIN_${key}_INTEGRITY ${integrity})
  if(source STREQUAL "npm")
    set(TOVREL_PIN_${key}_PATH ${TOVREL_DEPS_DIR}/${name}-${version})
  else()
    set(TOVREL_PIN_${key}_PATH ${TOVREL_DEPS_DIR}/${name}_${version}.orig.tar.gz)
  endif()
endforeach()

# tovrel_checked_tarball(PATH SHA256): stops the configuration unless PATH has that checksum
# (given bare or as sha256:HEX).
function(tovrel_checked_tarball path sha256)
  string(REGEX REPLACE "^sha256:" "" sha256 "${sha256}")
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: run scripts/setup first")
  endif()
  file(SHA256 ${path} got)
  if(NOT got STREQUAL sha256)
    message(FATAL_ERROR "${path} does not match its checksum")
  endif()
endfunction()
