#!/usr/bin/env bash
# The store's figures: logins and diamond purchases a second with 1, 8 and 32 clients on SQLite
# (one process) and on PostgreSQL with one and with three server processes, then the time of one
# login and one purchase with 1,000 / 100,000 / 1,000,000 accounts in the store, on both.
# PostgreSQL is a throw-away cluster with durable commits (fsync and synchronous_commit on).
#
#     bench/store_figures.sh [BUILD_DIR]   (default build/release; needs eggidle-store-load)
#     SECONDS_EACH=5 SIZES="1000 100000 1000000" bench/store_figures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}/bin
EACH=${SECONDS_EACH:-5}
SIZES=${SIZES:-"1000 100000 1000000"}
STATE=$(mktemp -d /tmp/eggidle-figures-XXXXXX)
trap 'python3 tests/support/pg_cluster.py stop "$STATE"; rm -rf "$STATE"' EXIT
python3 tests/support/pg_cluster.py start "$STATE" --durable >/dev/null
ADMIN=$(cat "$STATE/conninfo")
database() {  # a fresh database: its connection string
    local name="figures_$(date +%s%N)"
    psql -X -q -d "$ADMIN" -c "CREATE DATABASE $name"
    echo "${ADMIN/dbname=postgres/dbname=$name}"
}
load() { "$BIN/eggidle-store-load" --seconds "$EACH" --server-threads 8 "$@"; }

echo "== requests a second (each run ${EACH} s; server processes with 8 request threads)"
for op in login consume; do
    for clients in 1 8 32; do
        load --op $op --clients $clients
        load --op $op --clients $clients --db "$(database)"
        load --op $op --clients $clients --db "$(database)" --servers 3
    done
done

echo "== one client, the store filled with accounts first"
for size in $SIZES; do
    for store in "$STATE/filled-$size.db" "$(database)"; do
        load --op login --fill "$size" --db "$store"
        load --op consume --db "$store"
    done
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
