// The main window's details pane: the selected entry's values, where it
// lives, its icon and its size, and the commands it supports.
#include "ui/mainUnit.h"

#include <climits>

#include "app/shell.h"
#include "base/appError.h"
#include "base/files.h"
#include "base/profileText.h"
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
    paneValues_.clear();
    paneEmpty_ = true;
    initializeItems();
    for (const char* name : {"buttonModify", "menuModify", "menuUninstallQuiet", "menuEditUninstall",
                             "menuEditUninstallQuiet"})
        component(name).setEnabled(false);
    component("buttonModify").setHint({});
    component("buttonModify").setShowHint(false);
}

void TmainForm::initializeItems()
{
    paneValues_.clear();
    for (const char* name : {"labelRegKeyValue", "labelAppVersionValue", "labelAppPublisherValue", "labelAppSizeValue"})
        component(name).setCaption("");
    component("labelRegKeyValue").setHint(toUtf8(placePathText(EntryPlace{})));
    component("appIcon").setIcon(nullptr);
    for (const char* name : {"buttonUninstall", "buttonRename", "buttonRemove", "menuUninstall", "menuRename",
                             "menuRemove"})
        component(name).setEnabled(false);
}

void TmainForm::appListBoxClick(forms::Component*)
{
    const int row = rows_.selectedIndex();
    if (row < 0 || row >= static_cast<int>(keyList.size())) {
        clearCurrentEntry();
        return;
    }
    currentKey = keyList[static_cast<size_t>(row)];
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

    for (const char* name : {"buttonUninstall", "buttonRename", "buttonRemove", "menuRename", "menuRemove"})
        component(name).setEnabled(true);
    const bool hasUninstall = present(values[uninstall]);
    component("menuUninstall").setShortcut(hasUninstall ? "Del" : "");
    component("menuUninstallQuiet").setShortcut(hasUninstall ? "" : "Del");
    component("menuUninstall").setEnabled(hasUninstall);
    component("menuEditUninstall").setEnabled(hasUninstall);
    component("menuUninstallQuiet").setEnabled(present(values[quietUninstall]));
    component("menuEditUninstallQuiet").setEnabled(present(values[quietUninstall]));
    // An entry marked NoModify offers no Modify: its ModifyPath may well
    // remove the product (a Windows Installer package made without a
    // maintenance mode writes its uninstall command there).
    const auto noModifyNumber = parseIntegerText(values[noModify]);
    const bool modifyRefused = noModifyNumber && *noModifyNumber != 0;
    const bool canModify = present(values[modifyPath]) && !modifyRefused;
    auto& modify = component("buttonModify");
    modify.setEnabled(canModify);
    modify.setHint(modifyRefused ? language.messages.lookup("noModifyHint") : std::string());
    modify.setShowHint(modifyRefused);
    component("menuModify").setEnabled(canModify);

    showEntryPlace();
    component("labelAppVersionValue")
        .setCaption(present(values[displayVersion]) ? values[displayVersion] : values[applicationVersion]);
    auto& publisherLabel = component("labelAppPublisherValue");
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
    component("labelAppSizeValue").setCaption(sizeText);
    component("appIcon").showIcon([displayIconText = values[displayIcon]](int width, int) {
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
    if (currentKey.place.root == EntryRoot::currentUser)
        caption += " (" + language.messages.lookup("entryPlacePerUser") + ")";
    else if (currentKey.place.wow32)
        caption += " (" + language.messages.lookup("entryPlace32Bit") + ")";
    auto& label = component("labelRegKeyValue");
    label.setCaption(caption);
    label.setHint(toUtf8(placePathText(currentKey.place)));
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
