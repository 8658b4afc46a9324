#!/usr/bin/env bash
# Builds the app's C and C++ libraries for the browser from Debian's source packages, once:
# each library lands in one prefix folder under the cache, keyed by every library's version
# and the compile flags, so a later run with the same key reuses it and a change rebuilds.
# Sourced by scripts/web.sh, which sets WEB_CACHE, WEB_JOBS and the emscripten environment.
set -euo pipefail

# Debian source package=version for every library (upstream version in the comment).
WEB_SOURCES=(
  zlib=1:1.2.13.dfsg-1              # 1.2.13
  libpng1.6=1.6.39-2+deb12u6        # 1.6.39
  freetype=2.12.1+dfsg-5+deb12u4    # 2.12.1
  harfbuzz=6.0.0+dfsg-3             # 6.0.0
  libsdl2=2.26.5+dfsg-1             # 2.26.5
  libsdl2-ttf=2.20.1+dfsg-2         # 2.20.1
  libsdl2-image=2.6.3+dfsg-1        # 2.6.3
  libsdl2-mixer=2.6.2+dfsg-2        # 2.6.2
  sqlite3=3.40.1-2+deb12u2          # 3.40.1
  fmtlib=9.1.0+ds1-2                # 9.1.0
  nlohmann-json3=3.11.2-2           # 3.11.2
  openssl=3.0.17-1~deb12u2          # 3.0.17
  libzstd=1.5.4+dfsg2-5+deb12u1     # 1.5.4
  fribidi=1.0.8-2.1                 # 1.0.8
)
# Every object that ends in the app's link: threads (shared memory) and C++ exceptions.
WEB_LIB_FLAGS="-O2 -pthread -fexceptions"
# Raise when a library's recipe below changes in a way that needs every library rebuilt.
WEB_RECIPE=1

web_libs_key() {
  { printf '%s\n' "${WEB_SOURCES[@]}" "$WEB_LIB_FLAGS" "$WEB_RECIPE"; emcc --version | head -1; } |
    sha256sum | cut -c1-16
}

