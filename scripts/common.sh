# Shared by ./test and ./play: installs missing Debian packages and prepares Wine prefixes.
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
# Packages needed to run it.
RUN_PACKAGES=(wine wine64)
# Packages needed to build pendlik, the native Qt 6 program, and to run it: Qt's widgets with its
# X11 (xcb) and offscreen platform plugins, and a font with the Czech letters. The native build
# also configures the tests beside the program, which need GoogleTest and the X11 test extension.
BUILD_QT_PACKAGES=(cmake ninja-build g++ qt6-base-dev libgtest-dev libx11-dev libxtst-dev libxres-dev)
RUN_QT_PACKAGES=(libqt6widgets6 libqt6gui6 qt6-qpa-plugins fonts-dejavu-core)

# Quiet Wine without the Mono and Gecko installers, which cannot be fetched here anyway.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Creates the Wine prefix $WINEPREFIX if it does not exist yet and waits until it is ready.
prepare_wineprefix() {
    if [[ -f "$WINEPREFIX/system.reg" ]]; then
        return 0
    fi
    echo "Preparing the Wine prefix $WINEPREFIX (takes about 10 s on a first run)..."
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
}
