#!/usr/bin/env bash
# The outside VST3 conformance check on the built bundle, with the factory
# content installed in a fresh HOME: the first instance is left to finish its
# start-up (default kit and the four effect-rack presets), and every check then
# runs on an instance whose racks hold their effects.
set -euo pipefail
checker="$1"; bundle="$2"; work="$3"; content_tool="$4"; content_tables="$5"
rm -rf "$work"; mkdir -p "$work"
export HOME="$work/home"; mkdir -p "$HOME"
export KAVI_SYSTEM_DATA_DIR="$work/system"

"$content_tool" --tables "$content_tables" --engine-base "$KAVI_SYSTEM_DATA_DIR/Morvantix/Ombrelith" > "$work/content.log"

status=0
"$checker" "$bundle" --settle 60 --settled-state-out "$work/settled.bin" | tee "$work/check.log" || status=$?

fail() { echo "FAIL: $*"; exit 1; }
[ -s "$work/settled.bin" ] || fail "no settled state written"
for uid in deb377d38d654553bc65bd118c213839 ae1f3a9487bd43fbb5404ab8a4dc54d8 aa9cc4e5ebc247fa9159eafe48362e54 e8f1eef9a4f4434694ba72c077d770a5; do
    grep -aq "$uid" "$work/settled.bin" || fail "the instance under check did not load rack preset $uid"
done
exit "$status"
