# The web page for the packages, when D88CUT_WEB_PAGE is on (the release presets): built by
# Emscripten as the web preset builds it, in a build of its own inside this one, and put beside
# the program in the Linux archive and the Windows zip. Without Emscripten a developer's packages
# come out without the page, with a warning; in CI (CI=true) that is an error, so that no package
# goes out without it.
option(D88CUT_WEB_PAGE "Build the web page and put it in the archives" OFF)
set(D88CUT_WEB_PAGE_FILE "")
if(D88CUT_WEB_PAGE)
  find_program(D88CUT_EMCC emcc)
  if(D88CUT_EMCC)
    include(ExternalProject)
    set(web_page_dir ${CMAKE_BINARY_DIR}/web-page)
    ExternalProject_Add(d88cut_web_page
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${web_page_dir}
      CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake
                 -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF
                 -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
      BUILD_ALWAYS ON
      INSTALL_COMMAND ""
      BUILD_BYPRODUCTS ${web_page_dir}/d88cut.html)
    set(D88CUT_WEB_PAGE_FILE ${web_page_dir}/d88cut.html)
  elseif("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "emcc not found: the packages must hold the web page "
                        "(apt-get install emscripten)")
  else()
    message(WARNING "emcc not found: the archives will not hold the web page d88cut.html "
                    "(apt-get install emscripten)")
  endif()
endif()
