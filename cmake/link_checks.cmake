# For each library, a small program that links the library whole
# (--whole-archive) with nothing else than what its target declares. Every
# object of the library then has to find its symbols in the library itself
# or below it: a symbol that goes up to a library the target does not
# declare breaks the build here, whichever program happens to need it.
function(quorvel_link_alone_check lib)
  set(name link_alone_${lib})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/cmake/link_check/main.cpp)
  # The archive is named whole among the link options rather than through
  # LINK_LIBRARY, which refuses a library that also comes back plainly
  # through a chain of declared dependencies.
  target_link_options(${name} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:${lib}>" "LINKER:--no-whole-archive")
  target_link_libraries(${name} PRIVATE ${lib})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_checks)
endfunction()

foreach(lib ${QUORVEL_LINK_ALONE_LIBRARIES})
  quorvel_link_alone_check(${lib})
endforeach()
