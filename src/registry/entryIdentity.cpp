/*
 * Converts between an entry's place plus UTF-16 key name and a single line of UTF-8 text, in both
 * directions. Writing joins surrogate pairs into one character and escapes the units that UTF-8
 * cannot carry, along with NUL and the backslash. Reading splits at the first backslash, looks up
 * the place, then turns escapes and strictly decoded UTF-8 back into units. Both directions take
 * the place names from one function, so the two spellings cannot drift apart.
 */
#include "registry/entryIdentity.h"

#include <cstdint>

#include "base/textRules.h"

namespace {

constexpr const char* hexDigits = "0123456789ABCDEF";

bool isSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

void appendEscape(std::string& text, std::uint32_t unit)
{
    text += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) text += hexDigits[(unit >> shift) & 0xF];
}

// One UTF-8 character at text[at]: its code point and length; nothing for
// a malformed, overlong or surrogate sequence.
std::optional<std::pair<std::uint32_t, size_t>> decodeUtf8(std::string_view text, size_t at)
{
    // Needs at < text.size(). The unsigned cast keeps bytes from 0x80 up from turning negative in
    // the range tests.
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    std::uint32_t codePoint = 0, least = 0;
    if (lead < 0x80) return std::pair<std::uint32_t, size_t>{lead, 1};
    if ((lead & 0xE0) == 0xC0) length = 2, codePoint = lead & 0x1F, least = 0x80;
    else if ((lead & 0xF0) == 0xE0) length = 3, codePoint = lead & 0x0F, least = 0x800;
    else if ((lead & 0xF8) == 0xF0) length = 4, codePoint = lead & 0x07, least = 0x10000;
    else return std::nullopt;
    // Must precede the loop, which reads up to text[at + length - 1].
    if (at + length > text.size()) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The smallest value for each length rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (codePoint < least || codePoint > 0x10FFFF || isSurrogate(codePoint)) return std::nullopt;
    return std::pair<std::uint32_t, size_t>{codePoint, length};
}

} // namespace

std::string_view placeName(const EntryPlace& place)
{
    // wow32 is ignored here, so a current-user place that has it set reads back with it false.
    if (place.root == EntryRoot::currentUser) return "HKCU";
    return place.wow32 ? "HKLM32" : "HKLM64";
}

std::optional<EntryPlace> placeOfName(std::string_view name)
{
    for (const EntryPlace place : {EntryPlace{EntryRoot::localMachine, false}, EntryPlace{EntryRoot::localMachine, true},
                                   EntryPlace{EntryRoot::currentUser, false}})
        if (equalIgnoringAsciiCase(name, placeName(place))) return place;
    return std::nullopt;
}

std::string identityText(const EntryId& entry)
{
    std::string text(placeName(entry.place));
    text += '\\';
    const std::wstring& name = entry.keyName;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(name[i]);
        // The bound is tested first, so a high half at the end of the name counts as unpaired and
        // is escaped.
        const bool pairFollows = i + 1 < name.size() && static_cast<std::uint32_t>(name[i + 1]) >= 0xDC00 &&
                                 static_cast<std::uint32_t>(name[i + 1]) <= 0xDFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF && pairFollows) {
            const auto low = static_cast<std::uint32_t>(name[++i]);
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The ++i above has already
            // consumed the low half.
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (unit == 0 || unit == '\\' || isSurrogate(unit)) {
            appendEscape(text, unit);
        } else if (unit > 0x10FFFF) {
            // Only where wchar_t is wider than UTF-16; no registry name holds it.
            appendUtf8(text, 0xFFFD);
        } else {
            appendUtf8(text, unit);
        }
    }
    return text;
}

std::optional<EntryId> parseIdentity(std::string_view text)
{
    const size_t separator = text.find('\\');
    if (separator == std::string_view::npos) return std::nullopt;
    const auto place = placeOfName(text.substr(0, separator));
    if (!place) return std::nullopt;
    EntryId entry;
    entry.place = *place;
    for (size_t at = separator + 1; at < text.size();) {
        if (text[at] == '\\') {
            // The length test comes first, so the reads up to text[at + 5] stay inside the text.
            if (at + 6 > text.size() || (text[at + 1] != 'u' && text[at + 1] != 'U')) return std::nullopt;
            std::uint32_t unit = 0;
            for (size_t i = at + 2; i < at + 6; ++i) {
                const int digit = hexDigit(text[i]);
                if (digit < 0) return std::nullopt;
                unit = unit * 16 + static_cast<std::uint32_t>(digit);
            }
            entry.keyName += static_cast<wchar_t>(unit);
            at += 6;
            continue;
        }
        const auto decoded = decodeUtf8(text, at);
        if (!decoded) return std::nullopt;
        const auto [codePoint, length] = *decoded;
        if (codePoint >= 0x10000) {
            // Splits into units even where wchar_t is wider, so the name matches one enumerated in
            // UTF-16: 0x1F600 becomes D83D, DE00.
            entry.keyName += static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            entry.keyName += static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            entry.keyName += static_cast<wchar_t>(codePoint);
        }
        at += length;
    }
    // "HKCU\" alone is refused, so the text written for an empty key name does not read back.
    if (entry.keyName.empty()) return std::nullopt;
    return entry;
}
