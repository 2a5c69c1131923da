#!/usr/bin/env bash
# Installs what is missing, builds the test builds and runs every test with CTest:
#  - the thread-heavy suites under ThreadSanitizer (GCC, only what those suites link);
#  - one clang build with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
#    coverage hooks, whose objects serve both the GoogleTest suites and the fuzz targets:
#    every suite runs, and each fuzzer runs for a few seconds over its seed corpus.
# Both compile each folder's sources in unity batches (see cmake/QzBuild.cmake), and both
# turn warnings into errors; the files changed since the branch point are also compiled one
# by one (scripts/check-includes.py).
# Last, the instrumented build is installed into a temporary prefix and a second host is built
# against that prefix alone and run on the sample book (scripts/check-install.sh).
# Ends with the slowest twenty build steps and tests, and the wall time and the CPU time of each
# phase. Extra arguments go to the last CTest run.
# QZ_JOBS=N limits the builds to N jobs and the test runs to N+1 (default: every core).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="${QZ_JOBS:-$(nproc)}"
build_jobs=""
if [[ -n "${QZ_JOBS:-}" ]]; then build_jobs="-j $QZ_JOBS"; fi
export build_jobs
# A test spends about a fifth of its time waiting (for its display server, bus daemon, child
# processes and timers): one more test than there are jobs keeps the cores busy meanwhile.
test_jobs=$((jobs + 1))

timings=()
cpu_times=()
times_file="$(mktemp)"
children_cpu() {  # sets cpu to the CPU-seconds (user+sys) the commands run so far have used
  times >"$times_file"  # in this shell: a subshell would count only its own children
  cpu=$(tail -n 1 "$times_file" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/);
    printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
}
phase() {  # phase <name> <command>...: runs the command and records how long it took
  local name="$1" start=$SECONDS rc=0 cpu cpu_start
  children_cpu
  cpu_start=$cpu
  shift
  "$@" || rc=$?
  children_cpu
  cpu_times+=("$name $((cpu - cpu_start))s")
  if ((rc != 0)); then
    timings+=("$name $((SECONDS - start))s (failed)")
    exit "$rc"
  fi
  timings+=("$name $((SECONDS - start))s")
}
report() {
  rm -f "$times_file"
  python3 scripts/slowest.py -n 20 build-tsan build-test || true
  echo "test.sh timings: ${timings[*]} (total $SECONDS s, $jobs jobs, $test_jobs test jobs on $(nproc) cores)"
  echo "test.sh CPU-seconds (user+sys): ${cpu_times[*]}"
}
trap report EXIT
has_tests() { ! ctest --test-dir "$1" -N 2>/dev/null | grep -q 'Total Tests: 0'; }
run_tests() { if has_tests "$1"; then ctest --test-dir "$@" --output-on-failure -j "$test_jobs"; fi; }

phase install bash scripts/install-deps.sh
# The renderer's folders include only their own folder and those below it.
phase layers python3 scripts/check-renderer-layers.py --allow scripts/renderer-layers-allowed.txt
# Every use of a sanitizer's interface sits under its sanitizer's guard: the default configure
# (GCC, no sanitizer) links every program, though no build here is made that way.
phase sanitizer-guards python3 scripts/check-sanitizer-guards.py

# The first configure asks pkg-config; the other trees take its answers (scripts/pkg-config-seed.py).
seed=build-tsan/pkg-config-seed.cmake
# Eight consecutive suites of a test program share one process and one CTest test: starting a
# sanitized program costs up to a CPU-second, which per suite was near half the tests' time.
per_test=8
phase tsan-build sh -c "cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_TSAN=ON \
  -DQZ_UNITY=ON -DQZ_SUITES_PER_TEST=$per_test >/dev/null &&
  python3 scripts/pkg-config-seed.py build-tsan/CMakeCache.txt >$seed &&
  cmake --build build-tsan --target qz_tsan_tests $build_jobs"
phase tsan-tests run_tests build-tsan

phase build sh -c "CC=clang CXX=clang++ cmake -C $seed -S . -B build-test -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DQZ_FUZZ=ON -DQZ_TESTS=ON -DQZ_UNITY=ON -DQZ_SUITES_PER_TEST=$per_test \
  >/dev/null &&
  cmake --build build-test $build_jobs"
# Unity batches hide a missing include behind an earlier file of the batch: the files changed
# since the branch point (or, on main, by the last commit) and the includers of changed headers
# are compiled alone, syntax only.
phase include-check python3 scripts/check-includes.py build-test
# What a user's default configure builds (GCC, no unity batches, -Werror): the same changed
# files alone with its flags. Every source of the tree (`--all`) costs several thousand
# CPU-seconds from a cold compiler cache, more than the whole test command may take.
phase gcc-alone sh -c "CC=gcc CXX=g++ cmake -C $seed -S . -B build-gcc -G Ninja >/dev/null &&
  python3 scripts/check-includes.py build-gcc"
phase tests run_tests build-test "$@"

# The build installs as a platform: a host built against the installed prefix alone, with
# pkg-config, renders the sample book (see examples/installed/).
phase install-check bash scripts/check-install.sh build-test
