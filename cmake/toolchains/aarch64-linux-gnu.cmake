# Cross build for 64-bit ARM Linux with Debian's cross compiler against the sysroot that
# `scripts/setup --cross-arm64` makes (build/sysroot-arm64; $KORVEL_ARM64_SYSROOT overrides it).
# Programs the build runs (the data-set compiler) and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

if(DEFINED ENV{KORVEL_ARM64_SYSROOT})
  set(korvel_sysroot "$ENV{KORVEL_ARM64_SYSROOT}")
else()
  get_filename_component(korvel_sysroot "${CMAKE_CURRENT_LIST_DIR}/../../build/sysroot-arm64" ABSOLUTE)
endif()
if(NOT EXISTS "${korvel_sysroot}/usr/lib/aarch64-linux-gnu")
  message(FATAL_ERROR "no arm64 sysroot at ${korvel_sysroot}: run scripts/setup --cross-arm64")
endif()

set(CMAKE_SYSROOT "${korvel_sysroot}")
# ccache (base_dir) would rewrite --sysroot relative to the scratch folders of CMake's compiler
# checks, which then misread the compiler's implicit include folders (and stop filtering the
# sysroot's /usr/include, breaking libstdc++'s #include_next). The checks run without ccache; the
# build itself keeps it.
set(ENV{CCACHE_DISABLE} 1)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and CMake packages come from the sysroot only; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${korvel_sysroot}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, reading the sysroot's .pc files and prefixing their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${korvel_sysroot}")
set(ENV{PKG_CONFIG_LIBDIR}
    "${korvel_sysroot}/usr/lib/aarch64-linux-gnu/pkgconfig:${korvel_sysroot}/usr/share/pkgconfig:${korvel_sysroot}/usr/lib/pkgconfig")
unset(ENV{PKG_CONFIG_PATH})

# Shared libraries the linked ones depend on are found in the sysroot's library folders.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath-link,${korvel_sysroot}/usr/lib/aarch64-linux-gnu")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -Wl,-rpath-link,${korvel_sysroot}/usr/lib/aarch64-linux-gnu")

# qemu-user runs the target's programs, the loader and libraries coming from the sysroot. The
# emulator is one script in the build folder (no options of its own), so that programs handing
# a command line on (cmake -P scripts, tests starting korvel) pass it through unchanged.
find_program(KORVEL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(KORVEL_QEMU_AARCH64)
  set(korvel_run "${CMAKE_BINARY_DIR}/run-aarch64")
  file(CONFIGURE OUTPUT "${korvel_run}" @ONLY CONTENT "#!/bin/sh
# Runs an aarch64 program of this build under qemu-user, with the sysroot's loader and libraries.
exec '${KORVEL_QEMU_AARCH64}' -L '${korvel_sysroot}' \"$@\"
")
  file(CHMOD "${korvel_run}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${korvel_run}")
endif()
