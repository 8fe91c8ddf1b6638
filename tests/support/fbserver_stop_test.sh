#!/usr/bin/env bash
# The test server's stop ends in bounded time even when the server ignores TERM: a stand-in
# server that traps TERM is stopped by KILL after the wait.
set -euo pipefail
source "$1"
fake=$(mktemp)
trap 'rm -f "$fake"' EXIT
printf '#!/usr/bin/env bash\ntrap "" TERM\nwhile true; do sleep 1; done\n' >"$fake"
chmod +x "$fake"
setsid "$fake" &
ZORB_FBSERVER_PID=$!
sleep 0.3
start=$(date +%s)
ZORB_FBSERVER_STOP_WAIT=1 fbserver_stop 2>/dev/null
elapsed=$(( $(date +%s) - start ))
if kill -0 "$ZORB_FBSERVER_PID" 2>/dev/null || pgrep -f "$fake" >/dev/null; then
  echo "the server still runs after fbserver_stop" >&2
  exit 1
fi
# A generous bound: the point is that it ends, not how fast.
if [ "$elapsed" -gt 30 ]; then
  echo "fbserver_stop took ${elapsed}s" >&2
  exit 1
fi
echo "stopped in ${elapsed}s"
