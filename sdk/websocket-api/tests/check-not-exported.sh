#!/bin/sh
# Fails when libnvrlink exports any symbol of the WebSocket API message set,
# or when the message set is missing from it (the export check would then pass
# for the wrong reason).
set -eu
lib=$1
if [ ! -f "$lib" ]; then
  echo "FAIL: $lib not found; build the nvrlink target first" >&2
  exit 1
fi
if ! grep -q -a 'WebSocketApi.proto' "$lib"; then
  echo "FAIL: $lib does not contain the WebSocketApi.proto schema" >&2
  exit 1
fi
exported=$(nm -D -C --defined-only "$lib" | grep -E 'Halvoran::WebSocketApi|WebSocketApi_2eproto' || true)
if [ -n "$exported" ]; then
  echo "FAIL: $lib exports message set symbols:" >&2
  echo "$exported" | head -20 >&2
  exit 1
fi
echo "OK: $(nm -D --defined-only "$lib" | wc -l) exported symbols, none of the message set"
