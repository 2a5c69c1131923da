#!/usr/bin/env bash
# Main job: installs what is missing, builds every deliverable and runs the example host, which
# writes every page of the book as PNG into build/pages/600x800/ and build/pages/1072x1448/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
# Unity builds, like the tests: each folder compiles in batches (see cmake/QzBuild.cmake).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TESTS=OFF -DQZ_UNITY=ON
cmake --build build
exec build/examples/host/example_host "${@:-build/sample-book.cont}"
