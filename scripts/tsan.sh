#!/usr/bin/env bash
# ThreadSanitizer run: builds the bundle, the VST3 check and the render host
# with -fsanitize=thread into build-tsan/ and drives the bundle from several
# threads (restores, saves, the editor and playing, real-time and offline;
# offline renders that start at once, with no time to settle) while other
# checkers keep the machine's cores busy. Every report that is not suppressed
# in scripts/tsan.supp (documented JUCE-internal ones only) fails the run.
#
#   scripts/tsan.sh [--build-only] [--runs N] [--load N] [--seconds S]
#
# --runs N     checker runs under ThreadSanitizer (default 2), each followed
#              by two offline renders
# --load N     plain (uninstrumented) checkers running beside them to load the
#              machine (default: the number of cores)
# --seconds S  audio the checker renders per rate, block size and mode
#              (default 0.25: the instrumented bundle runs far slower than
#              real time, and the threads, not the length, are what counts)
#
# The factory content comes from the plain build (build/, made by
# scripts/build.sh first); only the bundle and the checker are instrumented.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVI_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${KAVI_JOBS:-$(nproc)}"
build_only=0; runs=2; load="$(nproc)"; seconds=0.25
while [ "$#" -gt 0 ]; do
    case "$1" in
        --build-only) build_only=1 ;;
        --runs) runs="$2"; shift ;;
        --load) load="$2"; shift ;;
        --seconds) seconds="$2"; shift ;;
        *) echo "tsan.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done

"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NODIRECT=1
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVI_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS="-fsanitize=thread -g1" -DCMAKE_CXX_FLAGS="-fsanitize=thread -g1" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" \
      -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" > /dev/null
cmake --build "$build" -j "$jobs" --target KaviKelvaneRodev_VST3 kavi_vst3_check kavi_render_host
[ "$build_only" = 1 ] && exit 0

KAVI_JOBS="$jobs" "$root/scripts/build.sh" kavi_factory_content_tool KaviKelvaneRodev_VST3 kavi_vst3_check
bundle="$build/PluginProcessor/KaviKelvaneRodev_artefacts/Release/VST3/Kavi Kelvane Rodev.vst3"
work="$build/tsan_work"
rm -rf "$work"; mkdir -p "$work"
export HOME="$work/home"; mkdir -p "$HOME"
export KAVI_SYSTEM_DATA_DIR="$work/system"
"$root/build/tools/factory_content/kavi_factory_content" --tables "$root/tools/factory_content/tables" \
    --engine-base "$KAVI_SYSTEM_DATA_DIR/Morvantix/Ombrelith" > "$work/content.log"

# The machine's cores busy with plain checkers in a HOME of their own (their
# results do not count); they stop after their current run.
plain_checker="$root/build/tools/vst3_check/kavi_vst3_check"
plain_bundle="$root/build/PluginProcessor/KaviKelvaneRodev_artefacts/Release/VST3/Kavi Kelvane Rodev.vst3"
stop_load() { touch "$work/stop_load"; wait; }
trap stop_load EXIT
if [ "$load" -gt 0 ]; then
    cp -a "$HOME" "$work/load_home"
    for i in $(seq 1 "$load"); do
        ( export HOME="$work/load_home"
          while [ ! -e "$work/stop_load" ]; do
              "$plain_checker" "$plain_bundle" --seconds 1 --seed "$i" > /dev/null 2>&1 || true
          done ) &
    done
fi

display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run > /dev/null; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp second_deadlock_stack=1 history_size=4 exitcode=66 halt_on_error=0"
# A run fails on a sanitiser report or error (a crash included), a hang or any
# other abnormal end. The checker's own checks (exit code 1) are listed but do
# not fail it: the instrumented bundle runs several times slower, so the
# instance's bounded waits (30 s for a start-up before an offline block) can
# run out where the plain bundle's never do; the test suite runs the checks
# on the plain bundle.
status=0
run_one() { # log command...
    local log="$1" rc=0; shift
    "$@" > "$log" 2>&1 || rc=$?
    if [ "$rc" != 0 ] && [ "$rc" != 1 ]; then
        echo "$(basename "$log"): ended with exit code $rc"; status=1
    fi
    grep -q "WARNING: ThreadSanitizer\|ERROR: ThreadSanitizer" "$log" && status=1
    return 0
}
for run in $(seq 1 "$runs"); do
    run_one "$work/check_$run.log" "${display[@]}" "$build/tools/vst3_check/kavi_vst3_check" "$bundle" \
        --settle 120 --seed "$run" --seconds "$seconds"
    # Offline bounces that start at once: the first blocks wait for the
    # instance's start-up on its message thread.
    for setup in "48000 1024" "22050 256"; do
        read -r rate block <<< "$setup"
        run_one "$work/render_${run}_$rate.log" "$build/tools/render_host/kavi_render_host" --plugin "$bundle" \
            --demo --bars 1 --rate "$rate" --block "$block" --settle-ms 0 --out "$work/render_${run}_$rate.wav"
    done
done
for log in "$work"/check_*.log "$work"/render_*.log; do
    n="$(grep -c "WARNING: ThreadSanitizer\|ERROR: ThreadSanitizer" "$log" || true)"
    echo "$(basename "$log"): $n report(s), $(grep -c '^FAIL' "$log" || true) failed check(s)"
    grep '^FAIL' "$log" | sed 's/^/    /' || true
done
[ "$status" = 0 ] && echo "tsan: no reports" || echo "tsan: reports, crashes or hangs above (logs in $work)"
exit "$status"
