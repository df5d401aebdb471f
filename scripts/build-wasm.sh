#!/usr/bin/env bash
# Builds web/upgrade.wasm: the three programs on the memory host, from the same
# sources as the native programs, for clang's wasm32 target and wasm-ld, with
# no C library and no other runtime (Debian: clang, lld).
#   scripts/build-wasm.sh [OUTPUT]      (default: web/upgrade.wasm)
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-web/upgrade.wasm}
build=build-wasm
mkdir -p "$build"

# The core includes <initializer_list>, a header of the C++ library that needs
# only the library's configuration headers (macros), which sit in the build
# machine's target directory: both folders are taken from g++'s own search.
header_folder() {
  echo "#include <$1>" | g++ -std=c++20 -x c++ -E -H - 2>&1 >/dev/null | sed -n 's/^\. //p' | head -n 1 | xargs dirname
}
cxx_library=$(header_folder initializer_list)
cxx_config=$(dirname "$(header_folder bits/c++config.h)")

flags=(--target=wasm32 -Os -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -mbulk-memory -ffunction-sections -fdata-sections
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
# The configuration would take in the C library's headers for the operating
# system's part, which a module with no operating system does without.
cxx_flags=(-std=c++20 -D_GLIBCXX_OS_DEFINES -isystem "$cxx_library" -isystem "$cxx_config" -Icommon -Ihosts/memory -Iupgrade121 -Iupgradeold -Ipalvorin-upgrade)
sources=(common/*.cpp upgrade121/*.cpp upgradeold/*.cpp palvorin-upgrade/*.cpp hosts/memory/memory_host.cpp hosts/memory/wasm_module.cpp)
objects=()
for source in "${sources[@]}"; do
  [[ $(basename "$source") == main.cpp ]] && continue
  object=$build/$(echo "${source%.cpp}" | tr / _).o
  clang++ "${flags[@]}" "${cxx_flags[@]}" -c "$source" -o "$object"
  objects+=("$object")
done
clang "${flags[@]}" -std=c11 -c hosts/memory/wasm_runtime.c -o "$build/wasm_runtime.o"
objects+=("$build/wasm_runtime.o")
wasm-ld --no-entry --gc-sections --strip-all -O2 --lto-O2 \
  --export-dynamic --allow-undefined-file=/dev/null \
  "${objects[@]}" -o "$output"
echo "$output: $(stat -c %s "$output") bytes"
