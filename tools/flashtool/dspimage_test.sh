#!/bin/sh
# flashtool dspimage: writes the simulated DSP's program into a new flash
# image, records its size in DSP_SIZE, and refuses bad arguments.
set -u
tool="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$tool" create "$dir/f.bin" >/dev/null || fail "create"
out=$("$tool" dspimage "$dir/f.bin" --words 128 --seed 5) || fail "dspimage: $out"
size=$(echo "$out" | sed -n 's/.*DSP_SIZE=\([0-9]*\).*/\1/p')
[ -n "$size" ] || fail "no size in: $out"
"$tool" env "$dir/f.bin" | grep -q "^DSP_SIZE[[:space:]]*$size\$" || fail "DSP_SIZE is not $size"
# a second image replaces the first
out=$("$tool" dspimage "$dir/f.bin" --words 64) || fail "second dspimage"
"$tool" env "$dir/f.bin" | grep -q "^DSP_SIZE" || fail "DSP_SIZE missing after the second image"
"$tool" dspimage "$dir/f.bin" --words 0 >/dev/null 2>&1
[ $? -eq 2 ] || fail "--words 0 accepted"
"$tool" dspimage "$dir/f.bin" --bogus >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown argument accepted"
echo "flashtool dspimage: ok"
