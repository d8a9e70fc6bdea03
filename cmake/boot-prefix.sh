#!/bin/sh
# Boots a throwaway Wine prefix for the tests ($WINEPREFIX): windows get the
# system's own frames and title bars (not the X window manager's), as on
# Windows. Wine, its server and the quiet settings come from
# scripts/lib/wine-env.sh; a WINE64 in the environment names the Wine to use.
set -e
# shellcheck source-path=SCRIPTDIR source=../scripts/lib/wine-env.sh
. "$(dirname "$0")/../scripts/lib/wine-env.sh"
# A boot that fails at once (seen once on a busy machine, without a word) is
# tried again with the prefix's server ended first.
if ! wine_boot; then
  echo "boot-prefix: the first boot of $WINEPREFIX failed; booting again" >&2
  "$WINESERVER" -k 2>/dev/null || true
  sleep 2
  wine_boot
fi
"$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
# Debian's Wine does not load the fonts of fonts-wine by itself (Tahoma,
# Marlett for the caption buttons); linked into the prefix, they load.
prefix="${WINEPREFIX:-$HOME/.wine}"
for font in /usr/share/wine/fonts/*.ttf; do
  [ -f "$font" ] && ln -sf "$font" "$prefix/drive_c/windows/Fonts/"
done
# The settings on disk, and no process of the prefix left running.
"$WINESERVER" -w
exit 0
