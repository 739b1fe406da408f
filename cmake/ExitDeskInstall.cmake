# The installed class library: `cmake --install build --prefix DIR` puts the
# public headers under DIR/include/exitdesk (the include root: #include
# "marc/record/marc_record.h"), the static libraries under DIR/lib/exitdesk,
# the CMake package ExitDesk (find_package(ExitDesk): ExitDesk::marc,
# ExitDesk::chars, ExitDesk::common, and ExitDesk::db where ODBC is found,
# each linking what it needs after it) and the pkg-config files exitdesk
# (marc chars common, no other library) and exitdesk-db (with ODBC). The sound
# player (the library sound, the desk's) is not installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(EXITDESK_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/exitdesk)
set(EXITDESK_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/exitdesk)
set(EXITDESK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ExitDesk)

# The reader, where it is built (the class library alone leaves it out
# without ODBC).
set(EXITDESK_INSTALLED_LIBS common chars marc)
set(EXITDESK_INSTALLED_DIRS common platform chars marc8 normalize marc)
set(EXITDESK_INSTALLED_PCS exitdesk)
set(EXITDESK_INSTALLED_EXPORTS ExitDeskTargets)
if(TARGET db)
  list(APPEND EXITDESK_INSTALLED_LIBS db)
  list(APPEND EXITDESK_INSTALLED_DIRS db)
  list(APPEND EXITDESK_INSTALLED_PCS exitdesk-db)
  list(APPEND EXITDESK_INSTALLED_EXPORTS ExitDeskDbTargets)
endif()

foreach(lib IN LISTS EXITDESK_INSTALLED_LIBS)
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${EXITDESK_INSTALL_INCLUDEDIR}>)
endforeach()

# The reader's target in a file of its own, read only where ODBC is found.
install(TARGETS common chars marc EXPORT ExitDeskTargets
  ARCHIVE DESTINATION ${EXITDESK_INSTALL_LIBDIR})
if(TARGET db)
  install(TARGETS db EXPORT ExitDeskDbTargets
    ARCHIVE DESTINATION ${EXITDESK_INSTALL_LIBDIR})
endif()
foreach(set IN LISTS EXITDESK_INSTALLED_EXPORTS)
  install(EXPORT ${set} NAMESPACE ExitDesk:: DESTINATION ${EXITDESK_INSTALL_CMAKEDIR})
endforeach()

# The headers of the libraries' folders, without the tests' own, their
# helpers' and the sound player's (installed_package checks that every header
# installed is used by the installed libraries).
foreach(dir IN LISTS EXITDESK_INSTALLED_DIRS)
  install(DIRECTORY ${dir}/ DESTINATION ${EXITDESK_INSTALL_INCLUDEDIR}/${dir}
    FILES_MATCHING PATTERN "*.h" PATTERN "*.def" PATTERN "*.inc"
    PATTERN "*test*" EXCLUDE PATTERN "*fake*" EXCLUDE PATTERN "record_test_access.h" EXCLUDE
    PATTERN "*_tests.inc" EXCLUDE PATTERN "eight_bit_text_checks.h" EXCLUDE PATTERN "expect_raised.h" EXCLUDE
    PATTERN "index_plans.h" EXCLUDE PATTERN "allocation_faults.h" EXCLUDE PATTERN "sound.h" EXCLUDE)
endforeach()

configure_package_config_file(cmake/ExitDeskConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ExitDeskConfig.cmake INSTALL_DESTINATION ${EXITDESK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ExitDeskConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ExitDeskConfig.cmake ${PROJECT_BINARY_DIR}/ExitDeskConfigVersion.cmake
  DESTINATION ${EXITDESK_INSTALL_CMAKEDIR})

# The prefix as seen from the .pc file's folder, so that the installed tree may move.
file(RELATIVE_PATH EXITDESK_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
foreach(pc IN LISTS EXITDESK_INSTALLED_PCS)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The README's example and a program on the reader built outside the project
# against an installed tree, with find_package and with pkg-config, each on a
# copy of this system without the development files its library does not need
# (not in the sanitizer and fuzz builds, whose libraries want their own link
# options).
# The reader's program runs on a demo library made with the build's SQLite
# ODBC driver, extension and normal-forms program where they are built.
if(NOT EXITDESK_SANITIZE AND NOT EXITDESK_TSAN AND NOT EXITDESK_FUZZ)
  set(EXITDESK_DEMO_TOOLS)
  if(TARGET db_testsupport)
    set(EXITDESK_DEMO_TOOLS ${SQLITEODBC_DRIVER} $<TARGET_FILE:sqlite_compat> $<TARGET_FILE:normal_forms>)
  endif()
  add_test(NAME installed_package
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check_installed_package.sh ${PROJECT_BINARY_DIR}
      ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER} ${CMAKE_COMMAND} ${EXITDESK_DEMO_TOOLS})
  set_tests_properties(installed_package PROPERTIES COST 500)
endif()
