#!/usr/bin/env bash
# Stops a throw-away cluster that scripts/start-postgres.sh started and removes its folder.
# Only a cluster in a folder of start-postgres.sh listening on the URL's port is touched; any
# other server on that port is left alone.
# Usage: scripts/stop-postgres.sh URL
set -euo pipefail

url=${1:?usage: stop-postgres.sh URL}
port=$(sed -n 's|^postgresql://[^/:]*:\([0-9]*\)/.*|\1|p' <<<"$url")
if [ -z "$port" ]; then
  echo "stop-postgres: no port in $url" >&2
  exit 1
fi
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)

for pidfile in /tmp/tarvel-pg.*/data/postmaster.pid; do
  [ -f "$pidfile" ] || continue
  # The fourth line of postmaster.pid is the port the server listens on.
  [ "$(sed -n 4p "$pidfile")" = "$port" ] || continue
  data=$(dirname "$pidfile")
  # A folder left by a run that never stopped its server (the machine went down) keeps a pid
  # file naming a process that is gone, or by now another process: such a folder is removed
  # and the search goes on for the server that listens on the port.
  pid=$(sed -n 1p "$pidfile")
  if ! { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF -- "$data"; then
    rm -rf "$(dirname "$data")"
    echo "stop-postgres: removed $(dirname "$data"), left by a server that no longer runs" >&2
    continue
  fi
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null
  else
    "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null
  fi
  rm -rf "$(dirname "$data")"
  echo "stop-postgres: stopped the cluster in $(dirname "$data")" >&2
  exit 0
done
echo "stop-postgres: no cluster of start-postgres.sh listens on port $port" >&2
