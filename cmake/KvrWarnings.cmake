# Project-wide warning flags, applied to every target through kvr_set_warnings().
function(kvr_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wunused -Wpedantic)
  if(KVR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Adds a static library for one subsystem (the sources of src/<folder>). Its public include root, in
# the build tree, holds nothing but a link to its own folder (build/include/<name>/<folder> ->
# src/<folder>), so include lines stay "engine/x.h" while a target sees only the headers of the
# libraries it links: a layer cannot include what it does not link.
function(kvr_add_library name)
  add_library(${name} STATIC ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  kvr_set_warnings(${name})
  # Lets the stub drop whatever it does not call.
  target_compile_options(${name} PRIVATE -ffunction-sections -fdata-sections)
endfunction()
