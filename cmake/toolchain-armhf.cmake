# 32-bit ARM with hardware floating point (Debian armhf): cmake --preset armhf
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
varnholm_debian_cross(arm-linux-gnueabihf armv7l qemu-arm)
