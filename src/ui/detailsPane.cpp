// The main window's details pane: the selected entry's values, where it
// lives, its icon and its size, and the commands it supports.
#include "ui/mainUnit.h"

#include <climits>

#include "app/shell.h"
#include "base/appError.h"
#include "base/files.h"
#include "base/profileText.h"
#include "base/shellCommand.h"
#include "base/textRules.h"
#include "base/winText.h"
#include "registry/entryPlace.h"
#include "registry/entryRules.h"
#include "registry/entryStore.h"
#include "ui/detailsRules.h"

namespace {

bool present(const std::string& value)
{
    return !value.empty();
}

} // namespace

std::string TmainForm::paneValue(const EntryId& entry, const char* valueName)
{
    try {
        return getKeyValue(entry, valueName);
    } catch (const AppError&) {
        return {};
    }
}

void TmainForm::clearCurrentEntry()
{
    currentKey = {};
    paneEmpty_ = true;
    entryCommands_ = {};
    clearPane();
    showCommands();
}

void TmainForm::clearPane()
{
    paneValues_.clear();
    for (forms::Component* label : {&controls_.labelRegKeyValue, &controls_.labelAppVersionValue,
                                    &controls_.labelAppPublisherValue, &controls_.labelAppSizeValue,
                                    &controls_.labelAppProblemValue})
        label->setCaption("");
    controls_.labelAppProblemValue.setHint("");
    controls_.labelRegKeyValue.setHint(toUtf8(placePathText(EntryPlace{})));
    controls_.appIcon.setIcon(nullptr);
}

void TmainForm::appListBoxClick(forms::Component*)
{
    selectWhenListed_.reset(); // the user's choice comes first
    const ListedEntry* entry = rowEntry(rows_.selectedIndex());
    if (!entry) {
        clearCurrentEntry();
        return;
    }
    currentKey = entry->entry;
    paneEmpty_ = false;
    showPane(true);
}

void TmainForm::showPane(bool force)
{
    if (currentKey.empty()) return;
    enum { applicationVersion, displayIcon, displayVersion, estimatedSize, modifyPath, publisher, quietUninstall,
           uninstall, urlInfoAbout, noModify, valueCount };
    static const char* const names[valueCount] = {"ApplicationVersion", "DisplayIcon", "DisplayVersion",
                                                   "EstimatedSize", "ModifyPath", "Publisher",
                                                   "QuietUninstallString", "UninstallString", "UrlInfoAbout",
                                                   "NoModify"};
    std::vector<std::string> values;
    for (const char* name : names) values.push_back(paneValue(currentKey, name));
    // Read again after a refresh: the controls change only with the entry.
    if (!force && values == paneValues_) return;
    paneValues_ = values;

    entryCommands_ = {};
    entryCommands_.hasUninstall = present(values[uninstall]);
    entryCommands_.hasQuietUninstall = present(values[quietUninstall]);
    entryCommands_.hasModifyPath = present(values[modifyPath]);
    entryCommands_.noModify = entryFlagSet(values[noModify]);
    showCommands();

    showEntryPlace();
    showEntryChecks();
    controls_.labelAppVersionValue.setCaption(present(values[displayVersion]) ? values[displayVersion] : values[applicationVersion]);
    auto& publisherLabel = controls_.labelAppPublisherValue;
    const std::string& url = values[urlInfoAbout];
    publisherLabel.setCaption(present(values[publisher]) ? values[publisher] : url);
    if (present(url)) {
        publisherLabel.setLinkLook(true);
        publisherLabel.setHint(url);
        publisherLabel.setShowHint(true);
        publisherLabel.onClick = [this](forms::Component& sender) { labelAppPublisherValueClick(&sender); };
    } else {
        publisherLabel.setLinkLook(false);
        publisherLabel.setShowHint(false);
        publisherLabel.onClick = nullptr;
    }
    // A size that is no number shows as it is stored; an icon index that is
    // no number gives the picture of an entry without an icon.
    std::string sizeText = values[estimatedSize];
    if (kilobytesOf(sizeText)) sizeText = estimatedSizeText(sizeText);
    controls_.labelAppSizeValue.setCaption(sizeText);
    controls_.appIcon.showIcon([displayIconText = values[displayIcon]](int width, int) {
        try {
            return iconFromDisplayIcon(displayIconText, width);
        } catch (const AppError&) {
            return iconFromDisplayIcon({}, width);
        }
    });
}

