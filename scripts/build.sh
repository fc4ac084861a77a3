#!/usr/bin/env bash
# Configures and builds into build/ (Release). Extra arguments are build
# targets; with none, everything is built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

build="${KAVI_BUILD_DIR:-$root/build}"
# ccache keys on relative paths below the checkout, so that another clone of
# the same sources (CI's, for one) reuses what was compiled before.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# ccache's direct mode does not notice a header that appears where an include
# found nothing before; the preprocessor mode does.
export CCACHE_NODIRECT=1
jobs="${KAVI_JOBS:-$(nproc)}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
if [ "$#" -gt 0 ]; then
    targets=(); for t in "$@"; do targets+=(--target "$t"); done
    cmake --build "$build" -j "$jobs" "${targets[@]}"
else
    cmake --build "$build" -j "$jobs"
fi
