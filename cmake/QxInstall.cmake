# What `cmake --install` puts under the prefix: the kit's shared libraries
# (with their run path $ORIGIN, so each finds the others and the catalogs
# beside it), the message catalogs, the public headers, the Java package, a
# pkg-config file per library and the CMake package `qxkit`. The test server,
# tests, benchmarks, fuzz targets and examples stay in the build tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# {target; pkg-config description; Requires (public); Requires.private;
#  Libs.private} per library, in the order they depend on each other.
set(qx_install_libraries qxplatform qxrpc70 qxutl70 qxapi70 qxxmlutil70 qxjni70 qxcmn70)
set(qx_pc_qxplatform_description "qxkit platform layer: file-backed registry, code pages, locale information, locks, loading libraries")
set(qx_pc_qxplatform_requires_private "icu-uc icu-i18n")
set(qx_pc_qxrpc70_description "qxkit ONC RPC runtime interface over libtirpc")
set(qx_pc_qxrpc70_requires "libtirpc")
set(qx_pc_qxrpc70_requires_private "qxplatform")
set(qx_pc_qxutl70_description "qxkit utilities: message catalog, character sets, compressed buffers, registry settings")
set(qx_pc_qxutl70_requires "qxplatform")
set(qx_pc_qxutl70_requires_private "zlib libdeflate icu-uc icu-i18n")
set(qx_pc_qxapi70_description "qxkit client API: sessions, records, entries, definitions over ONC RPC")
set(qx_pc_qxapi70_requires_private "qxutl70 qxrpc70 qxplatform libtirpc libcrypto zlib")
set(qx_pc_qxxmlutil70_description "qxkit XML conversion of workflow definitions and entry requests")
set(qx_pc_qxxmlutil70_requires_private "qxutl70 qxplatform xerces-c icu-uc libcrypto")
set(qx_pc_qxxmlutil70_libs_private "-lxalan-c -lxalanMsg")
set(qx_pc_qxjni70_description "qxkit native bridge of the Java package (qxapi.jar)")
set(qx_pc_qxjni70_requires_private "qxapi70 qxutl70 qxplatform icu-uc icu-i18n")
set(qx_pc_qxcmn70_description "qxkit general utility classes: strings, lists, dates, numbers, locales, tracing")
set(qx_pc_qxcmn70_requires "qxplatform")
set(qx_pc_qxcmn70_requires_private "qxapi70 icu-uc icu-i18n")

install(TARGETS ${qx_install_libraries}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)

# The catalogs, where the libraries look for them: the message catalog
# beside libqxutl70.so, the class library's texts in ResDLLs/0009 beside it.
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/qxcatalog_eng.cat
  DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(FILES ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/ResDLLs/0009/qxcmnres.cat
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/ResDLLs/0009 COMPONENT runtime)
install(FILES ${QX_API_JAR} DESTINATION ${CMAKE_INSTALL_DATADIR}/java COMPONENT runtime)

# Headers: include/qx as it stands; the platform layer's headers (which the
# utility and class headers include as "qxwin/..." and "qxrpc/...") below
# include/qx/platform.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/qx
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/win/include/qxwin
                  ${PROJECT_SOURCE_DIR}/platform/rpc/include/qxrpc
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/qx/platform COMPONENT development)

# One pkg-config file per library. The prefix is found from the file's own
# place, so that the files hold wherever `cmake --install --prefix` puts them.
set(qx_pc_dir ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig)
file(RELATIVE_PATH QX_PC_TO_PREFIX /qx/${CMAKE_INSTALL_LIBDIR}/pkgconfig /qx)
string(REGEX REPLACE "/$" "" QX_PC_TO_PREFIX "${QX_PC_TO_PREFIX}")
foreach(lib IN LISTS qx_install_libraries)
  set(QX_PC_NAME ${lib})
  set(QX_PC_DESCRIPTION "${qx_pc_${lib}_description}")
  set(QX_PC_REQUIRES "${qx_pc_${lib}_requires}")
  set(QX_PC_REQUIRES_PRIVATE "${qx_pc_${lib}_requires_private}")
  set(QX_PC_LIBS_PRIVATE "${qx_pc_${lib}_libs_private}")
  set(QX_PC_CFLAGS "-I\${includedir}")
  if(QX_PC_REQUIRES MATCHES "qxplatform" OR lib STREQUAL "qxplatform" OR lib STREQUAL "qxrpc70")
    string(APPEND QX_PC_CFLAGS " -I\${includedir}/qx/platform")
  endif()
  configure_file(${CMAKE_CURRENT_LIST_DIR}/install/qx.pc.in ${qx_pc_dir}/${lib}.pc @ONLY)
  install(FILES ${qx_pc_dir}/${lib}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

# The CMake package qxkit: imported targets qx::api, qx::utl, qx::xmlutil,
# qx::cmn and qx::jni, found relative to the package file.
set(qx_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/qxkit)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/install/qxkitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/qxkitConfig.cmake
  INSTALL_DESTINATION ${qx_cmake_dir}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/qxkitConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qxkitConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/qxkitConfigVersion.cmake
  DESTINATION ${qx_cmake_dir} COMPONENT development)
