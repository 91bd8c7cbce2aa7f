# Codecs are called through the RPC runtime's variadic `xdrproc_t`, never
# through their own type; clang's -fsanitize=function (part of UBSan there)
# reports every such call as a call through the wrong function type. Code
# that dispatches codecs turns that one check off; every other check of the
# sanitizers stays on. GCC has no such check.
#
# qx_dispatches_codecs(<target>...)   for the named targets
# qx_dispatches_codecs()              for every target of the current directory
function(qx_dispatches_codecs)
  if(NOT (QX_SANITIZE_UNDEFINED AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  if(ARGC EQUAL 0)
    add_compile_options(-fno-sanitize=function)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE -fno-sanitize=function)
  endforeach()
endfunction()
