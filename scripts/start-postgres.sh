#!/usr/bin/env bash
# Starts a throw-away PostgreSQL cluster for the tests: a new data folder under a temporary
# folder, listening only on 127.0.0.1 and a socket inside that folder, trusting local connections.
# Run as root, the cluster runs as the postgres user. Prints the store URL on standard output,
# e.g. postgresql://127.0.0.1:54329/tarvel_test?user=postgres
# When the port asked for is taken (a server left by an earlier run, another program), the next
# free one is used; the URL names the port the server listens on.
# Stop it with scripts/stop-postgres.sh URL, which also removes its folder.
# Usage: scripts/start-postgres.sh [port]
set -euo pipefail

port=${1:-54329}
bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "start-postgres: the PostgreSQL server is not installed (scripts/install-deps.sh)" >&2
  exit 1
fi

folder=$(mktemp -d /tmp/tarvel-pg.XXXXXX)
chmod 755 "$folder"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres:postgres "$folder"
  as_owner=(runuser -u postgres --)
  user=postgres
else
  as_owner=()
  user=$(id -un)
fi

"${as_owner[@]}" "$bindir/initdb" -D "$folder/data" -U "$user" -A trust -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
  { cat "$folder/initdb.log" >&2; rm -rf "$folder"; exit 1; }

taken() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A port can be taken between the look and the start, so a refused bind moves on as well.
started=
for ((try = 0; try < 50; try++, port++)); do
  taken "$port" && continue
  if "${as_owner[@]}" "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $folder -c fsync=off" start >/dev/null; then
    started=1
    break
  fi
  grep -q "could not bind\|could not create any TCP/IP sockets\|already in use" "$folder/server.log" ||
    break
done
if [ -z "$started" ]; then
  cat "$folder/server.log" >&2 2>/dev/null || echo "start-postgres: no free port found" >&2
  rm -rf "$folder"
  exit 1
fi
"${as_owner[@]}" "$bindir/createdb" -h 127.0.0.1 -p "$port" -U "$user" tarvel_test

echo "start-postgres: cluster in $folder" >&2
echo "postgresql://127.0.0.1:$port/tarvel_test?user=$user"
