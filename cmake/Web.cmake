# The browser build (SOLVANE_WEB, configured with emcmake by scripts/web.sh): the engine and
# the app only, against the libraries scripts/web.sh built into SOLVANE_WEB_PREFIX.

set(SOLVANE_WEB_PREFIX "" CACHE PATH "Folder holding the libraries built for the browser")
if(NOT SOLVANE_WEB_PREFIX OR NOT EXISTS ${SOLVANE_WEB_PREFIX}/lib)
  message(FATAL_ERROR "SOLVANE_WEB needs SOLVANE_WEB_PREFIX, the libraries of scripts/web.sh")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH ${SOLVANE_WEB_PREFIX})
list(PREPEND CMAKE_PREFIX_PATH ${SOLVANE_WEB_PREFIX})
# pkg-config answers from the prefix only, never from the host's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} ${SOLVANE_WEB_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(OPENSSL_ROOT_DIR ${SOLVANE_WEB_PREFIX})
set(OPENSSL_USE_STATIC_LIBS ON)

# Neither the tests, the benchmarks, the server nor the tools run in a browser.
set(SOLVANE_BUILD_TESTS OFF)
set(SOLVANE_BUILD_BENCH OFF)
set(SOLVANE_SKIP server tools)

# Threads (shared memory), C++ exceptions and tail calls (the coroutines need them) in every
# object; the compatibility headers of web/compat stand in for what the toolchain's C++
# library lacks.
add_compile_options(-pthread -fexceptions -mtail-call)
add_link_options(-pthread -fexceptions -mtail-call)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/web/compat)

# Link options of the app's program: solvane.js + solvane.wasm + solvane.worker.js, and
# solvane.data with what is preloaded into the app's file system before main: the text faces
# (into /fonts, the folder the browser's font finder reads; the CJK collection is left out
# for now, it alone is 19 MB) and the app's built-in resources at the path the native app
# reads them from.
set(SOLVANE_WEB_FONT_DIR /usr/share/fonts/truetype/noto CACHE PATH "Where the shipped text faces come from")
set(SOLVANE_WEB_FONTS
    NotoSans-Regular.ttf NotoSans-Bold.ttf NotoSans-Italic.ttf NotoSans-BoldItalic.ttf NotoColorEmoji.ttf
    NotoSansArabic-Regular.ttf NotoSansArabic-Bold.ttf NotoSansHebrew-Regular.ttf NotoSansHebrew-Bold.ttf
    NotoSansDevanagari-Regular.ttf NotoSansDevanagari-Bold.ttf NotoSansThai-Regular.ttf NotoSansThai-Bold.ttf
    CACHE STRING "Text faces preloaded into the web app's /fonts folder")
function(solvane_web_app target)
  set(preload "")
  foreach(font ${SOLVANE_WEB_FONTS})
    list(APPEND preload "SHELL:--preload-file ${SOLVANE_WEB_FONT_DIR}/${font}@/fonts/${font}")
  endforeach()
  list(APPEND preload "SHELL:--preload-file ${SOLVANE_RESOURCES_DIR}@${SOLVANE_RESOURCES_DIR}")
  target_link_options(${target} PRIVATE
    -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=8 -sFETCH=1 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=268435456
    -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -sTOTAL_STACK=4194304 -sMODULARIZE=0
    "SHELL:-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']"
    # The window library's audio code calls runtime functions from its inline JavaScript
    # (named in a file: their names start with a dollar sign).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json
    ${preload})
  # The text library's package file leaves out its own dependencies.
  target_link_libraries(${target} PRIVATE PNG::PNG ZLIB::ZLIB)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
endfunction()

# The SDL libraries built static name their targets NAME-static; the project links NAME.
function(solvane_web_targets)
  foreach(lib SDL2_image SDL2_ttf SDL2_mixer)
    if(TARGET ${lib}::${lib}-static AND NOT TARGET ${lib}::${lib})
      add_library(${lib}::${lib} INTERFACE IMPORTED GLOBAL)
      set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
    endif()
  endforeach()
endfunction()

# The image library decodes PNG and JPEG itself (its bundled decoder), yet its package file
# asks for libpng's and libjpeg's targets: libpng is there (the text faces need it), JPEG
# gets an empty target.
if(NOT TARGET ZLIB::ZLIB)
  add_library(ZLIB::ZLIB STATIC IMPORTED GLOBAL)
  set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${SOLVANE_WEB_PREFIX}/lib/libz.a
                        INTERFACE_INCLUDE_DIRECTORIES ${SOLVANE_WEB_PREFIX}/include)
endif()
if(NOT TARGET PNG::PNG)
  add_library(PNG::PNG STATIC IMPORTED GLOBAL)
  set_target_properties(PNG::PNG PROPERTIES IMPORTED_LOCATION ${SOLVANE_WEB_PREFIX}/lib/libpng16.a
                        INTERFACE_INCLUDE_DIRECTORIES ${SOLVANE_WEB_PREFIX}/include INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()
if(NOT TARGET JPEG::JPEG)
  add_library(JPEG::JPEG INTERFACE IMPORTED GLOBAL)
endif()
