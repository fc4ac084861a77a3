#!/usr/bin/env bash
# Builds everything and runs every test (GoogleTest suites, the JUCE unit
# tests and the end-to-end render through the built bundle).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVI_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build"
# The editor's tests open windows: one virtual display serves the whole run.
display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    display=(xvfb-run -a -s "-screen 0 1920x1200x24")
fi
"${display[@]}" ctest --output-on-failure -j "${KAVI_JOBS:-$(nproc)}" --timeout 900
