# Shared helpers for the project's targets.

# Warnings every target of ours is built with.
function(solvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# solvane_library(NAME SOURCES... [LIBS ...] [NATIVE_ONLY files...]) — a static library of one folder.
# Sources are globbed from the folder (all *.cpp) when no SOURCES are given.
function(solvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_INCLUDE;NATIVE_ONLY" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  # Platform variants: on the web a file NAME_web.cpp replaces NAME.cpp, and the files listed
  # as NATIVE_ONLY are left out; natively every *_web.cpp is left out.
  set(kept "")
  foreach(src ${ARG_SOURCES})
    get_filename_component(base ${src} NAME)
    string(REGEX REPLACE "\\.cpp$" "_web.cpp" web_variant ${src})
    if(base MATCHES "_web\\.cpp$")
      if(SOLVANE_WEB)
        list(APPEND kept ${src})
      endif()
    elseif(SOLVANE_WEB AND (EXISTS ${web_variant} OR base IN_LIST ARG_NATIVE_ONLY))
      continue()
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(ARG_SOURCES ${kept})
  if(NOT ARG_SOURCES)
    # A folder with headers only (so far): an interface library keeps dependants building.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${SOLVANE_SOURCE_ROOT})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${SOLVANE_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  solvane_warnings(${name})
endfunction()

# solvane_test(NAME DIR LIBS...) — one GoogleTest executable from every *.cpp in DIR,
# registered with CTest test by test, linked with the shared test support (tests/support).
function(solvane_test name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  # Every test executable fails a test on a failed ENGINE_CHECK.
  add_executable(${name} ${srcs} ${SOLVANE_SOURCE_ROOT}/tests/support/check_failures_fail_tests.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  if(TARGET test_support)
    target_link_libraries(${name} PRIVATE test_support)
  endif()
  target_include_directories(${name} PRIVATE ${SOLVANE_SOURCE_ROOT} ${SOLVANE_SOURCE_ROOT}/tests)
  target_compile_definitions(${name} PRIVATE
    SOLVANE_SOURCE_ROOT="${SOLVANE_SOURCE_ROOT}"
    SOLVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  solvane_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;XDG_RUNTIME_DIR=/tmp")
endfunction()
