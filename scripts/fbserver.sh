# Starts and stops a private Firebird server on 127.0.0.1 for the tests (sourced by
# scripts/test). The SYSDBA password of the test server comes from ZORB_TEST_FB_PASSWORD
# (a throwaway value is made up when unset); it is set through the embedded engine.
fbserver_start() {
  local port=${ZORB_TEST_FB_PORT:-3050}
  export ZORB_TEST_FB_PASSWORD=${ZORB_TEST_FB_PASSWORD:-$(head -c 9 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 8)}
  local sec=/var/lib/firebird/3.0/system/security3.fdb
  # Our own server, as the user running the tests (so it can open their temporary
  # databases), on the first free port: a server someone else runs is left alone.
  while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
  echo "create or alter user SYSDBA password '$ZORB_TEST_FB_PASSWORD' using plugin Srp; commit;" \
    | isql-fb -q "$sec" >/dev/null
  setsid /usr/sbin/firebird -p "$port" >/tmp/zorb-fbserver.log 2>&1 &
  ZORB_FBSERVER_PID=$!
  for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.1
  done
  export ZORB_TEST_FB_SERVER="127.0.0.1/$port"
  export ISC_USER=SYSDBA
  export ISC_PASSWORD=$ZORB_TEST_FB_PASSWORD
}

fbserver_stop() {
  if [ -n "${ZORB_FBSERVER_PID:-}" ]; then
    kill "$ZORB_FBSERVER_PID" 2>/dev/null || true
    wait "$ZORB_FBSERVER_PID" 2>/dev/null || true
  fi
}
