#!/usr/bin/env bash
# scripts/oracle-check against a service of the stand-in, as a user with a
# real Oracle runs it: every column agrees, and nothing of it is left in the
# account. Then against a service whose conversion fails one table: the
# check must say so and end with status 1.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export ORAEMU_HOME=$home
"$ORAEMU_TOOL" create-service CHECKED >/dev/null
"$ORAEMU_TOOL" add-user CHECKED SCOTT tiger >/dev/null
"$ORAEMU_TOOL" run CHECKED SCOTT - <<<"CREATE TABLE KEEP_ME (ID NUMBER(4));" >/dev/null

fail() { echo "oracle_check_test: $*" >&2; exit 1; }

out=$("$TARNWELL_SOURCE_DIR/scripts/oracle-check" CHECKED SCOTT tiger) || fail "the check failed: $out"
for column in TWCHK_TYPES.C_NUM_38 TWCHK_TYPES.C_VARCHAR2 TWCHK_TYPES.C_NUMBER TWCHK_LOBS.C_CLOB \
              TWCHK_LOBS.C_BLOB TWCHK_LONG.C_LONG TWCHK_LONG_RAW.C_LONG_RAW TWCHK_TYPES.C_INTER_DS; do
  grep -q "^  $column .* same " <<<"$out" || fail "no verdict 'same' for $column: $out"
done
grep -q '^oracle-check: every column agrees$' <<<"$out" || fail "no final verdict: $out"
left=$("$ORAEMU_TOOL" query CHECKED SCOTT "SELECT TABLE_NAME FROM USER_TABLES ORDER BY 1")
[ "$(tail -n +2 <<<"$left" | tr -d ' \r')" = "KEEP_ME" ] || fail "tables left in the account: $left"

# A checked side whose LONG table cannot be read: that column is reported.
status=0
out=$(ORAEMU_FAIL=fetch/TWCHK_LONG\":1:1555 "$TARNWELL_SOURCE_DIR/scripts/oracle-check" CHECKED SCOTT tiger 2>/dev/null) \
  || status=$?
[ "$status" -eq 1 ] || fail "status $status, not 1, for a table that failed: $out"
grep -q '^  TWCHK_LONG .*DIFFERENT' <<<"$out" || fail "the failed table is not reported: $out"
echo "oracle-check passes against the stand-in and reports a difference"
