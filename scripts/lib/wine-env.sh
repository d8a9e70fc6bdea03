# shellcheck shell=bash disable=SC2034  # the variables are for the scripts that source this
# Sourced by the scripts that start Windows programs under Wine: where Debian's
# wine64 package puts its programs, and the quiet settings they all use.
# Debian's wine64 does not put wine64 on PATH without the wine package.
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
# No debug channels, and no offer to install Mono or Gecko on a new prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Where qemu starts 32-bit code (scripts/lib/i386.sh), every prefix is WoW64
# and its boot starts 32-bit processes: each takes minutes without this.
export QEMU_RESERVED_VA=0x7fff0000

# Ends the prefix's wineserver when its programs have exited, waiting at most
# $1 seconds (10 unless told) before killing it.
wine_stop_server() {
  timeout "${1:-10}" "$WINESERVER" -w 2>/dev/null || "$WINESERVER" -k 2>/dev/null || true
}
