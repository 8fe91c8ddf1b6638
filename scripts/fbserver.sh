# Starts and stops a private Firebird server on 127.0.0.1 for the tests (sourced by
# scripts/test). The SYSDBA password of the test server comes from ZORB_TEST_FB_PASSWORD;
# when unset, a throwaway value is made up once per machine and kept (readable by this user
# only) in ZORB_TEST_FB_PASSWORD_FILE, because the security database is one for the whole
# machine: test runs side by side (two checkouts) must not change it under each other.
# It is set through the embedded engine.
fbserver_password() {
  local file=${ZORB_TEST_FB_PASSWORD_FILE:-/var/tmp/zorb-test-fb-password.$(id -u)}
  if [ ! -s "$file" ]; then
    local made
    made=$(head -c 9 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 8)
    (umask 077; set -o noclobber; echo "$made" >"$file") 2>/dev/null || true
  fi
  cat "$file"
}

fbserver_start() {
  local port=${ZORB_TEST_FB_PORT:-3050}
  export ZORB_TEST_FB_PASSWORD=${ZORB_TEST_FB_PASSWORD:-$(fbserver_password)}
  local sec=/var/lib/firebird/3.0/system/security3.fdb
  # Our own server, as the user running the tests (so it can open their temporary
  # databases), on the first free port: a server someone else runs is left alone.
  while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((port + 1)); done
  echo "create or alter user SYSDBA password '$ZORB_TEST_FB_PASSWORD' using plugin Srp; commit;" \
    | isql-fb -q "$sec" >/dev/null
  setsid ${ZORB_FBSERVER_BIN:-/usr/sbin/firebird} -p "$port" >/tmp/zorb-fbserver.log 2>&1 &
  ZORB_FBSERVER_PID=$!
  for _ in $(seq 1 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.1
  done
  export ZORB_TEST_FB_SERVER="127.0.0.1/$port"
  export ISC_USER=SYSDBA
  export ISC_PASSWORD=$ZORB_TEST_FB_PASSWORD
}

# Stops the server: TERM to its process group, up to ZORB_FBSERVER_STOP_WAIT seconds
# (default 10) for it to end, then KILL. A server that ignores TERM (seen now and then,
# waiting in poll for ever) must not hold the test run.
fbserver_stop() {
  local pid=${ZORB_FBSERVER_PID:-}
  [ -n "$pid" ] || return 0
  ZORB_FBSERVER_PID=
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  local tenths=$(( ${ZORB_FBSERVER_STOP_WAIT:-10} * 10 ))
  while [ "$tenths" -gt 0 ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.1
    tenths=$((tenths - 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "fbserver: no end after TERM, killing process group $pid" >&2
    kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  return 0
}
