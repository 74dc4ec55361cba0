# Android (arm64-v8a) build with the NDK, for a machine that has one:
#   cmake -S . -B build/android-arm64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/android-arm64.cmake \
#     -DANDROID_NDK=/path/to/ndk -DKORVEL_ANDROID_DEPS=/path/to/prefix -DKORVEL_BENCH=OFF
# ANDROID_NDK (or $ANDROID_NDK_HOME / $ANDROID_NDK_ROOT) is the NDK folder. KORVEL_ANDROID_DEPS is
# one install prefix holding the libraries the desktop build takes from Debian, built for
# arm64-v8a: OpenCV (its Android SDK's sdk/native/jni config works), SDL2, SDL2_mixer, FreeType,
# FFmpeg, libcurl with OpenSSL, SQLite, libsndfile, fmt, nlohmann-json, CLI11, cpp-httplib,
# stb and GoogleTest; CMake configs and pkg-config files are looked up there only.
# What the port replaces on top of this build is in docs/porting.md.
if(NOT ANDROID_NDK)
  foreach(var ANDROID_NDK_HOME ANDROID_NDK_ROOT)
    if(DEFINED ENV{${var}})
      set(ANDROID_NDK "$ENV{${var}}")
      break()
    endif()
  endforeach()
endif()
if(NOT ANDROID_NDK OR NOT EXISTS "${ANDROID_NDK}/build/cmake/android.toolchain.cmake")
  message(FATAL_ERROR "android-arm64: set ANDROID_NDK (or ANDROID_NDK_HOME) to an NDK folder")
endif()

set(ANDROID_ABI arm64-v8a CACHE STRING "")
# API 26: AAudio and the NDK camera (API 24) and the AHardwareBuffer video frames need at least it.
set(ANDROID_PLATFORM android-26 CACHE STRING "")
# One shared C++ runtime for the app library and the prebuilt libraries it loads.
set(ANDROID_STL c++_shared CACHE STRING "")
# The NDK's clang, with NEON always on for arm64-v8a.
include("${ANDROID_NDK}/build/cmake/android.toolchain.cmake")

if(KORVEL_ANDROID_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH "${KORVEL_ANDROID_DEPS}")
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVEL_ANDROID_DEPS}/lib/pkgconfig:${KORVEL_ANDROID_DEPS}/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  unset(ENV{PKG_CONFIG_PATH})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Fuzz targets are host programs built with the host's clang: not part of a device build.
set(KORVEL_CLANGXX OFF CACHE STRING "")
