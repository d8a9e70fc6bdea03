/*
 * Shows settings and language files for editing and hands back a choice without applying it.
 * edit() keeps a copy of the settings and leads through showModal() to formShow(), which sets the
 * boxes and lists the language folder. A click in the combo box only shows that file's author and
 * version; OK gathers everything in choice_, which edit() returns. The combo box and
 * languageFileList must stay in step, as a position in one is used as an index into the other.
 */
#include "ui/dialogs/configUnit.h"

#include <windows.h>

#include <utility>

#include "base/files.h"
#include "base/iniFile.h"
#include "app/settings.h"
#include "base/winText.h"

using forms::Kind;

namespace {

// Tab orders start anew inside each group box: the three check boxes are 0 to 2 within
// boxConfigMain, which is itself 0 in the form. The CBS_SORT style of comboLanguage matters to
// formShow(), because a new entry can land before older ones.
forms::FormDef configFormDef()
{
    forms::FormDef def;
    def.name = "configForm";
    def.caption = "Settings";
    def.clientWidth = 394;
    def.clientHeight = 259;
    def.dialog = true;
    const DWORD rowLabel = SS_CENTERIMAGE | SS_LEFTNOWORDWRAP;
    def.components = {
        {.name = "boxConfigMain", .kind = Kind::groupBox, .left = 8, .top = 8, .width = 376, .height = 84,
         .caption = "General settings", .tabOrder = 0},
        {.name = "cBoxSaveWindow", .kind = Kind::checkBox, .parent = "boxConfigMain", .left = 8, .top = 24,
         .width = 358, .height = 16, .caption = "Save window's size and position.", .tabOrder = 0},
        {.name = "cBoxHideHotfixes", .kind = Kind::checkBox, .parent = "boxConfigMain", .left = 8, .top = 42,
         .width = 358, .height = 16, .caption = "Hide hotfixes from application list.", .tabOrder = 1},
        {.name = "cBoxEditCommands", .kind = Kind::checkBox, .parent = "boxConfigMain", .left = 8, .top = 60,
         .width = 334, .height = 16, .caption = "Allow Uninstall commands modification", .tabOrder = 2},
        {.name = "warnEditCommands", .kind = Kind::image, .parent = "boxConfigMain", .left = 352, .top = 60,
         .width = 16, .height = 16},
        {.name = "boxConfigLanguage", .kind = Kind::groupBox, .left = 8, .top = 100, .width = 376, .height = 90,
         .caption = "Language", .tabOrder = 1},
        {.name = "comboLanguage", .kind = Kind::comboBox, .parent = "boxConfigLanguage", .left = 8, .top = 20,
         .width = 160, .height = 21, .tabOrder = 0, .style = CBS_SORT},
        {.name = "labelLanguageAuthor", .kind = Kind::label, .parent = "boxConfigLanguage", .left = 8, .top = 50,
         .width = 56, .height = 13, .caption = "Author :", .style = rowLabel},
        {.name = "labelLanguageAuthorValue", .kind = Kind::label, .parent = "boxConfigLanguage", .left = 70,
         .top = 50, .width = 298, .height = 13, .style = rowLabel},
        {.name = "labelLanguageVersion", .kind = Kind::label, .parent = "boxConfigLanguage", .left = 8, .top = 66,
         .width = 56, .height = 13, .caption = "Version :", .style = rowLabel},
        {.name = "labelLanguageVersionValue", .kind = Kind::label, .parent = "boxConfigLanguage", .left = 70,
         .top = 66, .width = 298, .height = 13, .style = rowLabel},
        {.name = "warningLegend", .kind = Kind::image, .left = 8, .top = 196, .width = 16, .height = 16},
        {.name = "warningLegendLabel", .kind = Kind::label, .left = 32, .top = 196, .width = 352, .height = 16,
         .caption = "WARNING : To use with precautions !", .style = rowLabel},
        {.name = "configOk", .kind = Kind::pushButton, .left = 225, .top = 224, .width = 75, .height = 25,
         .caption = "&OK", .tabOrder = 2},
        {.name = "configCancel", .kind = Kind::pushButton, .left = 308, .top = 224, .width = 75, .height = 25,
         .caption = "&Cancel", .tabOrder = 3},
    };
    return def;
}

// The warning sign at the image's size for the window's DPI.
HICON warningIcon(int width, int height)
{
    return forms::loadIcon(L"WARNICON", width, height);
}

} // namespace

