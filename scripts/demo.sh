#!/usr/bin/env bash
# The main job: build the plug-in and the render host, install the VST3 bundle
# into the user's VST3 folder and the factory content for the user, and render
# the demo groove (or a MIDI file given as the first argument) to demo.wav.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KAVI_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" KaviKelvaneRodev_VST3 kavi_render_host

bundle_name="Kavi Kelvane Rodev.vst3"
built="$build/PluginProcessor/KaviKelvaneRodev_artefacts/Release/VST3/$bundle_name"
target_dir="$HOME/.vst3"
mkdir -p "$target_dir"
rm -rf "$target_dir/$bundle_name.new"
cp -R "$built" "$target_dir/$bundle_name.new"
rm -rf "$target_dir/$bundle_name"
mv "$target_dir/$bundle_name.new" "$target_dir/$bundle_name"
echo "Installed $target_dir/$bundle_name"

# The factory kits, pads, samples and effect-rack presets.
"$root/scripts/install-content.sh"

output="${KAVI_DEMO_WAV:-$root/demo.wav}"
# KAVI_DEMO_KIT names another factory kit (the default kit otherwise).
kit=()
if [ -n "${KAVI_DEMO_KIT:-}" ]; then
    kit=(--kit "$HOME/Documents/Ombrelith/Presets/Factory Kits/$KAVI_DEMO_KIT.Ombrelith")
fi
if [ "$#" -gt 0 ]; then
    "$build/tools/render_host/kavi_render_host" --plugin "$target_dir/$bundle_name" --midi "$1" "${kit[@]}" --out "$output"
else
    "$build/tools/render_host/kavi_render_host" --plugin "$target_dir/$bundle_name" --demo "${kit[@]}" --out "$output"
fi
