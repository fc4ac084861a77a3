#!/usr/bin/env bash
# Renders through the real bundle: demo pattern at several rates and block
# sizes, state written and restored, and the host's refusals of bad input.
set -euo pipefail
host="$1"; bundle="$2"; work="$3"; content_tool="$4"; content_tables="$5"
rm -rf "$work"; mkdir -p "$work"
export HOME="$work/home"; mkdir -p "$HOME"
# The engine's machine-wide folder, inside the work folder.
export KAVI_SYSTEM_DATA_DIR="$work/system"

# 0. The factory content, as the demo installs it.
"$content_tool" --tables "$content_tables" --engine-base "$KAVI_SYSTEM_DATA_DIR/Morvantix/Ombrelith" > "$work/content.log"

fail() { echo "FAIL: $*"; exit 1; }

wav_ok() { # file, expected minimum size
    [ -s "$1" ] || fail "no WAV written at $1"
    [ "$(head -c 4 "$1")" = "RIFF" ] || fail "$1 is not a RIFF file"
    [ "$(stat -c %s "$1")" -ge "$2" ] || fail "$1 is shorter than expected"
}

# 1. Demo at 48 kHz, fixed blocks; the state is written after the render.
"$host" --plugin "$bundle" --demo --out "$work/demo.wav" --state-out "$work/state.bin" \
        --component-state-out "$work/component.bin" | tee "$work/demo.log"
wav_ok "$work/demo.wav" $((48000 * 4 * 2 * 3))   # over 4 s of 24-bit stereo
grep -q "^channel 1: peak" "$work/demo.log" || fail "no per-channel report"
# The factory kit sounds on both channels, below full scale.
awk '/^channel [01]: peak/ { if ($4 < 0.05 || $4 > 1.0) bad = 1; n++ } END { exit (n == 2 && ! bad) ? 0 : 1 }' "$work/demo.log" \
    || fail "the demo is silent or clips: $(grep '^channel' "$work/demo.log" | tr '\n' ' ')"
grep -q "real-time factor" "$work/demo.log" || fail "no real-time factor"
[ -s "$work/state.bin" ] || fail "no state written"
# The whole instance is saved: chain, controller configuration, 77 parameters.
[ "$(stat -c %s "$work/state.bin")" -ge 2000 ] || fail "the saved state is too small to hold the instance"
# A fresh instance loads the four factory rack presets into its racks.
for uid in deb377d38d654553bc65bd118c213839 ae1f3a9487bd43fbb5404ab8a4dc54d8 aa9cc4e5ebc247fa9159eafe48362e54 e8f1eef9a4f4434694ba72c077d770a5; do
    grep -aq "$uid" "$work/component.bin" || fail "rack preset $uid is not in the saved state"
done

# 1b. Another factory kit, chosen from the command line, plays and is saved.
kit="$HOME/Documents/Ombrelith/Presets/Factory Kits/Foundry.Ombrelith"
[ -f "$kit" ] || fail "the factory kit $kit was not installed"
kit_uid="$(grep -o 'uuid="[0-9a-f]*"' "$kit" | head -1 | cut -d'"' -f2)"
"$host" --plugin "$bundle" --demo --bars 1 --kit "$kit" --out "$work/kit.wav" --component-state-out "$work/kit.bin" > "$work/kit.log"
awk '/^channel [01]: peak/ { if ($4 < 0.05 || $4 > 1.0) bad = 1; n++ } END { exit (n == 2 && ! bad) ? 0 : 1 }' "$work/kit.log" \
    || fail "the Foundry kit is silent or clips: $(grep '^channel' "$work/kit.log" | tr '\n' ' ')"
grep -aq "$kit_uid" "$work/kit.bin" || fail "the chosen kit is not in the saved state"

# 1c. A kit chosen from the command line renders the same every time, even
#     with no settling time: the state the host changes to choose the kit is
#     the instance's after its start-up, not half of it.
kit="$HOME/Documents/Ombrelith/Presets/Factory Kits/Tight Studio.Ombrelith"
for i in 1 2 3; do
    "$host" --plugin "$bundle" --demo --bars 1 --kit "$kit" --settle-ms 0 --out "$work/kit$i.wav" > "$work/kit$i.log" \
        || { cat "$work/kit$i.log"; fail "render $i with the Tight Studio kit"; }
done
for i in 2 3; do
    cmp -s "$work/kit1.wav" "$work/kit$i.wav" || fail "two renders with the Tight Studio kit differ (take $i)"
done

# 2. The saved state restores, and saving again gives the same bytes.
"$host" --plugin "$bundle" --demo --bars 1 --rate 44100 --block 1 --state-in "$work/state.bin" \
        --state-out "$work/state2.bin" --out "$work/restored.wav" > "$work/restore.log"
wav_ok "$work/restored.wav" 1000
cmp -s "$work/state.bin" "$work/state2.bin" || fail "restored state differs from the saved one"

