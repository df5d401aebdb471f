# Cross build of the Windows programs with Debian's MinGW-w64 (the posix
# thread model, which GoogleTest needs for the tests), x86-64 only: under the
# 64-bit Wine a 32-bit program that fails to load still ends with status 0, so
# a 32-bit build could pass its tests falsely.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the cross build run under Wine. `env` runs Wine in its own place
# (no process in between), so a signal sent to a test reaches Wine itself.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all wine)
