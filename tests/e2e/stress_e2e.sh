#!/usr/bin/env bash
# The bundle under load: several VST3 checks and offline renders run side by
# side, so that every core is busy while each instance starts, restores,
# saves, plays from several threads and renders. Every check must pass, no
# run may hang, and every render must sound on both channels (an offline
# bounce is never silent because the start-up was slow). Twice on machines of
# four cores or more, once on smaller ones (where three slots already take
# every core for minutes).
#
#   stress_e2e.sh CHECKER BUNDLE RENDER_HOST WORK CONTENT_TOOL TABLES [SLOTS] [ROUNDS]
set -euo pipefail
checker="$1"; bundle="$2"; host="$3"; work="$4"; content_tool="$5"; content_tables="$6"
slots="${7:-${KAVI_STRESS_SLOTS:-$(( $(nproc) < 3 ? 3 : $(nproc) ))}}"
rounds="${8:-${KAVI_STRESS_ROUNDS:-$(( $(nproc) < 4 ? 1 : 2 ))}}"
rm -rf "$work"; mkdir -p "$work"

fail() { echo "FAIL: $*"; exit 1; }

# The factory content once; each slot gets its own copy of the HOME, so that
# the instances share nothing but the machine.
base="$work/base"
mkdir -p "$base/home"
HOME="$base/home" "$content_tool" --tables "$content_tables" \
    --engine-base "$base/system/Morvantix/Ombrelith" > "$work/content.log"

sounds() { # log: both channels between -26 dBFS and full scale
    awk '/^channel [01]: peak/ { if ($4 < 0.05 || $4 > 1.0) bad = 1; n++ } END { exit (n == 2 && ! bad) ? 0 : 1 }' "$1"
}

# One slot: a VST3 check (restores, saves, offline bounces right after a
# restore, the editor and playing from several threads), then offline renders
# with no settling time at 48 and 22.05 kHz (blocks of 1024 and 256).
run_slot() { # slot round
    local dir="$work/slot$1_$2"
    mkdir -p "$dir"
    cp -a "$base/home" "$dir/home"
    cp -a "$base/system" "$dir/system"
    export HOME="$dir/home" KAVI_SYSTEM_DATA_DIR="$dir/system"
    timeout 600 "$checker" "$bundle" --settle 60 --seed "$(( $1 * 7 + $2 ))" > "$dir/check.log" 2>&1 \
        || { echo "slot $1 round $2: the VST3 check failed (exit $?)"; grep -E '^FAIL' "$dir/check.log" | head -5; return 1; }
    local rate block
    for setup in "48000 1024" "22050 256"; do
        read -r rate block <<< "$setup"
        timeout 300 "$host" --plugin "$bundle" --demo --bars 1 --rate "$rate" --block "$block" --settle-ms 0 \
                --out "$dir/quick_$rate.wav" > "$dir/quick_$rate.log" 2>&1 \
            || { echo "slot $1 round $2: render at $rate Hz failed"; tail -3 "$dir/quick_$rate.log"; return 1; }
        sounds "$dir/quick_$rate.log" \
            || { echo "slot $1 round $2: the render at $rate Hz is silent or clips:"; grep '^channel' "$dir/quick_$rate.log"; return 1; }
    done
    return 0
}

for round in $(seq 1 "$rounds"); do
    pids=()
    for slot in $(seq 1 "$slots"); do
        run_slot "$slot" "$round" > "$work/slot${slot}_$round.out" 2>&1 &
        pids+=("$!")
    done
    status=0
    for i in "${!pids[@]}"; do
        if ! wait "${pids[$i]}"; then
            status=1
            cat "$work/slot$((i + 1))_$round.out"
        fi
    done
    [ "$status" = 0 ] || fail "round $round of $rounds with $slots slots side by side"
    echo "round $round: $slots checks and $((slots * 2)) renders side by side passed"
done
echo "e2e stress: all checks passed"
