#!/bin/sh
# The I/O benchmarks without their peers: each run fails and names the
# missing one, instead of passing over it.
#   MissingPeerTest.sh <qor_protocol_io_bench>
bench=$1
status=0
# <expected text> <benchmark filter> <environment entry>
check() {
    out=$(env "$3" "$bench" --benchmark_filter="$2" 2>&1)
    rc=$?
    if [ $rc -eq 0 ] || ! printf '%s' "$out" | grep -q "$1"; then
        echo "with $3, $2 exited with $rc, without \"$1\":"
        echo "$out"
        status=1
    fi
}
check "Node's ws package" 'BM_WebsocketReceive/1024' NODE_PATH=/nonexistent
check "wrk is missing" 'BM_SimpleServerUnderWrk' PATH=/nonexistent
exit $status
