#!/usr/bin/env bash
# scripts/pg-cluster.sh never adopts a folder it did not make: a folder another
# user made first (with a password file planted in it) and a link in the
# folder's place are refused before anything is changed, chown and chmod
# included. Needs root (to make a folder of another user); exits 77 otherwise.
set -uo pipefail
script=$1
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root"; exit 77; }
[ -x /usr/lib/postgresql/15/bin/initdb ] || { echo "skipped: PostgreSQL 15 not installed"; exit 77; }
work=$(mktemp -d)
chmod 755 "$work" # the server's user must reach the cluster's folder
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 1. A folder of "nobody" with a password of its choosing.
planted=$work/planted
mkdir "$planted"
printf 'senha-plantada' >"$planted/password"
chown -R nobody "$planted"
chmod 777 "$planted"
out=$(PESAGEM_PG_DIR=$planted PESAGEM_PG_PORT=59431 bash "$script" start 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "a folder of another user was adopted: $out"
echo "$out" | grep -q "belongs to another user" || fail "no clear message for another user's folder: $out"
[ "$(stat -c %U "$planted")" = nobody ] || fail "the planted folder was given to $(stat -c %U "$planted")"
[ "$(stat -c %a "$planted")" = 777 ] || fail "the planted folder's mode was changed"
[ ! -e "$planted/data" ] || fail "a cluster was made in the planted folder"

# 2. A link in the folder's place, pointing where chown would do harm.
target=$work/target
mkdir "$target"
chmod 755 "$target"
ln -s "$target" "$work/link"
out=$(PESAGEM_PG_DIR=$work/link PESAGEM_PG_PORT=59432 bash "$script" start 2>&1)
rc=$?
[ $rc -ne 0 ] || fail "a link was followed: $out"
echo "$out" | grep -q "it is a link" || fail "no clear message for a link: $out"
[ "$(stat -c %U "$target")" = root ] || fail "the link's target was given to $(stat -c %U "$target")"
[ -z "$(ls -A "$target")" ] || fail "something was written through the link"

# 3. A folder it makes itself: the caller's and the server's only. (Under a
# parent the server's user cannot enter, so that initdb stops at once: the
# folder is what is checked here, not the cluster.)
mkdir -m 700 "$work/fechada"
fresh=$work/fechada/fresh
PESAGEM_PG_DIR=$fresh PESAGEM_PG_PORT=59433 bash "$script" start >/dev/null 2>&1
[ -d "$fresh" ] || fail "the cluster's folder was not made"
mode=$(stat -c %a "$fresh" 2>/dev/null)
[ "$mode" = 1770 ] || fail "the cluster's folder has mode $mode"
[ "$(stat -c %U:%G "$fresh" 2>/dev/null)" = root:postgres ] || fail "the cluster's folder belongs to $(stat -c %U:%G "$fresh")"
[ "$(stat -c %a "$fresh/password" 2>/dev/null)" = 600 ] || fail "the password file is not the caller's only"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "pg-cluster.sh: 3 cases passed"