// The base Form is built before the members, so component() can already find the controls that the
// references are bound to. The names must match those in configFormDef().
TconfigForm::TconfigForm(LanguageState& language)
    : forms::Form(configFormDef()), language_(language), saveWindowBox_(component("cBoxSaveWindow")),
      hideHotfixesBox_(component("cBoxHideHotfixes")), editCommandsBox_(component("cBoxEditCommands")),
      languageCombo_(component("comboLanguage")), authorValue_(component("labelLanguageAuthorValue")),
      versionValue_(component("labelLanguageVersionValue"))
{
    component("warnEditCommands").showIcon(warningIcon);
    component("warningLegend").showIcon(warningIcon);
    languageCombo_.onClick = [this](forms::Component& sender) { comboLanguageClick(&sender); };
    component("configOk").onClick = [this](forms::Component& sender) { configOkClick(&sender); };
    component("configCancel").onClick = [this](forms::Component& sender) { configCancelClick(&sender); };
    onShow = [this] { formShow(); };
    updateLanguage(*this, language_);
}

std::optional<ConfigChoice> TconfigForm::edit(const Settings& settings)
{
    settings_ = settings;
    // An answer left from before must not come back when this showing ends without OK.
    choice_.reset();
    showModal();
    return std::exchange(choice_, std::nullopt);
}

// File names and the search pattern are appended directly, so the folder has to end with a
// separator.
std::string TconfigForm::languageFolder() const
{
    return language_.folder;
}

void TconfigForm::formShow()
{
    // The form can be shown many times; setting the boxes from settings_ drops ticks that were
    // left behind by a cancelled showing.
    saveWindowBox_.setChecked(settings_.saveWindow);
    hideHotfixesBox_.setChecked(settings_.hideHotfixes);
    editCommandsBox_.setChecked(settings_.editCommands);

    auto& combo = languageCombo_;
    languageFileList.clear();
    combo.clearItems();
    const std::string folder = languageFolder();
    // Tested at each showing, as the folder may appear or vanish between two of them. The click
    // handlers read the flag later.
    noLanguageFolder_ = !isFolder(folder);
    if (noLanguageFolder_) {
        // This entry has no file behind it: it sits at position 0 while languageFileList is empty,
        // so it must never be used as an index.
        combo.setItemIndex(combo.addItem("none"));
        combo.setEnabled(false);
        return;
    }
    // An earlier showing without the folder may have disabled the list.
    combo.setEnabled(true);

    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(toWide(folder + "*.lng").c_str(), &found);
    // With no matching file both lists stay empty, and OK then keeps the language in use. There is
    // no search handle to close here.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // A folder whose name ends in .lng matches the pattern too.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string fileName = toUtf8(found.cFileName);
        // A file that gives no name for itself is listed under its file name.
        const std::string displayName = IniFile(folder + fileName).readString("main", "name", fileName);
        const int at = combo.addItem(displayName);
        // An entry that was not added must not get a file name either, or all later positions
        // would be off by one.
        if (at < 0) continue;
        // The file name goes in where the sorted list put the entry. With Deutsch at 0 and English
        // at 1, adding Dansk returns 0, and both older file names move up one as their entries
        // did. The limit to the vector's size keeps the insert position valid.
        languageFileList.insert(languageFileList.begin() + std::min<size_t>(static_cast<size_t>(at),
                                                                          languageFileList.size()),
                                fileName);
        if (fileName == language_.languageFile) combo.setItemIndex(at);
        authorValue_.setCaption(language_.languageAuthor);
        versionValue_.setCaption(language_.languageVersion);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Reads the chosen file for its two labels only; language_ is not touched, so cancelling has
// nothing to undo. Values missing from the file show as empty.
void TconfigForm::comboLanguageClick(forms::Component*)
{
    const int index = languageCombo_.itemIndex();
    // Covers no selection, the "none" entry and a position without a file name.
    if (index < 0 || noLanguageFolder_ || index >= static_cast<int>(languageFileList.size())) return;
    const IniFile file(languageFolder() + languageFileList[static_cast<size_t>(index)]);
    authorValue_.setCaption(file.readString("main", "author", ""));
    versionValue_.setCaption(file.readString("main", "version", ""));
}

void TconfigForm::configOkClick(forms::Component*)
{
    // Starts from the settings given to edit() and the language in use, so options without a box
    // here come back unchanged, and so does the language when no valid entry is selected.
    ConfigChoice choice{settings_, language_.languageFile};
    const int index = languageCombo_.itemIndex();
    if (index >= 0 && !noLanguageFolder_ && index < static_cast<int>(languageFileList.size()))
        choice.languageFile = languageFileList[static_cast<size_t>(index)];
    choice.settings.saveWindow = saveWindowBox_.checked();
    choice.settings.hideHotfixes = hideHotfixesBox_.checked();
    choice.settings.editCommands = editCommandsBox_.checked();
    // Has to be stored before closing, since edit() reads it as soon as showModal() returns.
    choice_ = std::move(choice);
    close(forms::ModalResult::ok);
}

void TconfigForm::configCancelClick(forms::Component*)
{
    // choice_ is still empty from edit(), which makes the answer nothing.
    close();
}
