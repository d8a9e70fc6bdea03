/*
 * Turns registry keys and values into registry editor text and back. For writing, regFileBytes
 * encodes what regFileText builds, and appendValue picks the form of each value: quoted text,
 * dword or folded hex. For reading, parseRegFile settles the encoding, splits the text into lines
 * and checks the header before a Parser walks the rest. The Parser's line index is shared by its
 * main loop and the hex reader, which takes further lines for a folded list. The first error ends
 * the reading and drops the content gathered so far.
 */
#include "registry/regFile.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::u16string_view version5Header = u"Windows Registry Editor Version 5.00";
constexpr std::string_view version4Header = "REGEDIT4";
constexpr std::u16string_view lineEnd = u"\r\n";

// ------------------------------------------------------------------ writing

void appendHexByte(std::u16string& out, std::uint8_t byte)
{
    constexpr char16_t digits[] = u"0123456789abcdef";
    out += digits[byte >> 4];
    out += digits[byte & 15];
}

// Lower-case hexadecimal without leading zeros, as in hex(b) or dword types.
std::u16string hexNumber(std::uint32_t number, std::size_t minimumDigits)
{
    std::u16string digits;
    constexpr char16_t symbols[] = u"0123456789abcdef";
    // The loop runs at least once, so 0 gives "0" and not an empty text. With a minimum of 8
    // digits, 0x1F becomes 0000001f.
    do {
        digits.insert(digits.begin(), symbols[number & 15]);
        number >>= 4;
    } while (number != 0);
    while (digits.size() < minimumDigits) digits.insert(digits.begin(), u'0');
    return digits;
}

