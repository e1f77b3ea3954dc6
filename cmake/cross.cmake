# Shared part of the cross toolchain files (toolchain-<target>.cmake): Debian's
# cross compiler for KIT_TARGET_TRIPLE, the target's libraries and headers from
# a Debian root of the target's architecture given as CMAKE_SYSROOT, the host's
# build tools (protoc, glslangValidator), and the target's programs run under
# qemu-user. `scripts/dev build --target <target>` makes the root and passes it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KIT_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KIT_TARGET_TRIPLE}-g++)
if(NOT CMAKE_SYSROOT)
  message(FATAL_ERROR "Set CMAKE_SYSROOT to a Debian root of the target's "
                      "architecture holding the kit's libraries")
endif()

# Libraries, headers and packages come from the root only; programs run at
# build time (protoc, glslangValidator) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${CMAKE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${CMAKE_SYSROOT}/usr/lib/${KIT_TARGET_TRIPLE}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

# The target's programs (tests, test discovery) run under qemu-user with the
# root's own loader and C library. -E hands the root on to programs a test
# starts itself, which reach qemu through binfmt_misc.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KIT_TARGET_QEMU} -L ${CMAKE_SYSROOT} -E
    QEMU_LD_PREFIX=${CMAKE_SYSROOT})
