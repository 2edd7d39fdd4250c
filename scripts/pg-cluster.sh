#!/usr/bin/env bash
# A private PostgreSQL 15 cluster for the server host database, in a folder of its
# own, listening only on a unix socket in that folder.
#
#   bash scripts/pg-cluster.sh start|stop|status|env
#
# Folder: $PESAGEM_PG_DIR (default /tmp/pesagem-pg-<user>). The script makes the
# folder itself, readable by the caller only (as root: by root and the server's
# user "postgres"), and uses a folder found in place only when it is no link, its
# owner is the caller (or "postgres" as root) and nobody else may write in it; a
# password file or a data folder inside that is a link, or another user's, is
# refused too. The superuser is "pesagem"; its password is $PESAGEM_PG_PASSWORD
# when set at the first start, otherwise a random one, kept in <folder>/password
# (readable by the caller only).
# "start" also creates the plant database "planta" with the demo plant, using
# pesagem-sql ($PESAGEM_SQL, default build/tools/sqlconsole/pesagem-sql).
# "env" prints the connection settings as shell assignments.
# As root the server runs as the unprivileged user "postgres" (Debian's server
# refuses to run as root); as an ordinary user it runs as that user.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=/usr/lib/postgresql/15/bin
dir=${PESAGEM_PG_DIR:-/tmp/pesagem-pg-$(id -un)}
data=$dir/data
port=${PESAGEM_PG_PORT:-5432}
sql=${PESAGEM_SQL:-${BUILD_DIR:-$root/build}/tools/sqlconsole/pesagem-sql}

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

running() {
    [ -f "$data/postmaster.pid" ] && as_server "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1
}

die() {
    echo "pg-cluster: $*" >&2
    exit 1
}

# The folder, made here or checked: a planted folder, password file or link must
# not be adopted (their password would become the superuser's; chown and chmod
# would follow their links).
secure_dir() {
    local me owner mode
    me=$(id -u)
    [ -L "$dir" ] && die "refuses $dir: it is a link"
    if [ ! -e "$dir" ]; then
        mkdir -p "$(dirname "$dir")"
        # mkdir without -p fails when someone made the name meanwhile.
        (umask 077 && mkdir "$dir") || die "cannot create $dir"
        if [ "$me" -eq 0 ]; then
            chgrp postgres "$dir"
            chmod 1770 "$dir"
        fi
    fi
    [ -d "$dir" ] && [ ! -L "$dir" ] || die "refuses $dir: not a folder"
    owner=$(stat -c %u "$dir")
    if [ "$owner" != "$me" ] && ! { [ "$me" -eq 0 ] && [ "$owner" = "$(id -u postgres)" ]; }; then
        die "refuses $dir: it belongs to another user ($(stat -c %U "$dir")); remove it or choose another PESAGEM_PG_DIR"
    fi
    mode=$(stat -c %a "$dir")
    # Nobody else may write in it ("postgres", the server, may as root).
    if [ $((8#$mode & 8#002)) -ne 0 ] ||
        { [ $((8#$mode & 8#020)) -ne 0 ] && [ "$(stat -c %G "$dir")" != postgres ] && [ "$(stat -c %g "$dir")" != 0 ]; }; then
        die "refuses $dir: other users may write in it (mode $mode)"
    fi
    local f
    for f in "$dir/password" "$data" "$dir/server.log" "$dir/initdb.log"; do
        [ -L "$f" ] && die "refuses $f: it is a link"
    done
    if [ -e "$dir/password" ] && [ "$(stat -c %u "$dir/password")" != "$me" ]; then
        die "refuses $dir/password: it belongs to another user"
    fi
    return 0
}

export_env() {
    export PGHOST=$dir PGPORT=$port PGUSER=pesagem PGDATABASE=planta
    PGPASSWORD=$(cat "$dir/password")
    export PGPASSWORD
}

cmd=${1:-status}
case "$cmd" in
start)
    [ -x "$bin/initdb" ] || { echo "pg-cluster: PostgreSQL 15 is not installed (scripts/install-deps.sh)" >&2; exit 1; }
    secure_dir
    if [ ! -f "$dir/password" ]; then
        umask 077
        if [ -n "${PESAGEM_PG_PASSWORD:-}" ]; then
            printf '%s' "$PESAGEM_PG_PASSWORD" >"$dir/password"
        else
            head -c 18 /dev/urandom | base64 | tr -d '/+=' >"$dir/password"
        fi
        umask 022
    fi
    if [ ! -f "$data/PG_VERSION" ]; then
        mkdir -p "$data"
        pwfile=$(mktemp)
        cp "$dir/password" "$pwfile"
        if [ "$(id -u)" -eq 0 ]; then
            chown -h postgres "$data" "$pwfile"
        fi
        chmod 700 "$data"
        as_server "$bin/initdb" -D "$data" -U pesagem --pwfile="$pwfile" --auth=scram-sha-256 \
            -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
            rm -f "$pwfile"
            cat "$dir/initdb.log" >&2
            exit 1
        }
        rm -f "$pwfile"
        cat >>"$data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$dir'
port = $port
max_connections = 200
fsync = on
synchronous_commit = on
EOF
    fi
    if ! running; then
        touch "$dir/server.log"
        [ "$(id -u)" -eq 0 ] && chown -h postgres "$dir/server.log"
        as_server "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 start >/dev/null
    fi
    export_env
    if ! "$bin/psql" -Atqc "select 1 from pg_database where datname = 'planta'" postgres | grep -q 1; then
        [ -x "$sql" ] || { echo "pg-cluster: no $sql to create the plant database (build pesagem-sql)" >&2; exit 1; }
        "$bin/psql" -qc "create database planta" postgres
        "$sql" --driver QPSQL --host "$dir" --port "$port" --user pesagem --password-env PGPASSWORD \
            --dbname planta --demo -c "select count(*) from oktra_pec.registro_abate" >/dev/null || {
            "$bin/psql" -qc "drop database planta" postgres
            exit 1
        }
    fi
    echo "pg-cluster: running in $dir (socket $dir/.s.PGSQL.$port, database planta)"
    ;;
stop)
    if running; then
        as_server "$bin/pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
        echo "pg-cluster: stopped"
    else
        echo "pg-cluster: not running"
    fi
    ;;
status)
    if running; then
        echo "pg-cluster: running in $dir"
    else
        echo "pg-cluster: not running"
        exit 3
    fi
    ;;
env)
    echo "PGHOST=$dir PGPORT=$port PGUSER=pesagem PGDATABASE=planta PESAGEM_PG_DIR=$dir"
    ;;
*)
    echo "usage: pg-cluster.sh start|stop|status|env" >&2
    exit 2
    ;;
esac
