#!/bin/sh
# Makes a Wine prefix for the drive tests: a copy of the booted test prefix
# with drives made through Wine's drive settings, the links in dosdevices/
# and their types in HKLM\Software\Wine\Drives (which Wine's mount manager
# reads when the prefix's services start, and GetDriveType answers from):
#   N: network, on an empty folder (anything looked at there would be gone)
#   D: cdrom on an empty folder, E: cdrom on a folder that is not there,
#   R: floppy on an empty folder: drives without their medium
#   F: cdrom on a folder holding Setup\setup.exe: a disc in its drive
#   Q: no drive at all
#   drives-prefix.sh WINE SOURCE_PREFIX FOLDERS   (the new prefix is $WINEPREFIX)
set -e
wine="$1"
source="$2"
folders="$3"
server="$(dirname "$wine")/wineserver"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # The source's registry is written to its files when its server ends.
  WINEPREFIX="$source" timeout 60 "$server" -w || WINEPREFIX="$source" "$server" -k || true
  rm -rf "$WINEPREFIX"
  cp -a "$source" "$WINEPREFIX"
fi
rm -rf "$folders"
mkdir -p "$folders/network" "$folders/cdrom-empty" "$folders/floppy-empty" "$folders/cdrom-disc/Setup"
: > "$folders/cdrom-disc/Setup/setup.exe"
link() { rm -f "$WINEPREFIX/dosdevices/$1"; ln -s "$2" "$WINEPREFIX/dosdevices/$1"; }
link n: "$folders/network"
link d: "$folders/cdrom-empty"
link e: "$folders/cdrom-gone"
link r: "$folders/floppy-empty"
link f: "$folders/cdrom-disc"
rm -f "$WINEPREFIX/dosdevices/q:"
for drive in n:network d:cdrom e:cdrom r:floppy f:cdrom; do
  "$wine" reg add 'HKLM\Software\Wine\Drives' /v "${drive%%:*}:" /d "${drive#*:}" /f >/dev/null
done
# The mount manager reads the types when the services start again.
timeout 60 "$server" -w || "$server" -k || true
exit 0
