; A small installer and its uninstaller for the end-to-end tests: it copies
; a payload into its folder and writes its Uninstall entry in the machine's
; place (the 64-bit view: the installer is a 64-bit program). The build
; passes ICON (the program's icon) and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor zlib

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FabrikamNotes"

Name "Fabrikam Notes"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Fabrikam Notes"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Notes"
  SetOutPath "$INSTDIR"
  File "/oname=notes.ico" "${ICON}"
  FileOpen $0 "$INSTDIR\notes.txt" w
  FileWrite $0 "Fabrikam Notes 2.4.1$\r$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${KEY}" "DisplayName" "Fabrikam Notes"
  WriteRegStr HKLM "${KEY}" "DisplayVersion" "2.4.1"
  WriteRegStr HKLM "${KEY}" "Publisher" "Fabrikam, Inc."
  WriteRegDWORD HKLM "${KEY}" "EstimatedSize" 1536
  WriteRegStr HKLM "${KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
  WriteRegStr HKLM "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${KEY}" "NoRepair" 1
SectionEnd

; The uninstaller runs from a copy of itself in the temporary folder (the
; one started ends at once); its window closes once it is done.
Section "Uninstall"
  Delete "$INSTDIR\notes.ico"
  Delete "$INSTDIR\notes.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${KEY}"
  SetAutoClose true
SectionEnd
