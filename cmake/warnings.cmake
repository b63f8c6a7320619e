# Warnings are errors for our own targets only: each links tovrel_warnings (the deliverables
# through tovrel_deliverable, the simulated platform directly, every target of tests/ and bench/
# through link_libraries). Third-party code (GoogleTest, Lua) builds with its own flags, so a
# compiler upgrade cannot break our build on someone else's warning.
add_library(tovrel_warnings INTERFACE)
target_compile_options(tovrel_warnings INTERFACE -Wall -Wextra -Werror)

# The deliverables need no C++ run time of their own (no exceptions, no RTTI) and build with our
# warnings as errors.
function(tovrel_deliverable target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -Os)
  target_link_libraries(${target} PRIVATE tovrel_warnings)
endfunction()

option(TOVREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TOVREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

option(TOVREL_TSAN "Build with ThreadSanitizer (the native-tsan preset)" OFF)
if(TOVREL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
