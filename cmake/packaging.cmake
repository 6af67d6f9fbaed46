# Installing and packaging.
#
# cmake --install puts the program in bin/ and its manual pages, English and Japanese, in
# share/man/man1/ and share/man/ja/man1/, and nothing else. The Linux .tar.gz also holds both
# READMEs, the licence, both manuals as text and the web page. The .deb holds the program in
# /usr/bin, both manual pages gzipped, both READMEs gzipped, the copyright file and changelog
# that Debian asks for, and the web page in /usr/share/d88cut/. The Windows .zip holds one folder
# with d88cut.exe, the web page and its text files, each a .txt file with CR LF line ends that
# starts with a UTF-8 byte order mark. Every archive is built stripped and reproducibly: the same
# commit gives the same bytes, whoever builds it, wherever and whenever.
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/web_page.cmake)

# The time every archive records: SOURCE_DATE_EPOCH when the builder sets it, else the time of
# the last commit, else a fixed date.
set(D88CUT_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT D88CUT_SOURCE_DATE_EPOCH)
  # Only a time is read, so a tree owned by another user will do.
  execute_process(
    COMMAND git -c safe.directory=${PROJECT_SOURCE_DIR} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE D88CUT_SOURCE_DATE_EPOCH
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE git_result)
  if(NOT git_result EQUAL 0 OR NOT D88CUT_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    set(D88CUT_SOURCE_DATE_EPOCH 1798416000)  # 2026-12-27, when not built from git
  endif()
endif()

# The manual pages as every package holds them: the source's, with the project's version in the
# .TH line, in doc/ and doc/ja/ of the build folder.
set(manual_pages "")
foreach(source doc/d88cut.1 doc/ja/d88cut.1)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${source})
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${page}
            -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/manual_version.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/cmake/manual_version.cmake
    COMMENT "Writing ${source} with the version ${PROJECT_VERSION}"
    VERBATIM)
  list(APPEND manual_pages ${page})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})

# Text files that the archives hold beside the program.
set(doc_sources ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/README.ja.md
                ${PROJECT_SOURCE_DIR}/LICENSE)
find_program(D88CUT_GROFF groff)
if(D88CUT_GROFF)
  foreach(pair "doc/d88cut.1;d88cut.txt" "doc/ja/d88cut.1;d88cut.ja.txt")
    list(GET pair 0 source)
    list(GET pair 1 name)
    set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/${name})
    add_custom_command(
      OUTPUT ${manual_text}
      COMMAND ${CMAKE_COMMAND} -DGROFF=${D88CUT_GROFF} -DINPUT=${CMAKE_CURRENT_BINARY_DIR}/${source}
              -DOUTPUT=${manual_text} -P ${PROJECT_SOURCE_DIR}/cmake/man_to_text.cmake
      DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${source} cmake/man_to_text.cmake
      COMMENT "Rendering ${source} as text"
      VERBATIM)
    list(APPEND doc_sources ${manual_text})
  endforeach()
else()
  message(STATUS "groff not found: the archives will not hold the manual as text")
endif()

