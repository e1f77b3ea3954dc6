# Cross build for 64-bit Arm (arm64). See cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KIT_TARGET_TRIPLE aarch64-linux-gnu)
set(KIT_TARGET_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
