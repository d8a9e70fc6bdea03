# shellcheck shell=sh disable=SC2034  # the variables are for the scripts that source this
# Sourced by every script that starts Windows programs under Wine (scripts/run,
# scripts/test, scripts/bench, cmake/boot-prefix.sh): where Debian's wine64
# package puts its programs, and the quiet settings they all use. Plain sh,
# so that sh scripts can source it too.
# Debian's wine64 does not put wine64 on PATH without the wine package. A
# WINE64 set by the caller (the build's emulator) is kept; the server is the
# one beside it.
WINE64="${WINE64:-/usr/lib/wine/wine64}"
WINESERVER="${WINESERVER:-$(dirname "$WINE64")/wineserver}"
# No debug channels, and no offer to install Mono or Gecko on a new prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Where qemu starts 32-bit code (scripts/lib/i386.sh), every prefix is WoW64
# and its boot starts 32-bit processes: each takes minutes without this.
export QEMU_RESERVED_VA=0x7fff0000

# Boots (or brings up to date) $WINEPREFIX and waits until the boot is done:
# it goes on in the background (where a 32-bit Wine is installed, its side of
# the prefix too, which can take minutes) until the prefix's server exits.
wine_boot() {
  "$WINE64" wineboot --init && "$WINESERVER" -w
}

# Ends the prefix's wineserver when its programs have exited, waiting at most
# $1 seconds (10 unless told) before killing it.
wine_stop_server() {
  timeout "${1:-10}" "$WINESERVER" -w 2>/dev/null || "$WINESERVER" -k 2>/dev/null || true
}
