#!/usr/bin/env bash
# The harness's run script for Windows console programs against a stand-in for wine: a start that
# Wine fails is made again, up to three starts; the program's output and exit status are passed
# on; a program that ran and failed, or crashed, is run once.
#   wine_run_test.sh PATH-OF-RUN
set -euo pipefail
run=$(realpath "$1")
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
cat >"$fake/wine" <<'FAKE'
#!/usr/bin/env bash
# Fails to start the first $FAILS times (counted in $COUNT), then does as $MODE says.
n=$(cat "$COUNT" 2>/dev/null || echo 0)
echo $((n + 1)) >"$COUNT"
echo "it looks like wine32 is missing, you should install it." >&2
if ((n < FAILS)); then
    echo "wine: could not load kernel32.dll, status c0000135" >&2
    exit 1
fi
case "$MODE" in
    ok) echo "Running main() from gtest_main.cc"; exit 0 ;;
    fails) echo "[  FAILED  ] Some.Test"; exit 1 ;;
    crash) echo "wine: Unhandled page fault on read access to 0000000000000000" >&2; exit 5 ;;
esac
FAKE
chmod +x "$fake/wine"

failed=0
#   expect FAILS MODE STATUS STARTS OUTPUT
expect() {
    local status=0 out
    rm -f "$fake/count"
    out=$(PATH="$fake:$PATH" COUNT="$fake/count" FAILS=$1 MODE=$2 "$run" test.exe 2>/dev/null) ||
        status=$?
    local starts
    starts=$(cat "$fake/count")
    if [[ $status != "$3" || $starts != "$4" || $out != "$5" ]]; then
        echo "FAILED: $1 failed starts, then $2: status $status (want $3), $starts starts" \
            "(want $4), output '$out' (want '$5')"
        failed=1
    else
        echo "ok: $1 failed starts, then $2: status $status, $starts starts"
    fi
}
expect 0 ok 0 1 "Running main() from gtest_main.cc"
expect 2 ok 0 3 "Running main() from gtest_main.cc"
expect 3 ok 1 3 ""
expect 0 fails 1 1 "[  FAILED  ] Some.Test"
expect 1 fails 1 2 "[  FAILED  ] Some.Test"
expect 0 crash 5 1 ""
exit "$failed"