if(WIN32)
  install(TARGETS d88cut RUNTIME DESTINATION . COMPONENT program)
  # Windows readers expect CR LF, and Explorer opens a file on a double click only by its
  # ending: every text file ends in .txt (README.md.txt, LICENSE.txt), and starts with a UTF-8
  # byte order mark, so that Notepad does not read it in the system's code page.
  list(APPEND doc_sources ${PROJECT_SOURCE_DIR}/doc/README.txt)
  set(crlf_docs "")
  foreach(source IN LISTS doc_sources)
    get_filename_component(name ${source} NAME)
    if(NOT name MATCHES "\\.txt$")
      string(APPEND name .txt)
    endif()
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/crlf/${name})
    add_custom_command(
      OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${copy} -DBOM=ON
              -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${source} cmake/crlf.cmake
      VERBATIM)
    list(APPEND crlf_docs ${copy})
  endforeach()
  add_custom_target(archive_docs ALL DEPENDS ${crlf_docs})
  install(FILES ${crlf_docs} DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  if(D88CUT_WEB_PAGE_FILE)
    install(FILES ${D88CUT_WEB_PAGE_FILE} DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
  endif()
  # The linker's time stamp would make every build of the program differ.
  target_link_options(d88cut PRIVATE -Wl,--no-insert-timestamp)
else()
  install(TARGETS d88cut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/d88cut.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT manual)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/ja/d88cut.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT manual)
  add_custom_target(archive_docs ALL DEPENDS ${doc_sources})
  install(FILES ${doc_sources} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT archive
          EXCLUDE_FROM_ALL)
  if(D88CUT_WEB_PAGE_FILE)
    install(FILES ${D88CUT_WEB_PAGE_FILE} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT archive
            EXCLUDE_FROM_ALL)
  endif()

  # What Debian asks of a package beside the program: the manual pages, the changelog and the
  # documentation gzipped without a name or a time stamp, and the copyright file.
  find_program(D88CUT_GZIP gzip)
  if(D88CUT_GZIP)
    set(debian_files "")
    set(top ${PROJECT_SOURCE_DIR})
    list(GET manual_pages 0 english_page)
    list(GET manual_pages 1 japanese_page)
    foreach(pair "${english_page};d88cut.1.gz" "${japanese_page};ja/d88cut.1.gz"
                 "${top}/doc/debian/changelog;changelog.gz" "${top}/README.md;README.md.gz"
                 "${top}/README.ja.md;README.ja.md.gz")
      list(GET pair 0 input)
      list(GET pair 1 name)
      set(output ${CMAKE_CURRENT_BINARY_DIR}/debian/${name})
      add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DGZIP=${D88CUT_GZIP} -DINPUT=${input}
                -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
        DEPENDS ${input} cmake/gzip.cmake
        VERBATIM)
      list(APPEND debian_files ${output})
    endforeach()
    add_custom_target(debian_files ALL DEPENDS ${debian_files})
    set(debian ${CMAKE_CURRENT_BINARY_DIR}/debian)
    install(FILES ${debian}/d88cut.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian
            EXCLUDE_FROM_ALL)
    install(FILES ${debian}/ja/d88cut.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1
            COMPONENT debian EXCLUDE_FROM_ALL)
    install(FILES doc/debian/copyright ${debian}/changelog.gz ${debian}/README.md.gz
                  ${debian}/README.ja.md.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/d88cut COMPONENT debian EXCLUDE_FROM_ALL)
    # The page is a program's data, not documentation: Debian keeps /usr/share/doc removable.
    if(D88CUT_WEB_PAGE_FILE)
      install(FILES ${D88CUT_WEB_PAGE_FILE} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/d88cut
              COMPONENT debian EXCLUDE_FROM_ALL)
    endif()
  endif()
endif()

set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VENDOR "the d88cut developers")
set(CPACK_PACKAGE_CONTACT "d88cut developers <d88cut@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut the files of three known disks out of D88 disk images")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "d88cut reads a D88 file, a container of floppy disk images, recognises three\n"
    "particular disks (Disk A, Disk B and a User Disk) by a label in one sector,\n"
    "and cuts fixed runs of sectors out of Disk A and Disk B into plain files,\n"
    "byte for byte as they stand on the disk. The D88 file is never written, and\n"
    "it may also be read from a pipe.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_COMPONENTS_ALL program archive)
  set(CPACK_PACKAGE_FILE_NAME d88cut-${PROJECT_VERSION}-windows-x86_64)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_COMPONENTS_ALL program manual archive)
  set(CPACK_PACKAGE_FILE_NAME d88cut-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  if(D88CUT_GZIP)
    list(APPEND CPACK_GENERATOR DEB)
  endif()
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# Read by cpack for each generator: the time stamp, and what the .deb holds.
configure_file(cmake/cpack_options.cmake.in ${CMAKE_CURRENT_BINARY_DIR}/cpack_options.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_options.cmake)
# The normaliser also gives every entry its mode (755 for folders and programs, 644 for the rest),
# so that the builder's umask never reaches an archive.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/normalize_archives.cmake)
include(CPack)
