#!/usr/bin/env bash
# check-install.sh BUILD_DIR: installs the build into a temporary prefix, builds the installed
# host (examples/installed/) against that prefix alone with pkg-config, and runs it on the
# sample book the build wrote, and builds and runs the host steps (examples/installed/host_steps.cpp)
# the same way. The hosts are C++20 programs, compiled with the build's compiler and its
# sanitizer flags (QZ_HOST_FLAGS, default those of the instrumented test build); the .pc files
# give include folders and defines only, no language option.
# The outside platform libraries that the device provides are played by the stand-ins of the
# build tree: only they are put on the library path, never the build's own libraries.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: check-install.sh BUILD_DIR}" && pwd)"
cxx="${CXX:-$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")}"
flags="${QZ_HOST_FLAGS:--fsanitize=address,undefined -fno-omit-frame-pointer -gline-tables-only}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
# No stand-in of an outside library is installed.
while read -r lib; do
  if [[ -n "$lib" ]] && find "$prefix" -name "$lib" | grep -q .; then
    echo "check-install: the stand-in $lib was installed" >&2
    exit 1
  fi
done < <(find "$build/platform/standins" -name '*.so' -printf '%f\n' | sort -u)
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
# The stand-ins' folders: where the device keeps the outside libraries.
standins="$(find "$build/platform/standins" -name '*.so*' -printf '%h\n' | sort -u | paste -sd:)"

# Every installed library and module finds the libraries it needs in the prefix (through its
# run path) or among the device's libraries.
missing="$(find "$prefix/lib" -name '*.so*' -type f -print0 |
  xargs -0 -n 16 env LD_LIBRARY_PATH="$standins" ldd 2>/dev/null | grep -B1000 'not found' | grep -E '^/|not found' || true)"
if [[ -n "$missing" ]]; then
  echo "check-install: installed libraries miss libraries they need:" >&2
  echo "$missing" >&2
  exit 1
fi

# The .pc files give a host include folders and defines only: a C host of a C library must not
# get a C++ option, nor a C++ host a forced standard.
for pc in "$prefix"/lib/pkgconfig/*.pc; do
  for flag in $(pkg-config --cflags "$(basename "$pc" .pc)"); do
    if [[ "$flag" != -I* && "$flag" != -D* ]]; then
      echo "check-install: $(basename "$pc") gives hosts the option $flag" >&2
      exit 1
    fi
  done
done

# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $flags -o "$work/installed_host" \
  -I"$root/examples/host" "$root/examples/installed/main.cpp" \
  "$root/examples/host/book_document.cpp" "$root/examples/host/page_images.cpp" \
  $(pkg-config --cflags --libs libbookrender) -Wl,-rpath,"$prefix/lib"

LD_LIBRARY_PATH="$standins" ASAN_OPTIONS=detect_leaks=1 \
  "$work/installed_host" "$build/sample-book.cont" "$build/device-fonts" "$work/cache" \
  "$work/pages" >"$work/run.log" || { cat "$work/run.log"; exit 1; }
# The host steps: one renderer driven through its public interface (pages turned, a word hit,
# a caret moved, a viewer opened), built from the installed headers alone.
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $flags -o "$work/host_steps" "$root/examples/installed/host_steps.cpp" \
  $(pkg-config --cflags --libs libbookrender) -Wl,-rpath,"$prefix/lib"
LD_LIBRARY_PATH="$standins" ASAN_OPTIONS=detect_leaks=1 \
  "$work/host_steps" "$build/sample-book.cont" "$build/device-fonts" "$work/steps-cache" \
  >"$work/steps.log" || { cat "$work/steps.log"; echo "check-install: the host steps failed" >&2; exit 1; }
pages=$(find "$work/pages" -name '*.png' | wc -l)
if ((pages == 0)); then
  cat "$work/run.log"
  echo "check-install: the installed host wrote no page" >&2
  exit 1
fi
echo "check-install: $(find "$prefix" -type f | wc -l) files installed; the installed host wrote $pages pages; $(tail -n 1 "$work/steps.log")"
