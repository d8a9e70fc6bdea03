#include "app/messageTable.h"

#ifdef _WIN32
#include <windows.h>

#include "app/winText.h"
#endif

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

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
#ifdef _WIN32
    const std::wstring wa = toWide(a), wb = toWide(b);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()), wb.data(),
                          static_cast<int>(wb.size())) == CSTR_EQUAL;
#else
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
#endif
}

void MessageTable::reset()
{
    entries_ = {
        {"statusObjects", "%COUNT% items"},
        {"statusHotfixes", "(with %COUNT% hotfixes)"},
        {"version", "version %VERSION%"},
    };
}

void MessageTable::set(std::string_view name, std::string_view text)
{
    if (text.empty()) return;
    for (auto& entry : entries_) {
        if (sameTextIgnoringCase(entry.first, name)) {
            entry.first = std::string(name);
            entry.second = std::string(text);
            return;
        }
    }
    entries_.emplace_back(std::string(name), std::string(text));
}

std::string MessageTable::lookup(std::string_view name) const
{
    for (const auto& entry : entries_)
        if (sameTextIgnoringCase(entry.first, name)) return entry.second;
    return {};
}