std::u16string unitsOf(const std::vector<std::uint8_t>& data)
{
    // An odd last byte would be dropped here, so a caller that must keep every byte checks for an
    // even size first, as plainText does.
    std::u16string units(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

// A value name or string text between quotes: backslash and quote escaped;
// a line break in a name (a string with one is written as hex) as \r or \n.
void appendQuoted(std::u16string& out, std::u16string_view text)
{
    out += u'"';
    for (const char16_t c : text) {
        switch (c) {
        case u'\\': out += u"\\\\"; break;
        case u'"': out += u"\\\""; break;
        case u'\r': out += u"\\r"; break;
        case u'\n': out += u"\\n"; break;
        default: out += c;
        }
    }
    out += u'"';
}

// The text of a string value when its bytes are exactly that text and one
// terminating NUL, with no control character that a line could not carry.
std::optional<std::u16string> plainText(const RegFileValue& value)
{
    // The bytes 41 00 00 00 pass as "A". An empty value, an odd size or a missing terminator
    // cannot be rebuilt from quoted text, since the reader adds exactly one NUL; such values go
    // out as hex(1).
    if (value.type != regtype::string || value.data.size() < 2 || value.data.size() % 2 != 0) return std::nullopt;
    std::u16string units = unitsOf(value.data);
    if (units.back() != u'\0') return std::nullopt;
    // With the terminator gone, the test below also rejects a second NUL, as it is under 0x20.
    units.pop_back();
    for (const char16_t c : units)
        if (c < 0x20) return std::nullopt;
    return units;
}

// Appends "name"=hex(...):bytes, folded so that no line is wider than the
// fold width, with at least one byte on each line.
void appendHex(std::u16string& out, std::size_t lineStart, const RegFileValue& value)
{
    // The type number is hexadecimal: type 2 gives hex(2): and type 11 gives hex(b):, while binary
    // has the short form without a number.
    out += value.type == regtype::binary ? u"hex:" : u"hex(" + hexNumber(value.type, 1) + u"):";
    // Three characters a byte, and five more a line of 25 bytes.
    out.reserve(out.size() + value.data.size() * 3 + value.data.size() / 5 + 8);
    // The name and type already take up columns, so the first line holds fewer bytes than the
    // others. On a continuation line, 25 bytes with commas end at column 77; another with its
    // comma and a backslash would need 81, so the line folds. A last byte needs only 79 and stays.
    std::size_t column = out.size() - lineStart;
    // Keeps a long name from causing a fold before the first byte, and guarantees that each turn
    // makes progress.
    bool byteOnLine = false;
    for (std::size_t i = 0; i < value.data.size(); ++i) {
        const bool last = i + 1 == value.data.size();
        const std::size_t width = last ? 2 : 3;
        // Room for the byte and, unless it is the last, its comma and a
        // backslash after it.
        if (byteOnLine && column + width + (last ? 0 : 1) > regFileFoldWidth) {
            out += u"\\";
            out += lineEnd;
            out += u"  ";
            column = 2;
        }
        appendHexByte(out, value.data[i]);
        if (!last) out += u',';
        column += width;
        byteOnLine = true;
    }
}

void appendValue(std::u16string& out, const RegFileValue& value)
{
    const std::size_t lineStart = out.size();
    if (value.name.empty())
        out += u'@';
    else
        appendQuoted(out, value.name);
    out += u'=';
    if (const auto text = plainText(value)) {
        // Escapes can double the length of a text, so the line is measured only after it has been
        // written; this mark allows taking it back to just after the equals sign.
        const std::size_t before = out.size();
        appendQuoted(out, *text);
        // The limit leaves out CR LF, as the reader measures a line after removing them; both
        // sides must count alike, or a written file could be refused on reading.
        if (out.size() - lineStart <= maxRegFileLine) {
            out += lineEnd;
            return;
        }
        out.resize(before); // too long for one line: as hex below
    }
    // A REG_DWORD of any other size falls to hex(4), which keeps its bytes as they are.
    if (value.type == regtype::dword && value.data.size() == 4) {
        // The lowest byte comes first, so 10 00 00 00 is written as dword:00000010. The top byte
        // is cast before its shift because, as an int, a value of 0x80 or more would run into the
        // sign bit.
        const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                     (static_cast<std::uint32_t>(value.data[3]) << 24);
        out += u"dword:" + hexNumber(number, 8);
    } else {
        appendHex(out, lineStart, value);
    }
    out += lineEnd;
}

// ------------------------------------------------------------------ reading

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view trimLeft(std::u16string_view text)
{
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::u16string_view trimRight(std::u16string_view text)
{
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// 1 to 8 hex digits as a number; nothing for anything else.
std::optional<std::uint32_t> hexNumberOf(std::u16string_view text)
{
    // Eight digits fill 32 bits exactly, so the shifts below cannot lose any.
    if (text.empty() || text.size() > 8) return std::nullopt;
    std::uint32_t number = 0;
    for (const char16_t c : text) {
        const int digit = hexDigit(c);
        if (digit < 0) return std::nullopt;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return number;
}

bool startsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// Reads a quoted text at the start of `text` (which begins with the quote),
// undoing the escapes we and the registry editors write. Leaves `text`
// after the closing quote; nothing when the text is not closed or holds an
// escape we do not know.
std::optional<std::u16string> readQuoted(std::u16string_view& text)
{
    std::u16string result;
    // Starts after the opening quote and copies whole runs up to the next quote or backslash. From
    // "a\\b"= it yields a\b and leaves the equals sign in the text.
    for (std::size_t i = 1;;) {
        const auto special = text.find_first_of(u"\"\\", i);
        if (special == std::u16string_view::npos) return std::nullopt;
        result.append(text.substr(i, special - i));
        if (text[special] == u'"') {
            // The caller's view moves only on success; on failure it still stands at the opening
            // quote.
            text.remove_prefix(special + 1);
            return result;
        }
        if (special + 1 == text.size()) return std::nullopt;
        switch (text[special + 1]) {
        case u'\\': result += u'\\'; break;
        case u'"': result += u'"'; break;
        case u'n': result += u'\n'; break;
        case u'r': result += u'\r'; break;
        default: return std::nullopt;
        }
        // Steps over both characters of the escape, so an escaped quote is not taken for the
        // closing one.
        i = special + 2;
    }
}

std::vector<std::uint8_t> bytesOfUnits(std::u16string_view units)
{
    // The inverse of unitsOf, low byte first. It adds no terminator; a caller that needs one
    // appends it.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (const char16_t c : units) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

// Good for one run over lines split by the caller. The lines are views and the decoder is a
// reference, so the text and the decoder must outlive the parser; the content it returns holds its
// own copies.
class Parser {
public:
    Parser(std::vector<std::u16string_view> lines, bool ansi, const AnsiDecoder& decode)
        : lines_(std::move(lines)), ansi_(ansi), decode_(decode)
    {
    }

    RegFileParse run()
    {
        RegFileParse result;
        // Line 0 is the header, checked by the caller.
        for (next_ = 1; next_ < lines_.size();) {
            // Taken before readLine, which may move next_ past the continuation lines of a folded
            // list. Errors thus name the line where the value starts, except for a list cut at the
            // end of the file, which names its last whole line.
            const std::size_t number = next_ + 1; // lines count from 1
            const std::u16string_view line = trimLeft(lines_[next_++]);
            const RegFileError error = readLine(line, number, result.content);
            if (error != RegFileError::none) {
                result.error = error;
                result.line = error == RegFileError::malformed && cutLine_ != 0 ? cutLine_ : number;
                result.content = {};
                return result;
            }
        }
        return result;
    }

private:
    RegFileError readLine(std::u16string_view line, std::size_t number, RegFileContent& content)
    {
        if (line.empty() || line.front() == u';') return RegFileError::none;
        if (line.front() == u'[') {
            // Tested before the closing bracket, so a deleting key is reported as such even when
            // its line is otherwise broken.
            if (line.size() > 1 && line[1] == u'-') return RegFileError::deletes;
            // The last bracket closes the path, because a key name may itself hold one:
            // [HKEY_CURRENT_USER\a]b] names the key a]b. An empty path is refused, and so is text
            // after the bracket.
            const auto close = line.rfind(u']');
            if (close == std::u16string_view::npos || close == 1) return RegFileError::malformed;
            if (!trimLeft(line.substr(close + 1)).empty()) return RegFileError::malformed;
            if (line.substr(1, close - 1).find(u'\0') != std::u16string_view::npos) return RegFileError::nulInName;
            content.keys.push_back(RegFileKey{std::u16string(line.substr(1, close - 1)), {}, number});
            return RegFileError::none;
        }
        if (line.front() != u'"' && line.front() != u'@') return RegFileError::malformed;
        // Values go to the key opened last, so there must be one.
        if (content.keys.empty()) return RegFileError::malformed; // a value before any key

        RegFileValue value;
        if (line.front() == u'@') {
            line.remove_prefix(1);
        } else {
            // A name of "" is the default value too.
            const auto name = readQuoted(line);
            // The registry takes no value name longer than 16383 characters.
            if (!name || name->size() > 16383) return RegFileError::malformed;
            if (name->find(u'\0') != std::u16string::npos) return RegFileError::nulInName;
            value.name = *name;
        }
        line = trimLeft(line);
        if (line.empty() || line.front() != u'=') return RegFileError::malformed;
        line = trimLeft(line.substr(1));
        // Only a lone minus deletes; with more text after it the line matches no form below and
        // ends as malformed.
        if (!line.empty() && line.front() == u'-' && trimRight(line.substr(1)).empty()) return RegFileError::deletes;

        if (!line.empty() && line.front() == u'"') {
            const auto text = readQuoted(line);
            if (!text || !trimRight(line).empty()) return RegFileError::malformed;
            value.type = regtype::string;
            value.data = bytesOfUnits(*text);
            // The quoted form leaves out the terminating NUL, so it is put back as two zero bytes:
            // "b" becomes 62 00 00 00.
            value.data.push_back(0);
            value.data.push_back(0);
        } else if (startsWithIgnoringCase(line, u"dword:")) {
            const auto number = hexNumberOf(trimRight(line.substr(6)));
            if (!number) return RegFileError::malformed;
            value.type = regtype::dword;
            // Lowest byte first, the mirror of appendValue: dword:10 gives 10 00 00 00.
            for (int shift = 0; shift < 32; shift += 8) value.data.push_back(static_cast<std::uint8_t>(*number >> shift));
        } else if (startsWithIgnoringCase(line, u"hex")) {
            line.remove_prefix(3);
            value.type = regtype::binary;
            if (!line.empty() && line.front() == u'(') {
                const auto close = line.find(u')');
                if (close == std::u16string_view::npos) return RegFileError::malformed;
                // Read as hexadecimal, so hex(b) is type 11. Empty parentheses hold no digit and
                // are refused.
                const auto type = hexNumberOf(line.substr(1, close - 1));
                if (!type) return RegFileError::malformed;
                value.type = *type;
                line.remove_prefix(close + 1);
            }
            if (line.empty() || line.front() != u':') return RegFileError::malformed;
            if (!readHexBytes(line.substr(1), value.data)) return RegFileError::malformed;
            // Decoding waits until all folded lines are joined, as a character of several ANSI
            // bytes may be split by a fold. Other types carry plain bytes and must not be decoded.
            if (ansi_ && (value.type == regtype::string || value.type == regtype::expandString ||
                          value.type == regtype::multiString)) {
                const std::string ansiBytes(value.data.begin(), value.data.end());
                value.data = bytesOfUnits(decode_(ansiBytes));
            }
        } else {
            return RegFileError::malformed;
        }
        content.keys.back().values.push_back(std::move(value));
        return RegFileError::none;
    }

    // Comma-separated bytes of one or two hex digits; a line that ends with
    // a backslash goes on in the next one, which may not be empty. A comma
    // may end a line or the list.
    bool readHexBytes(std::u16string_view rest, std::vector<std::uint8_t>& bytes)
    {
        for (bool continued = false;; continued = true) {
            rest = trimRight(rest);
            // Empty right after the colon is a value of no bytes and is accepted; only a
            // continuation line has to hold something.
            if (continued && rest.empty()) return false;
            const bool goesOn = !rest.empty() && rest.back() == u'\\';
            if (goesOn) rest.remove_suffix(1);
            const std::size_t end = rest.size();
            std::size_t i = 0;
            auto skipBlanks = [&] {
                while (i < end && isBlank(rest[i])) ++i;
            };
            for (skipBlanks(); i < end;) {
                int byte = hexDigit(rest[i++]);
                if (byte < 0) return false;
                // Takes a second digit only if one follows directly: "1,ff" gives 01 and ff, while
                // "123" gives 12 and then fails because 3 is no comma.
                if (i < end && hexDigit(rest[i]) >= 0) byte = byte * 16 + hexDigit(rest[i++]);
                bytes.push_back(static_cast<std::uint8_t>(byte));
                skipBlanks();
                // Ends the line without a comma; after a comma the loop condition does the same,
                // which is how a trailing comma passes.
                if (i == end) break;
                if (rest[i++] != u',') return false;
                skipBlanks();
                if (i < end && rest[i] == u',') return false; // an empty place
            }
            if (!goesOn) return true;
            // The file ends here, or with the line end after this line: it
            // was cut, and this line is the last one it holds whole.
            if (next_ >= lines_.size() || (next_ + 1 == lines_.size() && lines_[next_].empty())) {
                cutLine_ = next_;
                return false;
            }
            // Taking the line here moves the shared index, so run does not read it again as a line
            // of its own.
            rest = trimLeft(lines_[next_++]);
        }
    }

    std::vector<std::u16string_view> lines_;
    bool ansi_;
    const AnsiDecoder& decode_;
    std::size_t next_ = 1;
    // The line (counted from 1) after which a folded list was cut; 0 if none.
    std::size_t cutLine_ = 0;
};

} // namespace

std::u16string regFileText(const RegFileContent& content)
{
    std::u16string out(version5Header);
    out += lineEnd;
    out += lineEnd;
    for (const auto& key : content.keys) {
        // The path goes out without escapes, unlike value names; the reader takes it back as it
        // stands between the brackets.
        out += u'[';
        out += key.path;
        out += u']';
        out += lineEnd;
        for (const auto& value : key.values) appendValue(out, value);
        out += lineEnd;
    }
    return out;
}

std::vector<std::uint8_t> regFileBytes(const RegFileContent& content)
{
    const std::u16string text = regFileText(content);
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    const auto body = bytesOfUnits(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

RegFileParse parseRegFile(std::string_view bytes, const AnsiDecoder& decodeAnsi)
{
    RegFileParse result;
    // Refused before anything is decoded or copied, so the size limit bounds the memory used
    // below.
    if (bytes.size() > maxRegFileBytes) {
        result.error = RegFileError::tooLarge;
        return result;
    }
    const bool utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                       static_cast<unsigned char>(bytes[1]) == 0xFE;
    std::u16string text;
    if (utf16) {
        const std::string_view body = bytes.substr(2);
        text.resize(body.size() / 2);
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(body[2 * i]) |
                                            static_cast<unsigned char>(body[2 * i + 1]) << 8);
        if (body.size() % 2 != 0) {
            // Cut in the middle of a character: the file is not whole.
            result.error = RegFileError::malformed;
            result.line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\n'));
            return result;
        }
    } else {
        const auto nul = bytes.find('\0');
        const auto firstLineEnd = bytes.find('\n');
        // With no NUL, nul is npos, the largest value, and passes. A NUL in the first line, or in
        // a text without a line end, means this is no ANSI registry file; a later one is reported
        // with its line below.
        if (bytes.substr(0, version4Header.size()) != version4Header || nul < firstLineEnd) {
            result.error = RegFileError::notRegFile;
            return result;
        }
        if (nul != std::string_view::npos) {
            // ANSI text holds no NUL; in a name it would name another key or value.
            result.error = RegFileError::malformed;
            result.line = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + nul, '\n'));
            return result;
        }
        text = decodeAnsi(bytes);
    }

    std::vector<std::u16string_view> lines;
    const std::u16string_view all(text);
    // The comparison includes the end, so a text that ends in a line feed gives one more, empty
    // line, and an empty text gives one line. lines.front() relies on the latter, and the check
    // for a cut hex list knows the former.
    for (std::size_t start = 0; start <= all.size();) {
        auto end = all.find(u'\n', start);
        if (end == std::u16string_view::npos) end = all.size();
        std::u16string_view line = all.substr(start, end - start);
        // The CR is optional, so files with bare line feeds are read too.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (line.size() > maxRegFileLine) {
            result.error = RegFileError::lineTooLong;
            result.line = lines.size() + 1;
            return result;
        }
        lines.push_back(line);
        start = end + 1;
    }

    const std::u16string_view header = trimRight(lines.front());
    // The whole line must match. The earlier ANSI test looked at the beginning only and would let
    // REGEDIT42 through.
    const bool headerMatches =
        utf16 ? header == version5Header : header == std::u16string(version4Header.begin(), version4Header.end());
    if (!headerMatches) {
        result.error = RegFileError::notRegFile;
        return result;
    }
    return Parser(std::move(lines), !utf16, decodeAnsi).run();
}

std::string utf8Of(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // The length test comes before the look at the next unit. The pair D83D DE00 gives 0x10000
        // + 0xF400 + 0x200 = 0x1F600, and the extra step below keeps its second half from being
        // read again.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string utf16Of(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte give the length; 0 marks a byte that cannot begin a
        // character, such as a stray continuation byte.
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        std::uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) valid = false;
            c = c << 6 | (next & 0x3F);
        }
        if (valid) {
            // The smallest code point for each length, indexed by it. A longer form than needed is
            // refused: C0 80 would decode to 0, which is below 0x80 for two bytes. Surrogates and
            // values beyond 0x10FFFF are refused as well.
            const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) valid = false;
        }
        if (!valid) {
            out += u'\xFFFD';
            // Moves on by one byte, not by the supposed length, so good text after a broken start
            // is kept: E2 41 42 gives U+FFFD, A and B.
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Splits the remaining 20 bits in two halves: 0x1F600 leaves 0xF600, which gives D83D
            // and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}
