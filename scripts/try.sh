#!/usr/bin/env bash
# Tries the SDK by hand: starts the stand-alone test recorder on loopback,
# plays its channel "cam" with each example program for a few seconds,
# prints what arrived and stops the recorder.
#   BUILD_DIR=<folder> (default: the checkout's build)   PLAY_SECONDS=<n> (default: 2)
set -euo pipefail
build=${BUILD_DIR:-$(dirname "$0")/../build}
[[ $build == /* ]] || build=$PWD/$build
seconds=${PLAY_SECONDS:-2}
recorder="$build/tests/recorder/nvrlink_recorder"
examples=(nvrlink_example_play nvrlink_example_play_c)
for program in "$recorder" "${examples[@]/#/$build/examples/}"; do
    if [[ ! -x $program ]]; then
        echo "try.sh: $program is missing; build first (./scripts/setup.sh)" >&2
        exit 1
    fi
done

# The programs write ./log, ./Config and ./Temp: keep them out of the tree.
work=$(mktemp -d)
recorder_pid=
cleanup() {
    # The recorder serves until its standard input closes.
    if [[ -n $recorder_pid ]]; then
        exec {to_recorder}>&-
        wait "$recorder_pid" || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

mkfifo to_recorder
"$recorder" < to_recorder > port &
recorder_pid=$!
exec {to_recorder}> to_recorder
for _ in $(seq 100); do
    [[ -s port ]] && break
    sleep 0.1
done
port=$(head -n 1 port)
if [[ -z $port ]]; then
    echo "try.sh: the test recorder did not start" >&2
    exit 1
fi
echo "test recorder on 127.0.0.1:$port (user admin, password secret)"

status=0
for program in "${examples[@]}"; do
    echo "== $program"
    "$build/examples/$program" 127.0.0.1 "$port" admin secret dev1 cam "$seconds" || status=$?
done
exit "$status"
