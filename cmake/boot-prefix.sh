#!/bin/sh
# Boots a throwaway Wine prefix for the tests: windows get the system's own
# frames and title bars (not the X window manager's), as on Windows.
set -e
wine="$1"
"$wine" wineboot --init
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
# Debian's Wine does not load the fonts of fonts-wine by itself (Tahoma,
# Marlett for the caption buttons); linked into the prefix, they load.
prefix="${WINEPREFIX:-$HOME/.wine}"
for font in /usr/share/wine/fonts/*.ttf; do
  [ -f "$font" ] && ln -sf "$font" "$prefix/drive_c/windows/Fonts/"
done
exit 0
