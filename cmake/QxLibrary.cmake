# Building the kit's shared libraries from their export lists.
#
# An export list holds one line per exported name:
#     name @ordinal [DATA]
# Blank lines and lines starting with '#' are ignored. From the list the build
# makes
#   - a version script that exports exactly the listed names under one version
#     node (QXUTL70, QXAPI70, ...), everything else local;
#   - a C file with the table <base>_ordinal_table of {ordinal, name, address},
#     which the platform layer's GetProcAddress searches for binding by ordinal.

set(QX_EXPORT_TOOL_DIR ${CMAKE_CURRENT_LIST_DIR})

# qx_read_exports(<list file> <out names> <out ordinals> <out kinds>)
function(qx_read_exports listfile out_names out_ordinals out_kinds)
  file(STRINGS ${listfile} lines)
  set(names)
  set(ordinals)
  set(kinds)
  set(lineno 0)
  foreach(line IN LISTS lines)
    math(EXPR lineno "${lineno} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t]+@([0-9]+)([ \t]+DATA)?$")
      message(FATAL_ERROR "${listfile}:${lineno}: expected 'name @ordinal [DATA]', got '${line}'")
    endif()
    set(name ${CMAKE_MATCH_1})
    set(ord ${CMAKE_MATCH_2})
    if(CMAKE_MATCH_3)
      set(kind DATA)
    else()
      set(kind CODE)
    endif()
    if(name IN_LIST names)
      message(FATAL_ERROR "${listfile}:${lineno}: '${name}' is listed twice")
    endif()
    if(ord IN_LIST ordinals)
      message(FATAL_ERROR "${listfile}:${lineno}: ordinal ${ord} is used twice")
    endif()
    list(APPEND names ${name})
    list(APPEND ordinals ${ord})
    list(APPEND kinds ${kind})
  endforeach()
  set(${out_names} "${names}" PARENT_SCOPE)
  set(${out_ordinals} "${ordinals}" PARENT_SCOPE)
  set(${out_kinds} "${kinds}" PARENT_SCOPE)
endfunction()

