# The DOS programs: flat 16-bit .COM files (UPGRD121.COM, UPGRDOLD.COM,
# PVUPGRD.COM) made by
# the machine's own GCC in -m16 mode (Debian: gcc-multilib, g++-multilib).
#
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/dos-com.cmake
#   cmake --build build-dos -j 2
#
# GCC's 16-bit code still uses 32-bit registers, so the programs need a 386.
# Nothing of the machine's C library, start-up or libgcc is linked (libgcc's
# code expects protected mode): hosts/dos/runtime/ gives the start-up and the
# few C library functions the compiler may call.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# The compiler checks cannot link a program without our start-up.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(dos_flags "-m16 -march=i386 -ffreestanding -fno-pie -fno-stack-protector -fcf-protection=none")
# Real mode: no unwind tables, 4-byte stack alignment is enough, and no loop
# may become a call of the very memset or memcpy that the runtime defines.
# Arguments in registers make the programs about a tenth smaller; every
# function linked is compiled here, so all agree on it. No frame pointer
# (GCC keeps one in -m16 mode unless told): EBP stays callee-saved, and the
# interrupt stubs keep it. Data aligned as the ABI asks, not to 32 bytes for
# vector loads that 16-bit code never makes. Optimized at link time across
# the core, the program and the host, for size before speed: each .COM file
# must stay within the budget its link script sets
# (hosts/dos/runtime/<NAME>.ld). So only what is called once, or costs no
# more than its call, is inlined; the stack is adjusted as seldom as it can
# be (a 16-bit program's stack is small anyway); values live across a call
# in the registers a function saves, without separate saving code around the
# calls, and a function saves its registers once, at its start; loops keep
# their counters as written. Every function and datum has a section of its
# own also in the link-time compile (these flags are on the link line too),
# so that --gc-sections drops the host calls a program never makes.
string(APPEND dos_flags " -fno-asynchronous-unwind-tables -fno-unwind-tables -mpreferred-stack-boundary=2")
string(APPEND dos_flags " -mregparm=3 -fomit-frame-pointer -malign-data=abi")
string(APPEND dos_flags " -fno-tree-loop-distribute-patterns -U_FORTIFY_SOURCE -flto -fno-inline-small-functions")
string(APPEND dos_flags " -fconserve-stack -fno-caller-saves -fno-shrink-wrap -fno-tree-loop-ivcanon")
string(APPEND dos_flags " -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${dos_flags}")
# The link-time compile takes its level from the link line too.
set(CMAKE_C_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -nostartfiles -static -no-pie")

# This build makes the DOS programs and their test builds
# (tests/dos_test_builds.cmake; UPGRADE_BUILD_TESTS=OFF leaves those out): the
# tests are Linux programs of the Linux build, which runs them in DOSBox
# (scripts/test-dos.sh).
set(UPGRADE_HOST dos CACHE STRING "The host the programs are built for")
set(UPGRADE_STATIC OFF CACHE BOOL "Link the programs statically, without PIE")
