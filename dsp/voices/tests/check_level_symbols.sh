#!/bin/sh
# Usage: check_level_symbols.sh <nm> <library archive>
#
# The per-level objects of the library (<stem>_sse2.cpp.o, _sse41, _avx,
# _avx_fma) must not share any global or weak definition: the linker keeps one
# copy of such a symbol for every caller, so a shared inline function compiled
# for AVX could end up running in the SSE2 path. Each level's object must also
# hold code of its own level namespace.
set -u
nm_tool="$1"
archive="$2"

listing=$("$nm_tool" -A --defined-only "$archive") || { echo "nm failed on $archive"; exit 1; }

status=0
for level in sse2 sse41 avx avx_fma; do
    count=$(printf '%s\n' "$listing" | grep -c "_${level}\.cpp\.o:.*N4VDSP[0-9]*level_${level}[0-9]") || true
    if [ "$count" -eq 0 ]; then
        echo "no symbols of namespace level_${level} in the ${level} object"
        status=1
    fi
done

# Global (T D B R) and weak or unique (W V u) definitions of the level objects,
# one line per level and symbol: two objects of the same level (two graphs
# built from the same level code) may share an instance of that level.
shared=$(printf '%s\n' "$listing" \
    | awk '$0 ~ /_(sse2|sse41|avx|avx_fma)\.cpp\.o:/ && ($(NF-1) ~ /^[TDBRWVu]$/) {
               split($1, parts, ":"); member = parts[2];
               level = member; sub(/\.cpp\.o$/, "", level);
               if (level ~ /_avx_fma$/) level = "avx_fma"; else { sub(/.*_/, "", level) }
               print level, $NF }' \
    | sort -u | awk '{ count[$2]++ } END { for (s in count) if (count[s] > 1) print s }')

if [ -n "$shared" ]; then
    echo "symbols defined by more than one level's object:"
    printf '%s\n' "$shared"
    status=1
fi

[ $status -eq 0 ] && echo "level objects share no definitions"
exit $status
