# Cross build for 32-bit Armv7 with hardware floating point (armhf). See
# cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KIT_TARGET_TRIPLE arm-linux-gnueabihf)
set(KIT_TARGET_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
