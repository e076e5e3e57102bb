# Cross-building for 64-bit Windows with Debian's MinGW-w64, posix-thread variant (std::thread
# and std::mutex need it). Used by scripts/windows/deps.sh and scripts/windows/build.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALMORA_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TALMORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALMORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALMORA_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TALMORA_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TALMORA_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot (zlib) and the folders named in
# CMAKE_PREFIX_PATH (the cross-built libraries); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TALMORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Windows programs are run with Wine on the build machine (try_run, gtest discovery).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
