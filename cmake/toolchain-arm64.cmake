# 64-bit ARM (Debian arm64): cmake --preset arm64
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
varnholm_debian_cross(aarch64-linux-gnu aarch64 qemu-aarch64)
