#!/usr/bin/env bash
# Builds the readers' libFuzzer targets (clang; AddressSanitizer, and UBSan
# where their build adds it) and runs each for a while on a scratch copy of its
# committed corpus.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET ...]
#
# TARGET is a reader's name: the documents a user or a host hands the
# plug-in (host_state, engine_chunk, preset_file, rack_document, pattern_file,
# library_files, sample_metadata), the foundation's XML and chunk files
# (xml_reader, chunk_file_reader) and the sample and tuning files (Wav, Tun);
# all when none is given. Each runs SECONDS (default 180) in its own process,
# PARALLEL of them side by side (default KAVI_JOBS or 2). New inputs go to
# build/fuzz/<target>/corpus, crashes to build/fuzz/<target>/ with the whole
# log beside them; nothing is added to the committed corpora by itself
# (minimise a crash with `<fuzzer> -minimize_crash=1 -runs=10000 CRASH` and
# commit it there, so that the normal test run replays it). Exits non-zero
# when any target found something.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
seconds=180
parallel="${KAVI_JOBS:-2}"
while getopts "t:j:" option; do
    case "$option" in
        t) seconds="$OPTARG" ;;
        j) parallel="$OPTARG" ;;
        *) sed -n '2,18p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
documents=(host_state engine_chunk preset_file rack_document pattern_file library_files sample_metadata)
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=("${documents[@]}" xml_reader chunk_file_reader Wav Tun)

where() { # name: the build target, the binary and the seed corpus
    case "$1" in
        xml_reader|chunk_file_reader)
            echo "kavi_foundation_fuzzers $build/foundation/fuzz-build/kavi_fuzz_$1 $root/foundation/tests/corpus" ;;
        Wav|Tun)
            echo "kavi_dsp_support_fuzzers $build/dsp/support/tests/fuzz/kavi_fuzz_$1 $root/dsp/support/tests/corpus" ;;
        *)
            [[ " ${documents[*]} " == *" $1 "* ]] || return 1
            echo "kavi_document_reader_fuzzers $build/tests/fuzz/libfuzzer/kavi_fuzz_$1 $root/tests/fuzz/corpus" ;;
    esac
}

command -v clang++ > /dev/null || { echo "fuzz.sh: clang++ is needed (apt-get install clang)"; exit 1; }
[ -f "$build/build.ninja" ] || KAVI_JOBS="$parallel" "$root/scripts/build.sh" > /dev/null
build_targets=()
for name in "${targets[@]}"; do
    read -r target _ _ <<< "$(where "$name")" || { echo "fuzz.sh: no target $name"; exit 2; }
    [[ " ${build_targets[*]} " == *" $target "* ]] || build_targets+=("$target")
done
cmake --build "$build" --target "${build_targets[@]}" -j "$parallel" > "$build/fuzz-build.log" 2>&1 \
    || { tail -20 "$build/fuzz-build.log"; echo "fuzz.sh: the fuzzers did not build (log: $build/fuzz-build.log)"; exit 1; }

# Reports with whole stacks, heap checks on every free, and the process ends
# on the first one; leaks are not looked for (the readers' statics live on).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:malloc_context_size=30:fast_unwind_on_malloc=0:check_malloc_usable_size=1:detect_stack_use_after_return=1:strict_string_checks=1}"

run_target() { # name
    local name="$1" dir="$build/fuzz/$1" target binary seeds
    read -r target binary seeds <<< "$(where "$name")"
    mkdir -p "$dir/corpus"
    cp -n "$seeds"/* "$dir/corpus/" 2> /dev/null || true
    local status=0
    (cd "$dir" && timeout $((seconds + 300)) "$binary" \
        -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 \
        -artifact_prefix="$dir/" corpus > "$dir/run.log" 2>&1) || status=$?
    local stats
    stats="$(grep -E '^stat::number_of_executed_units' "$dir/run.log" | awk '{ print $2 }')"
    if [ "$status" = 0 ]; then
        echo "PASS $name: ${stats:-?} inputs in ${seconds} s"
    else
        echo "FAIL $name (exit $status): $(grep -m1 -E 'ERROR|SUMMARY|deadly signal|timeout' "$dir/run.log" || true)"
        ls "$dir"/crash-* "$dir"/timeout-* "$dir"/oom-* 2> /dev/null | sed 's/^/    /'
        echo "    log: $dir/run.log"
    fi
    return "$status"
}

failed=0
running=0
results="$(mktemp)"
for name in "${targets[@]}"; do
    read -r _ binary _ <<< "$(where "$name")"
    [ -x "$binary" ] || { echo "fuzz.sh: $binary was not built"; exit 2; }
    (run_target "$name" >> "$results") &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
cat "$results"
rm -f "$results"
[ "$failed" = 0 ] && echo "fuzz: every target ran clean for ${seconds} s" || echo "fuzz: a target found a fault"
exit "$failed"