# Downloads the source packages not yet in the cache (apt-get source, no build dependencies).
web_fetch_sources() {
  mkdir -p "$WEB_CACHE/src"
  local spec name version upstream
  for spec in "${WEB_SOURCES[@]}"; do
    name=${spec%%=*}; version=${spec#*=}
    upstream=${version#*:}; upstream=${upstream%-*}
    if ! ls "$WEB_CACHE/src/${name}_${upstream}".orig.tar.* >/dev/null 2>&1; then
      echo "  fetching $spec"
      (cd "$WEB_CACHE/src" && apt-get source -qq --download-only "$spec" >/dev/null)
    fi
  done
}

# Unpacks the upstream tarball of source package $1 into a fresh folder; prints its path.
web_unpack() {
  local name=$1 spec version upstream tarball
  for spec in "${WEB_SOURCES[@]}"; do [ "${spec%%=*}" = "$name" ] && version=${spec#*=}; done
  upstream=${version#*:}; upstream=${upstream%-*}
  tarball=$(ls "$WEB_CACHE/src/${name}_${upstream}".orig.tar.* | grep -v '\.asc$' | head -1)
  local dir="$WEB_WORK/$name"
  rm -rf "$dir"; mkdir -p "$dir"
  tar -C "$dir" --strip-components=1 -xf "$tarball"
  echo "$dir"
}

# emcmake + build + install of a CMake project in $1 with extra options.
web_cmake() {
  local src=$1; shift
  emcmake cmake -S "$src" -B "$src/build-web" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$WEB_PREFIX" -DCMAKE_PREFIX_PATH="$WEB_PREFIX" \
    -DCMAKE_FIND_ROOT_PATH="$WEB_PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_FLAGS="$WEB_LIB_FLAGS" -DCMAKE_CXX_FLAGS="$WEB_LIB_FLAGS" "$@" >"$src/configure.log" 2>&1 ||
    { tail -30 "$src/configure.log"; return 1; }
  cmake --build "$src/build-web" -j "$WEB_JOBS" >"$src/build.log" 2>&1 || { tail -30 "$src/build.log"; return 1; }
  cmake --install "$src/build-web" >/dev/null
}

lib_zlib() {
  local s; s=$(web_unpack zlib)
  (cd "$s" && CFLAGS="$WEB_LIB_FLAGS" emconfigure ./configure --static --prefix="$WEB_PREFIX" >configure.log 2>&1 &&
    emmake make -j "$WEB_JOBS" libz.a >build.log 2>&1 && emmake make install >>build.log 2>&1) ||
    { tail -30 "$s"/*.log; return 1; }
}

lib_libpng() {
  local s; s=$(web_unpack libpng1.6)
  (cd "$s" && CFLAGS="$WEB_LIB_FLAGS" CPPFLAGS="-I$WEB_PREFIX/include" LDFLAGS="-L$WEB_PREFIX/lib -pthread" \
    emconfigure ./configure --prefix="$WEB_PREFIX" --disable-shared --enable-static --disable-tools \
      --host=wasm32-unknown-emscripten >configure.log 2>&1 &&
    emmake make -j "$WEB_JOBS" libpng16.la >build.log 2>&1 &&
    emmake make install-libLTLIBRARIES install-pkgincludeHEADERS install-nodist_pkgincludeHEADERS \
      install-pkgconfigDATA install-header-links install-library-links >>build.log 2>&1) ||
    { tail -30 "$s"/*.log; return 1; }
}

lib_freetype() {
  web_cmake "$(web_unpack freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
    -DPNG_PNG_INCLUDE_DIR="$WEB_PREFIX/include" -DPNG_LIBRARY="$WEB_PREFIX/lib/libpng16.a" \
    -DZLIB_INCLUDE_DIR="$WEB_PREFIX/include" -DZLIB_LIBRARY="$WEB_PREFIX/lib/libz.a"
}

lib_harfbuzz() {
  web_cmake "$(web_unpack harfbuzz)" -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
}

lib_sdl2() {
  web_cmake "$(web_unpack libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON \
    -DSDL_THREADS=ON
}

lib_sdl2_ttf() {
  web_cmake "$(web_unpack libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF \
    -DSDL2_DIR="$WEB_PREFIX/lib/cmake/SDL2"
}

# PNG and JPEG through the bundled single-file decoder, saving PNG through the bundled
# deflate, SVG through the bundled parser.
lib_sdl2_image() {
  web_cmake "$(web_unpack libsdl2-image)" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_SVG=ON \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2_DIR="$WEB_PREFIX/lib/cmake/SDL2"
}

# MP3 through the bundled decoder; WAV built in; nothing needing another library.
lib_sdl2_mixer() {
  web_cmake "$(web_unpack libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2_DIR="$WEB_PREFIX/lib/cmake/SDL2"
}

# The amalgamation is generated with the host's compiler and tclsh, then compiled with emcc.
lib_sqlite3() {
  local s; s=$(web_unpack sqlite3)
  (cd "$s" && ./configure >configure.log 2>&1 && make sqlite3.c >build.log 2>&1 &&
    emcc $WEB_LIB_FLAGS -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_ENABLE_FTS5 \
      -c sqlite3.c -o sqlite3.o >>build.log 2>&1 &&
    emar rcs "$WEB_PREFIX/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$WEB_PREFIX/include/") ||
    { tail -30 "$s"/*.log; return 1; }
}

lib_fmtlib() {
  web_cmake "$(web_unpack fmtlib)" -DFMT_TEST=OFF -DFMT_DOC=OFF
}

lib_nlohmann_json3() {
  web_cmake "$(web_unpack nlohmann-json3)" -DJSON_BuildTests=OFF
}

# libcrypto for SHA-256 (and libssl beside it): OpenSSL's own Configure with emcc as the
# compiler for a generic 32-bit target without assembly.
lib_openssl() {
  local s; s=$(web_unpack openssl)
  (cd "$s" && ./Configure linux-generic32 no-asm no-threads no-shared no-tests no-engine no-dso \
      no-afalgeng no-ui-console --prefix="$WEB_PREFIX" --libdir=lib CC=emcc AR=emar RANLIB=emranlib \
      CFLAGS="$WEB_LIB_FLAGS" >configure.log 2>&1 &&
    make -j "$WEB_JOBS" build_libs >build.log 2>&1 && make install_dev >>build.log 2>&1) ||
    { tail -30 "$s"/*.log; return 1; }
}

# zstd for the compressed bundles: its own Makefile, the static library only, without the
# x86 assembly decoder.
lib_libzstd() {
  local s; s=$(web_unpack libzstd)
  (cd "$s" && emmake make -C lib -j "$WEB_JOBS" libzstd.a CC=emcc AR=emar CFLAGS="$WEB_LIB_FLAGS" ZSTD_NO_ASM=1 \
      >build.log 2>&1 &&
    cp lib/libzstd.a "$WEB_PREFIX/lib/" && cp lib/zstd.h lib/zstd_errors.h lib/zdict.h "$WEB_PREFIX/include/") ||
    { tail -30 "$s"/build.log; return 1; }
}

# FriBidi for the order of right-to-left text: its sources with their generated tables,
# compiled straight with emcc (its build generates the tables with host programs, which
# the release already ships), with the two configuration headers and a pkg-config file.
lib_fribidi() {
  local s; s=$(web_unpack fribidi)
  (cd "$s" && mkdir -p objs "$WEB_PREFIX/include/fribidi" "$WEB_PREFIX/lib/pkgconfig" &&
    sed -e 's/@PACKAGE@/fribidi/; s/@PACKAGE_NAME@/GNU FriBidi/; s|@PACKAGE_BUGREPORT@||' \
      -e 's/@FRIBIDI_VERSION@/1.0.8/; s/@FRIBIDI_MAJOR_VERSION@/1/; s/@FRIBIDI_MINOR_VERSION@/0/' \
      -e 's/@FRIBIDI_MICRO_VERSION@/8/; s/@FRIBIDI_INTERFACE_VERSION@/4/g; s/@SIZEOF_INT@/4/' \
      -e 's/@FRIBIDI_MSVC_BUILD_PLACEHOLDER@/#undef FRIBIDI_BUILT_WITH_MSVC/' \
      lib/fribidi-config.h.in >lib/fribidi-config.h &&
    printf '#define %s 1\n' HAVE_STDLIB_H HAVE_STRING_H HAVE_STRINGS_H HAVE_MEMORY_H HAVE_MEMSET HAVE_MEMMOVE \
      HAVE_STRDUP HAVE_STRINGIZE STDC_HEADERS >config.h &&
    for c in lib/*.c; do
      emcc $WEB_LIB_FLAGS -DHAVE_CONFIG_H -DFRIBIDI_LIB_STATIC -I. -Ilib -c "$c" -o "objs/$(basename "$c" .c).o" ||
        exit 1
    done >build.log 2>&1 &&
    emar rcs "$WEB_PREFIX/lib/libfribidi.a" objs/*.o && cp lib/fribidi*.h "$WEB_PREFIX/include/fribidi/" &&
    printf 'prefix=%s\nName: fribidi\nDescription: Unicode bidirectional algorithm\nVersion: 1.0.8\nCflags: -I${prefix}/include/fribidi -DFRIBIDI_LIB_STATIC\nLibs: -L${prefix}/lib -lfribidi\n' \
      "$WEB_PREFIX" >"$WEB_PREFIX/lib/pkgconfig/fribidi.pc") ||
    { tail -30 "$s"/build.log; return 1; }
}

# Builds every library not yet built into $WEB_PREFIX (a stamp file per library).
web_build_libs() {
  WEB_PREFIX="$WEB_CACHE/libs-$(web_libs_key)"
  WEB_WORK="$WEB_CACHE/work"
  mkdir -p "$WEB_PREFIX/lib" "$WEB_PREFIX/include" "$WEB_PREFIX/stamps" "$WEB_WORK"
  local lib start
  for lib in zlib libpng freetype harfbuzz sdl2 sdl2_ttf sdl2_image sdl2_mixer sqlite3 fmtlib nlohmann_json3 openssl libzstd fribidi; do
    [ -f "$WEB_PREFIX/stamps/$lib" ] && continue
    start=$SECONDS
    echo "  building $lib"
    "lib_$lib" || { echo "web: building $lib failed" >&2; return 1; }
    touch "$WEB_PREFIX/stamps/$lib"
    echo "  $lib: $((SECONDS - start)) s"
  done
  rm -rf "$WEB_WORK"
}
