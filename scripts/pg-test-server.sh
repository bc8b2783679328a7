#!/usr/bin/env bash
# A private PostgreSQL server for one test run.
#
#   pg-test-server.sh start        initialises a cluster in a new temporary
#                                  folder, starts it on 127.0.0.1 and a free
#                                  port, creates the test role and database and
#                                  prints the `export` lines the tests read
#   pg-test-server.sh start --durable
#                                  the same, with PostgreSQL's own durability
#                                  (every commit flushed to the disk), as a
#                                  lab's server runs: for the benchmarks
#   pg-test-server.sh stop FOLDER  stops that server and removes its folder
#
# Without --durable the server neither flushes its log at a commit nor syncs
# its files (fsync, synchronous_commit and full_page_writes off): the tests
# run quicker, and a crash of this machine would lose the throwaway test
# databases, nothing else. A write's timing is then not a real server's, so
# the benchmarks run on a durable one.
#
# The server listens on 127.0.0.1 only, has no Unix socket and trusts local
# TCP logins, so no password exists anywhere. initdb refuses to run as root,
# so as root the server runs as the `postgres` user.
set -euo pipefail

role=partanex_test
marker=.partanex-pg-test-server

pg_bin() {
    if [[ -n "${PARTANEX_PG_BIN:-}" ]]; then
        echo "$PARTANEX_PG_BIN"
        return
    fi
    local newest
    newest=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [[ -x "$newest/initdb" ]] || { echo "pg-test-server: PostgreSQL server binaries not found" >&2; exit 1; }
    echo "$newest"
}

as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

start() {
    local bin run data port started="" durability
    case "${1:-}" in
    "") durability=$'fsync = off\nsynchronous_commit = off\nfull_page_writes = off' ;;
    --durable) durability="# PostgreSQL's own durability settings" ;;
    *)
        echo "usage: $0 start [--durable] | stop FOLDER" >&2
        exit 2
        ;;
    esac
    bin=$(pg_bin)
    run=$(mktemp -d "${TMPDIR:-/tmp}/partanex-pg.XXXXXX")
    chmod 755 "$run"
    touch "$run/$marker"
    data="$run/data"
    mkdir -m 700 "$data"
    [[ $(id -u) -eq 0 ]] && chown postgres: "$data"

    # The one way the tests stop and start this server (the server-loss test).
    cat >"$run/pg_ctl" <<EOF
#!/bin/sh
cd "$run" || exit 1
if [ "\$(id -u)" -eq 0 ]; then
    exec runuser -u postgres -- "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w "\$@"
fi
exec "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w "\$@"
EOF
    chmod 755 "$run/pg_ctl"

    (cd "$run" && as_owner "$bin/initdb" -D "$data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >"$run/initdb.log" 2>&1) || {
        cat "$run/initdb.log" >&2
        rm -rf "$run"
        exit 1
    }
    # Trust logins from this machine's loopback address only.
    echo "host all all 127.0.0.1/32 trust" | as_owner tee "$data/pg_hba.conf" >/dev/null
    echo "include 'partanex-test.conf'" | as_owner tee -a "$data/postgresql.conf" >/dev/null

    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 40000))
        port_in_use "$port" && continue
        as_owner tee "$data/partanex-test.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = ''
$durability
EOF
        if (cd "$run" && as_owner "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 30 start >/dev/null); then
            started=1
            break
        fi
    done
    if [[ -z "$started" ]]; then
        echo "pg-test-server: the server did not start:" >&2
        tail -n 20 "$data/server.log" >&2 || true
        rm -rf "$run"
        exit 1
    fi

    psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U postgres -d postgres \
        -c "CREATE ROLE $role LOGIN CREATEDB" \
        -c "CREATE DATABASE $role OWNER $role" >&2 || {
        stop "$run"
        exit 1
    }

    cat <<EOF
export PARTANEX_TEST_PG_RUN='$run'
export PARTANEX_TEST_PG_HOST=127.0.0.1
export PARTANEX_TEST_PG_PORT=$port
export PARTANEX_TEST_PG_USER=$role
export PARTANEX_TEST_PG_DATABASE=$role
export PARTANEX_TEST_PG_CTL='$run/pg_ctl'
export PARTANEX_TEST_PG_SUPERUSER=postgres
EOF
}

stop() {
    local run="$1"
    # Only ever remove a folder this script made.
    [[ -n "$run" && -f "$run/$marker" ]] || { echo "pg-test-server: $run is not a test server folder" >&2; exit 1; }
    if [[ -f "$run/data/postmaster.pid" ]]; then
        "$run/pg_ctl" stop -m immediate >/dev/null 2>&1 || true
    fi
    rm -rf "$run"
}

case "${1:-}" in
start) start "${2:-}" ;;
stop) stop "${2:-}" ;;
*)
    echo "usage: $0 start [--durable] | stop FOLDER" >&2
    exit 2
    ;;
esac
