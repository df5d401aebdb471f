# The WebAssembly module (upgrade.wasm): the three programs on the memory host, for
# clang's wasm32 target and wasm-ld, with no C library, no C++ library and no
# other runtime (Debian: clang, lld, llvm for llvm-ar).
#
#   cmake --preset wasm && cmake --build --preset wasm    # build-wasm/upgrade.wasm
#
# The module's exports are entry_points/wasm_module.cpp; the few C library
# functions the compiler may call are hosts/freestanding/memory_functions.c.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32)
set(CMAKE_CXX_COMPILER_TARGET wasm32)
# The libraries are archives that wasm-ld reads: the archiver must index
# WebAssembly objects.
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
# The compiler checks cannot link a program without exports.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Optimized at link time across the core, the programs and the memory host:
# the module must stay within its budget, which the build checks
# (UPGRADE_WASM_BUDGET below).
set(CMAKE_C_FLAGS_INIT "-flto -ffreestanding -nostdlib -mbulk-memory")
set(CMAKE_CXX_FLAGS_INIT "-flto -ffreestanding -nostdlib -mbulk-memory -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-flto -nostdlib")

# upgrade.wasm may not be larger: a build that makes it larger fails.
set(UPGRADE_WASM_BUDGET 24576 CACHE STRING "The most bytes upgrade.wasm may have (24 KiB)" FORCE)

# This build makes the module only: its tests are the end-to-end cases that
# the Linux build runs on it in Node (ctest -L wasm there).
set(UPGRADE_HOST memory CACHE STRING "The host the programs are built for")
set(UPGRADE_STATIC OFF CACHE BOOL "Link the programs statically, without PIE")
set(UPGRADE_BUILD_TESTS OFF CACHE BOOL "Build the tests")
