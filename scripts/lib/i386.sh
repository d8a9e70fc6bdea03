# shellcheck shell=bash
# Sourced by the scripts that run the 32-bit program under wine64 (WoW64).
#
# Wine starts a 32-bit Windows program through its 32-bit loader, an i386
# Linux program. Where the kernel cannot start 32-bit code itself, qemu's
# user-mode emulator can, once binfmt_misc hands i386 ELF files to it. That
# must be so before a prefix is made: a prefix made without it has an empty
# syswow64, and no 32-bit program starts in it. The registration is
# machine-wide and stays until the machine restarts.

# qemu 7.2 takes minutes to start a 32-bit Wine process unless the guest's
# address space is reserved up front; every Wine command that may start one
# needs this (the CTest tests have it in their environment).
export QEMU_RESERVED_VA=0x7fff0000

I386_WINE=/usr/lib/wine/wine # Wine's 32-bit loader (Debian's wine32:i386)
I386_QEMU=/usr/bin/qemu-i386-static
I386_BINFMT=/proc/sys/fs/binfmt_misc
# An ELF32 i386 executable or shared object; flags: keep argv[0] (P), use the
# file's own credentials (C, which implies O) and open the interpreter now (F),
# so that it starts in any mount namespace or chroot.
I386_MAGIC='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
I386_MASK='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
I386_MAGIC_HEX=7f454c4601010100000000000000000002000300

# Why 32-bit code cannot start here, after i386_enable failed.
I386_REASON=""

# Whether Wine's 32-bit loader starts (natively or through qemu).
i386_starts() {
  [ -x "$I386_WINE" ] && timeout 60 "$I386_WINE" --version >/dev/null 2>&1
}

# The registered handler of i386 ELF files that can do the job, if any: it is
# enabled, has the fix-binary flag and an interpreter that exists.
i386_usable_entry() {
  local entry
  for entry in "$I386_BINFMT"/*; do
    [ -f "$entry" ] || continue
    case "${entry##*/}" in register | status) continue ;; esac
    grep -qx "magic $I386_MAGIC_HEX" "$entry" 2>/dev/null || continue
    grep -qx enabled "$entry" || continue
    grep -q '^flags: .*F' "$entry" || continue
    [ -x "$(sed -n 's/^interpreter //p' "$entry")" ] || continue
    echo "$entry"
    return 0
  done
  return 1
}

# Whether 32-bit code runs under the emulator here: a handler of i386 ELF
# files is registered (it takes them before the kernel's own loader).
i386_emulated() {
  i386_usable_entry >/dev/null
}

# Makes sure that 32-bit code starts here, registering qemu-i386 for i386 ELF
# files where that is needed and allowed. Quick when it already starts.
# Non-zero with I386_REASON set when it cannot.
i386_enable() {
  I386_REASON=""
  if [ ! -x "$I386_WINE" ]; then
    I386_REASON="Wine's 32-bit loader ($I386_WINE, package wine32:i386) is not installed"
    return 1
  fi
  i386_starts && return 0
  if [ ! -x "$I386_QEMU" ]; then
    I386_REASON="the kernel cannot start 32-bit code and $I386_QEMU (package qemu-user-static) is not installed"
    return 1
  fi
  if [ ! -e "$I386_BINFMT/register" ] &&
    ! mount -t binfmt_misc binfmt_misc "$I386_BINFMT" 2>/dev/null; then
    I386_REASON="the kernel cannot start 32-bit code and binfmt_misc is not mounted at $I386_BINFMT (mounting it was refused)"
    return 1
  fi
  if ! i386_usable_entry >/dev/null; then
    # Our own name unless a handler of that name is in the way (disabled, or
    # without its interpreter): then one beside it.
    local name=qemu-i386
    [ -e "$I386_BINFMT/$name" ] && name=varnolet-qemu-i386
    if [ ! -e "$I386_BINFMT/$name" ] &&
      ! { printf ':%s:M::%s:%s:%s:POCF' "$name" "$I386_MAGIC" "$I386_MASK" "$I386_QEMU" \
        >"$I386_BINFMT/register"; } 2>/dev/null; then
      I386_REASON="the kernel cannot start 32-bit code and registering $I386_QEMU with binfmt_misc was refused"
      return 1
    fi
  fi
  if ! i386_starts; then
    I386_REASON="32-bit code does not start here, even with $(i386_usable_entry || echo "no usable handler") for i386 ELF files"
    return 1
  fi
  return 0
}