# 3. Variable block sizes up to 4096 at 96 kHz.
"$host" --plugin "$bundle" --demo --bars 1 --rate 96000 --block 4096 --variable-blocks --out "$work/var.wav" > "$work/var.log"
wav_ok "$work/var.wav" 1000

# 3a. The demo sounds the same whatever the host's blocks: against blocks of
#     512, the difference energy stays below -60 dB. Blocks of 1 and 100
#     begin on the demo's note-offs, which move two samples earlier but never
#     before their block's start: the releases begin up to two samples late
#     (measured -61 dB in process; bound -55 dB).
difference_db() { # test.wav reference.wav: energy of the difference in dB of the reference's
    local a b
    a=$(( $(grep -obUa "data" "$1" | head -1 | cut -d: -f1) + 8 ))
    b=$(( $(grep -obUa "data" "$2" | head -1 | cut -d: -f1) + 8 ))
    paste -d' ' <(od -An -v -t u1 -w3 -j "$a" "$1") <(od -An -v -t u1 -w3 -j "$b" "$2") | awk '
        function s24(x, y, z,  v) { v = x + 256 * y + 65536 * z; return v >= 8388608 ? v - 16777216 : v }
        NF == 6 { p = s24($1, $2, $3); q = s24($4, $5, $6); e += q * q; d += (p - q) * (p - q); n++ }
        END { if (e <= 0 || n == 0) print "inf"; else if (d <= 0) print "-999"; else printf "%.1f\n", 10 * log(d / e) / log(10) }'
}
"$host" --plugin "$bundle" --demo --block 512 --out "$work/blocks512.wav" > "$work/blocks.log"
for spec in "16 -60" "64 -60" "4096 -60" "512 -60 --variable-blocks" "4096 -60 --variable-blocks" "1 -55" "100 -55"; do
    set -- $spec
    "$host" --plugin "$bundle" --demo --block "$1" ${3:-} --out "$work/blocks.wav" > "$work/blocks.log" \
        || { cat "$work/blocks.log"; fail "demo in blocks of $1 ${3:-}"; }
    db="$(difference_db "$work/blocks.wav" "$work/blocks512.wav")"
    echo "demo in blocks of $1 ${3:-} against 512: $db dB"
    awk -v db="$db" -v bound="$2" 'BEGIN { exit (db != "inf" && db + 0 <= bound + 0) ? 0 : 1 }' \
        || fail "the demo in blocks of $1 ${3:-} differs from blocks of 512 by $db dB (bound $2 dB)"
done

# 3b. Rates far from the common ones: the whole chain stays finite (the host
#     fails on any NaN or infinite sample) and still sounds.
for spec in "22050 512" "22050 512 --variable-blocks" "8000 256" "384000 1024 --variable-blocks"; do
    set -- $spec
    "$host" --plugin "$bundle" --demo --bars 1 --rate "$1" --block "$2" ${3:-} > "$work/rate.log" 2>&1 \
        || { cat "$work/rate.log"; fail "render at $1 Hz, blocks of $2 ${3:-}"; }
    awk '/^channel [01]: peak/ { if ($4 < 0.01) bad = 1; n++ } END { exit (n == 2 && ! bad) ? 0 : 1 }' "$work/rate.log" \
        || fail "the demo at $1 Hz is silent: $(grep '^channel' "$work/rate.log" | tr '\n' ' ')"
done

# 4. Load, restore, render and unload back to back with no settling time: the
#    host's thread and the plug-in's message thread must not race.
for i in $(seq 1 20); do
    "$host" --plugin "$bundle" --demo --bars 1 --block 64 --settle-ms 0 --state-in "$work/state.bin" \
            --seconds 0.2 > "$work/race.log" 2>&1 || { tail -5 "$work/race.log"; fail "quick load/unload run $i"; }
done

# 5. Bad input: a clear one-line error and a non-zero exit.
expect_error() { # expected text, arguments...
    local expected="$1"; shift
    if "$host" "$@" > "$work/err.out" 2> "$work/err.txt"; then fail "accepted: $*"; fi
    [ "$(wc -l < "$work/err.txt")" -ge 1 ] || fail "no error printed for: $*"
    grep -q "$expected" "$work/err.txt" || { cat "$work/err.txt"; fail "unexpected error for: $*"; }
}
echo "not midi" > "$work/bad.mid"
expect_error "plug-in bundle not found" --plugin "$work/missing.vst3" --demo
expect_error "cannot read MIDI file" --plugin "$bundle" --midi "$work/bad.mid"
expect_error "cannot read state file" --plugin "$bundle" --demo --state-in "$work/missing.bin"
expect_error "cannot read kit file" --plugin "$bundle" --demo --kit "$work/missing.Ombrelith"
mkdir -p "$work/empty.vst3"
expect_error "no VST3 plug-in could be loaded" --plugin "$work/empty.vst3" --demo

echo "e2e render: all checks passed"
