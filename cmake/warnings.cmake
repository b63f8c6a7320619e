# Warnings are errors in both builds.
add_compile_options(-Wall -Wextra -Werror)

# The deliverables need no C++ run time of their own: no exceptions, no RTTI.
function(tovrel_deliverable target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -Os)
endfunction()

option(TOVREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(TOVREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
