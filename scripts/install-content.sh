#!/usr/bin/env bash
# Installs the factory content (kits, pad presets, effect-rack presets,
# samples, tunings and the drum engine's user settings) for the current HOME,
# building the generator first when needed. Running it again rewrites the
# same files.
#
#   scripts/install-content.sh [--engine-base DIR]
#
# The drum engine's factory folder gets its default pad preset, step patterns
# and factory settings files (DIR/Resources and DIR/Settings). The engine
# looks for it in the machine-wide data folder,
# ${KAVI_SYSTEM_DATA_DIR:-/usr/local/share}/Morvantix/Ombrelith, the default
# here; without the rights to write there only the user's folders are filled
# (the kits play the same; the pads' start-up defaults stay the engine's own).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVI_BUILD_DIR:-$root/build}"

engine_base="${KAVI_SYSTEM_DATA_DIR:-/usr/local/share}/Morvantix/Ombrelith"
while [ "$#" -gt 0 ]; do
    case "$1" in
        --engine-base) engine_base="${2:?--engine-base needs a folder}"; shift 2 ;;
        *) echo "usage: $0 [--engine-base DIR]" >&2; exit 2 ;;
    esac
done

"$root/scripts/build.sh" kavi_factory_content_tool

args=(--tables "$root/tools/factory_content/tables")
if mkdir -p "$engine_base" 2> /dev/null && [ -w "$engine_base" ]; then
    args+=(--engine-base "$engine_base")
else
    echo "Note: $engine_base cannot be written; installing the user's content only."
fi
"$build/tools/factory_content/kavi_factory_content" "${args[@]}"
