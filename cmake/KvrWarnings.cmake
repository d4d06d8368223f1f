# Project-wide warning flags, applied to every target through kvr_set_warnings().
function(kvr_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wunused -Wpedantic)
  if(KVR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds a static library for one subsystem: sources given, public include root is src/.
function(kvr_add_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  kvr_set_warnings(${name})
  # Lets the stub drop whatever it does not call.
  target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
endfunction()
