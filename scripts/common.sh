# Shared by ./test, ./play and the benchmarks: installs missing Debian packages, starts an Xvfb
# display and prepares Wine prefixes.
# Sourced, not run; expects `set -euo pipefail` from the caller.

# Installs those of the given Debian packages that are not installed yet.
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null | grep -qx installed; then
            missing+=("$pkg")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if ((EUID != 0)); then
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Packages needed to build Pendlik.exe.
BUILD_WIN32_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest)
# Packages needed to run it: Wine, Wine's own fonts (for Marlett, which draws the captions'
# buttons) and Carlito, the face of the program's text (see prepare_wineprefix).
RUN_PACKAGES=(wine wine64 fonts-wine fonts-crosextra-carlito)
# Packages needed to build pendlik, the native Qt 6 program, and to run it: Qt's widgets with its
# X11 (xcb) and offscreen platform plugins, and a font with the Czech letters. The native build
# also configures the tests beside the program, which need GoogleTest, the X11 test and resource
# extensions and Python (which draws the art again to compare it with what is kept).
BUILD_QT_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgtest-dev libx11-dev libxtst-dev libxres-dev python3)
RUN_QT_PACKAGES=(libqt6widgets6 libqt6gui6 qt6-qpa-plugins fonts-dejavu-core)
# A window manager and a Wayland compositor with Qt's Wayland platform, for pendlik's end-to-end
# tests of its windows under a window manager and of its start on a Wayland desktop.
TEST_QT_PACKAGES=(openbox weston qt6-wayland)
# Packages that make pendlik's .deb (its dependencies read from the binary) and check it, its
# desktop entry and its metainfo as Debian and software centres do.
PACKAGE_PACKAGES=(dpkg-dev file lintian appstream desktop-file-utils)
# Packages needed to build the game for a browser (emscripten needs node-acorn, found through
# NODE_PATH, which the web presets set) and to serve it; chromium runs its tests headless, driven
# by puppeteer-core, which npm installs into the build tree.
BUILD_WEB_PACKAGES=(cmake ninja-build emscripten node-acorn nodejs)
TEST_WEB_PACKAGES=(chromium)

# npm: Debian's package, unless the node installed brings its own.
ensure_npm() {
    command -v npm >/dev/null || ensure_packages npm
}

# Quiet Wine without the Mono and Gecko installers, which cannot be fetched here anyway.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Creates the Wine prefix $WINEPREFIX if it does not exist yet and waits until it is ready, with
# fonts that draw the program's Czech text at the size Windows draws it: Wine's Marlett in the
# prefix's font folder (Debian's Wine does not load it from where fonts-wine puts it; without it
# a caption's close box is the letter "r"), and scripts/wine-fonts.reg, which draws "MS Sans
# Serif" and Tahoma in Carlito (Wine's own "MS Sans Serif" has bitmaps of the Western code page
# alone: bars for "ě" and "ř").
prepare_wineprefix() {
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        echo "Preparing the Wine prefix $WINEPREFIX (takes about 10 s on a first run)..."
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
    fi
    if ! grep -q '^"MS Sans Serif"="Carlito"' "$WINEPREFIX/system.reg"; then
        local reg
        reg="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-fonts.reg"
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        if [[ -f /usr/share/wine/fonts/marlett.ttf ]]; then
            cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
        fi
        wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
        wineserver -w
    fi
}

# Starts an Xvfb display of this run's own (Xvfb picks a free number and reports it) and exports
# DISPLAY; stop_xvfb ends it. Needs the xvfb package. -noreset: without it the server starts over
# each time its last client leaves and refuses a connection made during that reset.
xvfb_pid=""
xvfb_display_file=""
start_xvfb() {
    xvfb_display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$xvfb_display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    local _
    for _ in $(seq 100); do
        [[ -s "$xvfb_display_file" ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb failed to start" >&2; return 1; }
        sleep 0.1
    done
    [[ -s "$xvfb_display_file" ]] || { echo "Xvfb did not report a display" >&2; return 1; }
    export DISPLAY=":$(head -n1 "$xvfb_display_file")"
}

stop_xvfb() {
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    fi
    rm -f "$xvfb_display_file"
}

# Makes a fresh Wine prefix build/wineprefix-NAME.PID for this run, removes those that runs
# killed before their clean-up left behind, exports WINEPREFIX and keeps one wineserver for the
# whole run instead of one per program started; remove_wineprefix ends it and removes the prefix.
#   fresh_wineprefix NAME
fresh_wineprefix() {
    local stale
    for stale in "build/wineprefix-$1".*; do
        [[ -d "$stale" ]] && ! kill -0 "${stale##*.}" 2>/dev/null && rm -rf "$stale"
    done
    export WINEPREFIX="$(pwd)/build/wineprefix-$1.$$"
    rm -rf "$WINEPREFIX"
    prepare_wineprefix
    wineserver -p
}

remove_wineprefix() {
    if [[ -n "${WINEPREFIX:-}" && -d "$WINEPREFIX" ]]; then
        wineserver -k 2>/dev/null || true
        wineserver -w 2>/dev/null || true
        rm -rf "$WINEPREFIX"
    fi
}
