#!/usr/bin/env bash
# Runs scripts/try.sh and checks that each example program received packets
# from the stand-alone test recorder, in order, and logged no warning or
# error (such as a packet that found no one to take it after a program had
# left its playback running). try.sh waits for the recorder to end, so a
# recorder that does not stop shows as a time-out.
#   TryTest.sh <source dir> <build dir>
set -euo pipefail
out=$(BUILD_DIR="$2" PLAY_SECONDS=2 "$1/scripts/try.sh" 2>&1)
echo "$out"
fail() { echo "FAILED: $*"; exit 1; }
for program in nvrlink_example_play nvrlink_example_play_c; do
    section=$(echo "$out" | awk -v want="== $program" '$0 == want {on = 1; next} /^== / {on = 0} on')
    times=$(echo "$section" | sed -n 's/^packet time=\([0-9]*\) ms.*/\1/p')
    [[ $(echo "$times" | grep -c .) -ge 3 ]] || fail "$program received fewer than 3 packets"
    # 40 ms apart, as the recorder pushes them at normal speed.
    echo "$times" | awk 'NR > 1 && $1 != prev + 40 {bad = 1} {prev = $1} END {exit bad}' ||
        fail "$program: packet times not 40 ms apart"
done
if echo "$out" | grep -E '^\[(warning|error)\]'; then
    fail "a program logged the records above"
fi
echo "try.sh: both programs played"