void TmainForm::showEntryPlace()
{
    // The key name, with where it lives when that is not the machine's
    // 64-bit view; the hint gives the path of its place.
    std::string caption = keyNameText(currentKey);
    if (currentKey.place.root == EntryRoot::currentUser || currentKey.place.wow32)
        caption += " (" + placeName(currentKey.place) + ")";
    auto& label = controls_.labelRegKeyValue;
    label.setCaption(caption);
    label.setHint(toUtf8(placePathText(currentKey.place)));
}

void TmainForm::showEntryChecks()
{
    // What the last reading's checks found; nothing before they are in.
    std::string text;
    if (!currentKey.empty())
        for (const ListedEntry& entry : snapshot_.entries)
            if (entry.entry == currentKey) {
                text = entryChecksText(entry);
                break;
            }
    auto& label = controls_.labelAppProblemValue;
    if (label.caption() == text) return;
    label.setCaption(text);
    // The whole text, where the label is too short for it.
    label.setHint(text);
}

std::string TmainForm::entryChecksText(const ListedEntry& entry) const
{
    const MessageTable& messages = language.messages;
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += "; ";
        text += part;
    };
    for (const EntryProblem& problem : entryProblems(entry)) add(entryProblemText(messages, problem));
    for (const EntryProblem& unknown : entryNotKnown(entry)) add(entryProblemText(messages, unknown));
    if (!entry.alsoListedIn.empty()) {
        std::string places;
        for (const EntryPlace& place : entry.alsoListedIn) places += (places.empty() ? "" : ", ") + placeName(place);
        add(fillPlaceholders(messages.lookup("problemListedTwice"), {{"%PLACES%", places}}));
    }
    return text;
}

std::string TmainForm::placeName(const EntryPlace& place) const
{
    const MessageTable& messages = language.messages;
    if (place.root == EntryRoot::currentUser) return messages.lookup("entryPlacePerUser");
    if (place.wow32) return messages.lookup("entryPlace32Bit");
    return messages.lookup(is64BitWindows() ? "entryPlace64Bit" : "entryPlaceMachine");
}

void TmainForm::labelAppPublisherValueClick(forms::Component*)
{
    if (rows_.selectedIndex() < 0 || currentKey.empty()) return;
    const std::string url = paneValue(currentKey, "UrlInfoAbout");
    if (const auto address = webAddressToOpen(url)) shellOpen(handle(), *address);
}

HICON iconFromDisplayIcon(const std::string& displayIcon, int size)
{
    const IconLocation location = parseDisplayIcon(displayIcon);
    // A network path or a device is never looked at: no icon.
    if (!isLocalFilePath(location.path)) return nullptr;
    if (!fileExists(location.path)) return forms::loadIcon(L"NOICON", size, size);
    const auto index = parseIntegerText(location.indexText);
    if (!index) throw AppError(notAnIntegerMessage(location.indexText));
    // Index -1 asks the shell for the number of icons in the file, which is
    // no picture. Others are taken as the shell's icon extraction takes them
    // (a negative one is a resource number), at the size asked for.
    if (*index == -1) return nullptr;
    HICON icon = nullptr;
    const UINT found =
        PrivateExtractIconsW(toWide(location.path).c_str(), *index, size, size, &icon, nullptr, 1, LR_DEFAULTCOLOR);
    // 0: no icon there; all bits set: the file is no icon container at all.
    if (found == 0 || found == UINT_MAX) return nullptr;
    return icon;
}

std::string estimatedSizeText(const std::string& estimatedSize)
{
    const auto kilobytes = kilobytesOf(estimatedSize);
    if (!kilobytes) throw AppError(notAnIntegerMessage(estimatedSize));
    wchar_t thousand[8] = L",", decimal[8] = L".";
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8);
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    return megabytesText(*kilobytes, toUtf8(thousand), toUtf8(decimal));
}
