#include "base/textRules.h"

char asciiLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string asciiLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result) c = asciiLowerChar(c);
    return result;
}

std::string asciiUpper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLowerChar(a[i]) != asciiLowerChar(b[i])) return false;
    return true;
}

std::string replaceFirst(std::string_view pattern, std::string_view replacement, std::string_view source)
{
    if (pattern.empty()) return std::string(source);
    const auto at = source.find(pattern);
    if (at == std::string_view::npos) return std::string(source);
    std::string result;
    result.reserve(source.size() - pattern.size() + replacement.size());
    result.append(source.substr(0, at));
    result.append(replacement);
    result.append(source.substr(at + pattern.size()));
    return result;
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}
