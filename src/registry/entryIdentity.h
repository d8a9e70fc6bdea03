// An entry's identity as scripts see it: its place and its key name in one
// text, "HKLM64\<key>", "HKLM32\<key>" or "HKCU\<key>". Window-free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "registry/entryId.h"

// "HKLM64", "HKLM32" or "HKCU".
std::string_view placeName(const EntryPlace& place);
// The place of such a name, without regard to ASCII case.
std::optional<EntryPlace> placeOfName(std::string_view name);

// The place's name, a backslash and the key name in UTF-8. A key name
// holds no backslash, so a backslash in what follows the place starts an
// escape: "\u" and four hexadecimal digits for a unit that UTF-8 cannot
// carry (a NUL, a surrogate without its other half) and for a backslash
// should a name ever hold one. Every other character is written as it is.
std::string identityText(const EntryId& entry);

// The entry an identity names: the place's name in any case, a backslash,
// then the key name in UTF-8 with any "\uXXXX" escape (of any unit) read
// back. Nothing for an unknown place, an empty name, a malformed escape or
// text that is not UTF-8. The key name comes back in UTF-16 units,
// whatever the width of wchar_t.
std::optional<EntryId> parseIdentity(std::string_view text);
