# 64-bit ARM Linux with Debian's cross compiler; programs (tests, the generator) run under qemu-user.
#
# The arm64 libraries come from one of two places:
# - BB_ARM64_SYSROOT (cache variable or environment): a folder with Debian's arm64 packages unpacked
#   into it, as scripts/test-arm64 makes one, which leaves the machine's own packages untouched;
# - otherwise the machine's multiarch folders, after `dpkg --add-architecture arm64` and installing the
#   `:arm64` development packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

if(NOT DEFINED BB_ARM64_SYSROOT AND DEFINED ENV{BB_ARM64_SYSROOT})
    set(BB_ARM64_SYSROOT "$ENV{BB_ARM64_SYSROOT}")
endif()
set(BB_ARM64_SYSROOT "${BB_ARM64_SYSROOT}" CACHE PATH "Unpacked arm64 packages (empty: the machine's multiarch folders)")
# try_compile projects read the toolchain file again: hand the folder on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BB_ARM64_SYSROOT)

if(BB_ARM64_SYSROOT)
    set(CMAKE_SYSROOT "${BB_ARM64_SYSROOT}")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "${BB_ARM64_SYSROOT}")
    set(ENV{PKG_CONFIG_LIBDIR}
        "${BB_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${BB_ARM64_SYSROOT}/usr/share/pkgconfig")
    # The loader and every library the programs need are found under the folder, not in the host's /lib.
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${BB_ARM64_SYSROOT}")
    # A library's own dependencies are looked up inside the folder at link time too.
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${BB_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
    set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${BB_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu")
else()
    set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
    set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
endif()

# Headers and libraries for the target only; programs (pkg-config, the generator run at build time) from
# the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
