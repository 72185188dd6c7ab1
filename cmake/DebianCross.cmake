# Shared by the toolchain files: a cross build with Debian's cross compiler for the GNU
# triplet `triplet`, against that architecture's libraries as Debian's multiarch packages
# install them (apt-get install libpng-dev:arm64 ...): under /usr/lib/<triplet>, beside
# this machine's own. The tests, and test discovery, run under qemu's user-mode emulator.
macro(varnholm_debian_cross triplet processor qemu)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)

  # No sysroot: the cross compiler searches /usr/include/<triplet> and /usr/lib/<triplet>
  # itself, and CMake's find_* look in lib/<triplet> by the triplet the compiler reports.
  # pkg-config has no such notion; it is pointed at the target's .pc files alone.
  set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${triplet}/pkgconfig:/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")

  # The target's own libc comes with those packages, so the programs run against the very
  # files the package depends on, found where the target would find them: -L / rather than
  # the cross compiler's /usr/<triplet>, and never qemu's default of /etc/qemu-binfmt.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu} -L /)
endmacro()
