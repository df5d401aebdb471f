#!/usr/bin/env bash
# Builds everything under AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test: the first memory fault, leak or undefined behaviour ends the
# process at fault and fails its test.
#
# The preset sanitize (build-asan/). Compiler: CC and CXX (gcc and g++ unless
# set; clang works too).
set -euo pipefail
cd "$(dirname "$0")/.."
export CC=${CC:-gcc} CXX=${CXX:-g++}

# The workflow preset sanitize holds the flags for gcc: the core is built
# without RTTI and the programs without the C++ run-time, which the checks of
# dynamic types (vptr) need; the programs are linked by the C driver, which
# must be given the sanitizers too to bring their run-time libraries, and that
# run-time needs a dynamic link. gcc's flow analysis, changed by the
# instrumentation, warns of values "maybe used uninitialized" inside the
# standard library; the normal build keeps that warning an error. clang
# (sanitize-clang) has no such warning but a check of function types, which
# needs RTTI as well.
preset=sanitize
if ! "$CXX" --version | grep -q -i 'free software foundation'; then preset=sanitize-clang; fi
source scripts/parallel.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
cmake --workflow --preset "$preset"