# qx_library(<target>
#            BASE <file base, e.g. qxutl70>
#            NODE <version node, e.g. QXUTL70>
#            EXPORTS <list file>
#            SOURCE_DIRS <dir>...      # every *.c/*.cpp below them is compiled
#            [SOURCES <file>...]
#            [LIBS <link item>...]
#            [INCLUDES <dir>...]
#            [OBJECTS <object library> [LIBRARY_ONLY <regex>]])
#
# With OBJECTS the sources are compiled once into that object library, and
# the shared library is linked from its objects: test and fuzz programs that
# reach the library's inner pieces link the same objects in place of the
# library instead of compiling its sources again. Sources matching
# LIBRARY_ONLY are compiled into the shared library alone (pieces that only
# make sense there, such as forwarders to another library's functions).
function(qx_library target)
  cmake_parse_arguments(Q "" "BASE;NODE;EXPORTS;OBJECTS;LIBRARY_ONLY" "SOURCE_DIRS;SOURCES;LIBS;INCLUDES" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${Q_EXPORTS})
  qx_read_exports(${Q_EXPORTS} names ordinals kinds)

  set(gen_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${gen_dir})

  # Version script.
  set(vs "/* Generated from ${Q_EXPORTS}; do not edit. */\n${Q_NODE} {\n  global:\n")
  string(APPEND vs "    ${Q_BASE}_ordinal_table;\n    ${Q_BASE}_ordinal_count;\n")
  foreach(name IN LISTS names)
    string(APPEND vs "    ${name};\n")
  endforeach()
  string(APPEND vs "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${gen_dir}/${Q_BASE}.map CONTENT "${vs}")

  # Ordinal table.
  set(decls "")
  set(rows "")
  list(LENGTH names count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      list(GET names ${i} name)
      list(GET ordinals ${i} ord)
      list(GET kinds ${i} kind)
      if(kind STREQUAL "DATA")
        string(APPEND decls "extern char ${name}[];\n")
        string(APPEND rows "  {${ord}u, \"${name}\", (const void *)${name}},\n")
      else()
        string(APPEND decls "extern void ${name}(void);\n")
        string(APPEND rows "  {${ord}u, \"${name}\", (const void *)&${name}},\n")
      endif()
    endforeach()
  endif()
  set(src "/* Generated from ${Q_EXPORTS}; do not edit. */\n#include <stdint.h>\n")
  string(APPEND src "typedef struct { uint32_t ordinal; const char *name; const void *address; } QXOrdinalEntry;\n")
  string(APPEND src "${decls}")
  string(APPEND src "__attribute__((visibility(\"default\"))) const QXOrdinalEntry ${Q_BASE}_ordinal_table[] = {\n")
  string(APPEND src "${rows}  {0u, 0, 0}\n};\n")
  string(APPEND src "__attribute__((visibility(\"default\"))) const uint32_t ${Q_BASE}_ordinal_count = ${count}u;\n")
  # The build version record (COSBuildVersion reads it): an ELF note of
  # owner "QXKIT", type 1, with the project's four version parts and the
  # language of the library's texts.
  set(v_parts "")
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND v_parts 0)
    else()
      list(APPEND v_parts ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  string(REPLACE ";" "u, " v_parts "${v_parts}")
  string(APPEND src "__attribute__((section(\".note.qxversion\"), aligned(4), used)) static const struct {\n")
  string(APPEND src "  uint32_t namesz, descsz, type; char name[8]; uint16_t parts[4]; uint32_t language;\n")
  string(APPEND src "} qx_version_note = {6u, 12u, 1u, \"QXKIT\", {${v_parts}u}, 0x0409u};\n")
  file(CONFIGURE OUTPUT ${gen_dir}/${Q_BASE}_ordinals.c CONTENT "${src}")

  # Sources.
  set(srcs ${Q_SOURCES})
  foreach(dir IN LISTS Q_SOURCE_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.c ${dir}/*.cpp)
    list(APPEND srcs ${found})
  endforeach()

  set(shared_srcs ${srcs})
  if(Q_OBJECTS)
    set(object_srcs ${srcs})
    set(shared_srcs)
    if(Q_LIBRARY_ONLY)
      set(shared_srcs ${srcs})
      list(FILTER object_srcs EXCLUDE REGEX "${Q_LIBRARY_ONLY}")
      list(FILTER shared_srcs INCLUDE REGEX "${Q_LIBRARY_ONLY}")
    endif()
    add_library(${Q_OBJECTS} OBJECT ${object_srcs})
    target_include_directories(${Q_OBJECTS} PUBLIC ${PROJECT_SOURCE_DIR}/include ${Q_INCLUDES})
    target_link_libraries(${Q_OBJECTS} PUBLIC ${Q_LIBS})
  endif()
  add_library(${target} SHARED ${shared_srcs} ${gen_dir}/${Q_BASE}_ordinals.c)
  if(Q_OBJECTS)
    target_link_libraries(${target} PRIVATE ${Q_OBJECTS})
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${Q_BASE}
    LINK_DEPENDS ${gen_dir}/${Q_BASE}.map)
  target_include_directories(${target}
    PUBLIC ${PROJECT_SOURCE_DIR}/include
    PRIVATE ${Q_INCLUDES})
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${gen_dir}/${Q_BASE}.map
    -Wl,-Bsymbolic-functions)
  # clang links its sanitizer runtimes into the program only, so a
  # sanitized library leaves their symbols for the program to resolve.
  if(NOT QX_SANITIZER_RUNTIME_IN_PROGRAM)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  target_link_libraries(${target} PRIVATE ${Q_LIBS})
  set_property(GLOBAL APPEND PROPERTY QX_EXPORT_LISTS "${target}=${Q_EXPORTS}")
endfunction()

# qx_catalog(<target> OUTPUT <file.cat> SOURCE <file.msg> COMMENT <text>)
# Makes a message catalog with gencat (in the C locale, so every byte of the
# source is taken as it stands) and builds it with <target>.
function(qx_catalog target)
  cmake_parse_arguments(C "" "OUTPUT;SOURCE;COMMENT" "" ${ARGN})
  find_program(QX_GENCAT gencat REQUIRED)
  get_filename_component(dir ${C_OUTPUT} DIRECTORY)
  get_filename_component(name ${C_OUTPUT} NAME_WE)
  add_custom_command(OUTPUT ${C_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_COMMAND} -E remove -f ${C_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${QX_GENCAT} ${C_OUTPUT} ${C_SOURCE}
    DEPENDS ${C_SOURCE}
    COMMENT "${C_COMMENT}"
    VERBATIM)
  add_custom_target(${target}_${name} ALL DEPENDS ${C_OUTPUT})
  add_dependencies(${target} ${target}_${name})
endfunction()
