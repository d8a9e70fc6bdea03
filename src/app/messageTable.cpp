#include "app/messageTable.h"

#include <algorithm>

#include "base/textRules.h"

#ifdef _WIN32
#include <windows.h>

#include "base/winText.h"
#endif

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
#ifdef _WIN32
    const std::wstring wa = toWide(a), wb = toWide(b);
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, wa.data(), static_cast<int>(wa.size()), wb.data(),
                          static_cast<int>(wb.size())) == CSTR_EQUAL;
#else
    return equalIgnoringAsciiCase(a, b);
#endif
}

void MessageTable::reset()
{
    entries_ = {
        {"statusObjects", "%COUNT% items"},
        {"statusHotfixes", "(with %COUNT% hotfixes)"},
        {"version", "version %VERSION%"},
        {"statusWaitUninstall", "Waiting for %NAME% to be uninstalled... (Esc to stop waiting)"},
        {"statusWaitModify", "Waiting for %NAME% to be modified... (Esc to stop waiting)"},
        {"launchFailed", "Cannot start %PROGRAM%: %ERROR%"},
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

std::string appListStatusText(const MessageTable& messages, int rowCount, bool hotfixesHidden, int hotfixCount)
{
    std::string text = replaceFirst("%COUNT%", std::to_string(rowCount), messages.lookup("statusObjects"));
    if (!hotfixesHidden) {
        text += ' ';
        text += replaceFirst("%COUNT%", std::to_string(hotfixCount), messages.lookup("statusHotfixes"));
    }
    return text;
}

std::string waitStatusText(const MessageTable& messages, bool modifying, std::string_view entryName)
{
    return replaceFirst("%NAME%", entryName, messages.lookup(modifying ? "statusWaitModify" : "statusWaitUninstall"));
}

std::string launchFailedText(const MessageTable& messages, std::string_view program, std::string_view reason)
{
    // Both placeholders are found in the message itself, so that a program
    // name holding "%ERROR%" is not taken for one.
    const std::string pattern = messages.lookup("launchFailed");
    struct Place {
        size_t at;
        std::string_view placeholder, value;
    };
    std::vector<Place> places;
    for (const auto& [placeholder, value] : {std::pair<std::string_view, std::string_view>{"%PROGRAM%", program},
                                             {"%ERROR%", reason}})
        if (const auto at = pattern.find(placeholder); at != std::string::npos) places.push_back({at, placeholder, value});
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
    std::string text;
    size_t from = 0;
    for (const Place& place : places) {
        if (place.at < from) continue; // overlapping another placeholder
        text.append(pattern, from, place.at - from);
        text.append(place.value);
        from = place.at + place.placeholder.size();
    }
    text.append(pattern, from);
    return text;
}
