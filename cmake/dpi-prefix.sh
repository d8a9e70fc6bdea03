#!/bin/sh
# Makes a Wine prefix for the tests at another screen DPI: a copy of the
# booted test prefix (booting one takes minutes, copying seconds) whose
# user setting LogPixels says that DPI. Wine takes the DPI from
# HKCU\Control Panel\Desktop\LogPixels, else from
# HKEY_CURRENT_CONFIG\Software\Fonts\LogPixels.
#   dpi-prefix.sh WINE SOURCE_PREFIX DPI   (the new prefix is $WINEPREFIX)
set -e
wine="$1"
source="$2"
dpi="$3"
server="$(dirname "$wine")/wineserver"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # The source's registry is written to its files when its server ends.
  WINEPREFIX="$source" timeout 60 "$server" -w || WINEPREFIX="$source" "$server" -k || true
  rm -rf "$WINEPREFIX"
  cp -a "$source" "$WINEPREFIX"
fi
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
timeout 60 "$server" -w || "$server" -k || true
exit 0
