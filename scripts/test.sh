#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test with CTest:
# ThreadSanitizer tests, each fuzzer for a few seconds over its seed corpus, then the
# AddressSanitizer/UndefinedBehaviorSanitizer suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc)"
bash scripts/install-deps.sh

has_tests() { ! ctest --test-dir "$1" -N 2>/dev/null | grep -q 'Total Tests: 0'; }

# ThreadSanitizer: only the thread-heavy suites.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_TSAN=ON >/dev/null
cmake --build build-tsan --target qz_tsan_tests
if has_tests build-tsan; then
  ctest --test-dir build-tsan --output-on-failure -j "$jobs"
fi

# libFuzzer targets, each run briefly over its seed corpus.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_FUZZ=ON -DQZ_TESTS=OFF >/dev/null
cmake --build build-fuzz --target qz_fuzzers
if has_tests build-fuzz; then
  ctest --test-dir build-fuzz --output-on-failure -j "$jobs"
fi

# The main suite under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$jobs" "$@"
