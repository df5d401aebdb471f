#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test: the first memory fault, leak or undefined behaviour ends the
# process at fault and fails its test.
#
# Build dir: BUILD_DIR, else build-asan in the tree. Compiler: CC and CXX (gcc
# and g++ unless set; clang works too).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build-asan}
export CC=${CC:-gcc} CXX=${CXX:-g++}

# The core is built without RTTI and the programs without the C++ run-time,
# which the checks of dynamic types (vptr, and clang's function) need.
sanitizers="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all"
compile_flags="-fno-omit-frame-pointer -g"
if "$CXX" --version | grep -q -i 'free software foundation'; then
  # gcc's flow analysis, changed by the instrumentation, warns of values "maybe
  # used uninitialized" inside the standard library (std::regex,
  # std::function); the normal build keeps that warning an error.
  compile_flags="$compile_flags -Wno-error=maybe-uninitialized"
else
  sanitizers="$sanitizers -fno-sanitize=function"
fi
compile_flags="$sanitizers $compile_flags"
# The programs are linked by the C driver: it must be given the sanitizers
# too, so that it brings their run-time libraries. The sanitizers' run-time
# needs a dynamic link.
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUPGRADE_STATIC=OFF \
  -DCMAKE_C_FLAGS="$compile_flags" -DCMAKE_CXX_FLAGS="$compile_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers"
cmake --build "$build" -j 2

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure -j 2
