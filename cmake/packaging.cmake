# Installing and packaging.
#
# cmake --install puts the program in bin/ and its manual page in share/man/man1/, and nothing
# else. The archives also hold the README, the licence and the manual as text; on Windows
# everything sits at the top of the .zip, beside d88cut.exe.
include(GNUInstallDirs)

if(WIN32)
  set(d88cut_program_dir .)
  set(d88cut_doc_dir .)
else()
  set(d88cut_program_dir ${CMAKE_INSTALL_BINDIR})
  set(d88cut_doc_dir ${CMAKE_INSTALL_DOCDIR})
  install(FILES doc/d88cut.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()
install(TARGETS d88cut RUNTIME DESTINATION ${d88cut_program_dir} COMPONENT program)

find_program(D88CUT_GROFF groff)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/d88cut.txt)
if(D88CUT_GROFF)
  add_custom_command(
    OUTPUT ${manual_text}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${D88CUT_GROFF} -DINPUT=${PROJECT_SOURCE_DIR}/doc/d88cut.1
            -DOUTPUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
    DEPENDS doc/d88cut.1 cmake/man_to_text.cmake
    COMMENT "Rendering the manual as text"
    VERBATIM)
  add_custom_target(manual_text ALL DEPENDS ${manual_text})
  install(FILES ${manual_text} DESTINATION ${d88cut_doc_dir} COMPONENT archive EXCLUDE_FROM_ALL)
else()
  message(STATUS "groff not found: the archives will not hold the manual as text")
endif()
install(FILES README.md README.ja.md LICENSE DESTINATION ${d88cut_doc_dir} COMPONENT archive
        EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VENDOR "the d88cut developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program archive)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME d88cut-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME d88cut-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
