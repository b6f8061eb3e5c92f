# Shared by bench/run and bench/soak: builds what the robot needs and gives it an Xvfb display
# and a Wine prefix of its own, both removed on exit. Sourced, not run; expects
# `set -euo pipefail` and the repository root as the working directory.
source scripts/common.sh

ensure_packages "${BUILD_WIN32_PACKAGES[@]}" "${RUN_PACKAGES[@]}" \
    g++ libgtest-dev xvfb xauth libx11-dev libxtst-dev libxres-dev

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2 --target Pendlik probe bare guiprobe
cmake --preset native >/dev/null
cmake --build --preset native -j2 --target robot

bench_xvfb_pid=""
bench_cleanup() {
    if [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
    if [[ -n "$bench_xvfb_pid" ]]; then
        kill "$bench_xvfb_pid" 2>/dev/null || true
        wait "$bench_xvfb_pid" 2>/dev/null || true
    fi
    rm -f "${bench_display_file:-}"
}
trap bench_cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the file.
bench_display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$bench_display_file" >/dev/null 2>&1 &
bench_xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$bench_display_file" ]] && break
    kill -0 "$bench_xvfb_pid" 2>/dev/null || { echo "Xvfb failed to start" >&2; exit 1; }
    sleep 0.1
done
[[ -s "$bench_display_file" ]] || { echo "Xvfb did not report a display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$bench_display_file")"

# Prefixes left by runs that were killed before they could clean up.
for stale in build/wineprefix-bench.*; do
    [[ -d "$stale" ]] && ! kill -0 "${stale##*.}" 2>/dev/null && rm -rf "$stale"
done
WINEPREFIX="$(pwd)/build/wineprefix-bench.$$"
export WINEPREFIX
rm -rf "$WINEPREFIX"
prepare_wineprefix
# One wineserver for the whole run instead of one per program started.
wineserver -p
