# Run by cpack after each generator. CMake's archive writer records the builder's user and
# group in every entry of a .tar.gz or a .zip, and takes folder modes from the staging tree,
# which follow the builder's umask (in a .deb too); this writes each archive again from its own
# entries, sorted, owned by root, with fixed modes and the time stamp of SOURCE_DATE_EPOCH, so
# that it depends on nothing but the commit.
find_program(D88CUT_PYTHON NAMES python3 python)
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(archive MATCHES "\\.(tar\\.gz|zip|deb)$")
    if(NOT D88CUT_PYTHON)
      message(WARNING "python3 not found: ${archive} records who built it")
      continue()
    endif()
    execute_process(
      COMMAND ${D88CUT_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/normalize_archive.py ${archive}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "could not normalise ${archive}")
    endif()
  endif()
endforeach()
