/*
 * Drives updateLanguage with language files written to a temporary folder, then reads back what
 * reached the form's captions and the LanguageState. A test writes and selects a file with use(),
 * or sets state_.languageFile by hand. Nothing is read until apply() runs. gtest builds a new
 * fixture for each test, but within a test the form and state live on across apply() calls, and
 * several tests depend on what an earlier call left behind.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "forms/forms.h"
#include "i18n/language.h"
#include "testFiles.h"
#include "testForms.h"

using testfiles::writeBytes;

namespace {

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form_ = std::make_unique<forms::Form>(testforms::sampleFormDef());
        // File names are appended to this path as it stands, so it must end with a separator.
        state_.folder = folder_.path();
    }
    // The name must exist in the sample form, because the result of findComponent is used without
    // a check.
    std::string caption(const char* name) { return form_->findComponent(name)->caption(); }
    // Writes a language file (lines joined with CR LF) and makes it current.
    void use(const std::string& fileName, const std::string& lines)
    {
        writeBytes(state_.folder + fileName, lines);
        state_.languageFile = fileName;
    }
    void apply() { updateLanguage(*form_, state_); }

    testfiles::TempFolder folder_{"languages"};
    std::unique_ptr<forms::Form> form_;
    LanguageState state_;
};

// A sample of the form's starting captions, compared after an update that should change nothing.
const char* const builtIn[][2] = {{"labelFilter", "&Filter:"}, {"buttonOk", "&OK"},
                                  {"boxInformation", "Information"}, {"cBoxOption", "Option"},
                                  {"menuRefreshList", "&Refresh"}};

} // namespace

TEST_F(LanguageTest, AppliesCaptionsByKindAndName)
{
    // The first name is split after \xE7 because a hex escape takes every hex digit that follows,
    // and the "a" of "ais" is one. LABELFILTER and boxinformation differ in case from their
    // components on purpose: component keys match regardless of case.
    use("french.lng",
        "[main]\r\nname=Fran\xE7" "ais\r\nauthor=Jeanne\r\nversion=2.1\r\n"
        "[labels]\r\n"
        "sampleForm=Exemple\r\n"
        "LABELFILTER=un\\ndeux\\ntrois\r\n"
        "buttonOk=un\\ndeux\\ntrois\r\n"
        "boxinformation=Informations\r\n"
        "cBoxOption=Choix\r\n"
        "menuRefreshList=&Actualiser\r\n"
        "N4=S\xE9paration\r\n"
        "editFilter=edit\r\n"
        "appListBox=list\r\n"
        "radioChoice=radio\r\n"
        "statusBar=status\r\n"
        "panelBanner=panel\r\n"
        "buttonCancel=\r\n"
        "unknownName=nothing\r\n");
    apply();
    EXPECT_EQ(form_->title(), "Exemple");
    EXPECT_EQ(caption("labelFilter"), "un\r\ndeux\\ntrois"); // only the first \n, and only in labels
    EXPECT_EQ(caption("buttonOk"), "un\\ndeux\\ntrois");
    EXPECT_EQ(caption("boxInformation"), "Informations");
    EXPECT_EQ(caption("cBoxOption"), "Choix");
    EXPECT_EQ(caption("menuRefreshList"), "&Actualiser");
    // Byte E9 is é only in some code pages. Under 1252 it becomes C3 A9 in UTF-8; elsewhere the
    // expected text could differ, so the check is skipped.
    if (GetACP() == 1252) {
        EXPECT_EQ(caption("N4"), "S\xC3\xA9paration"); // the file is ANSI text
    }
    // Other kinds are passed over, and so is an empty value.
    EXPECT_EQ(caption("editFilter"), "");
    EXPECT_EQ(caption("radioChoice"), "Choice");
    EXPECT_EQ(caption("statusBar"), "ready");
    EXPECT_EQ(caption("panelBanner"), "Panel");
    EXPECT_EQ(caption("buttonCancel"), "&Cancel");
    EXPECT_EQ(state_.languageAuthor, "Jeanne");
    EXPECT_EQ(state_.languageVersion, "2.1");
}

TEST_F(LanguageTest, TheWindowNameMustMatchExactly)
{
    // The same difference in case would still match a component, but not the key that holds the
    // window's title.
    use("case.lng", "[labels]\r\nSAMPLEFORM=Wrong case\r\n");
    apply();
    EXPECT_EQ(form_->title(), "Sample");
}

TEST_F(LanguageTest, NoFileLeavesCaptionsAndResetsMessages)
{
    // This file really exists, so reading it for the word "default" would show up as a changed
    // button and author.
    writeBytes(state_.folder + "default", "[main]\r\nauthor=File named default\r\n[labels]\r\nbuttonOk=From file\r\n");
    // A folder with a language file's name: the name exists, yet there is no text to read from it.
    CreateDirectoryW(std::wstring(state_.folder.begin(), state_.folder.end()).append(L"folder.lng").c_str(), nullptr);
    state_.languageAuthor = "earlier";
    for (const char* fileName : {"default", "", "missing.lng", "folder.lng"}) {
        // Set again on each pass, so that every file name has to clear the stale text itself.
        state_.messages.set("statusObjects", "%COUNT% stale");
        state_.languageFile = fileName;
        apply();
        EXPECT_EQ(state_.messages.entries(), MessageTable().entries()) << fileName;
        EXPECT_EQ(state_.messages.lookup("statusObjects"), "%COUNT% items") << fileName;
        for (const auto& [name, text] : builtIn) EXPECT_EQ(caption(name), text) << fileName;
        EXPECT_EQ(state_.languageAuthor, "earlier") << fileName;
    }
    // Only the exact word is special: another case is a file name.
    state_.languageFile = "Default";
    apply();
    EXPECT_EQ(caption("buttonOk"), "From file");
    EXPECT_EQ(state_.languageAuthor, "File named default");
}

TEST_F(LanguageTest, MessagesRevertWhileCaptionsStay)
{
    // Three message cases: a key in another case replaces the built-in text, an empty value leaves
    // it, and a key without a built-in text is stored too.
    use("first.lng",
        "[labels]\r\nlabelFilter=Filtre :\r\n"
        "[messages]\r\nStatusObjects=%COUNT% objets\r\nstatusHotfixes=\r\nunread=kept\r\n");
    apply();
    EXPECT_EQ(state_.messages.lookup("statusObjects"), "%COUNT% objets");
    EXPECT_EQ(state_.messages.lookup("statusHotfixes"), "(with %COUNT% hotfixes)");
    EXPECT_EQ(state_.messages.lookup("unread"), "kept");

    // Messages start again from the built-in texts on each update, while captions are only
    // overwritten where the file has a value. Hence labelFilter stays French but statusObjects
    // returns to English.
    use("second.lng", "[main]\r\nname=Second\r\n[labels]\r\nbuttonOk=Valider\r\n");
    apply();
    EXPECT_EQ(caption("labelFilter"), "Filtre :"); // kept from the first file
    EXPECT_EQ(caption("buttonOk"), "Valider");
    EXPECT_EQ(state_.messages.lookup("statusObjects"), "%COUNT% items");
    EXPECT_EQ(state_.messages.lookup("unread"), "");
    EXPECT_EQ(state_.languageAuthor, ""); // the second file has none
}

TEST_F(LanguageTest, LongValuesAreCutAtTheProfileLimit)
{
    // Of 3000 characters 2047 remain, which with a terminating null fill a buffer of 2048.
    use("long.lng", "[labels]\r\nlabelFilter=" + std::string(3000, 'a') + "\r\n[messages]\r\nversion=" +
                        std::string(3000, 'v') + "\r\n");
    apply();
    EXPECT_EQ(caption("labelFilter"), std::string(2047, 'a'));
    EXPECT_EQ(state_.messages.lookup("version"), std::string(2047, 'v'));
}

TEST_F(LanguageTest, ComponentsOfOtherWindowsAreNotTouched)
{
    forms::FormDef otherDef;
    otherDef.name = "otherForm";
    otherDef.caption = "Other";
    otherDef.clientWidth = 100;
    otherDef.clientHeight = 50;
    otherDef.components = {{.name = "buttonOk", .kind = forms::Kind::pushButton, .width = 80, .height = 25,
                            .caption = "OK"},
                           {.name = "labelOther", .kind = forms::Kind::label, .width = 80, .height = 13}};
    forms::Form other(otherDef);
    // Both windows read this one file. The buttonok line reaches a button in each, labelOther
    // exists only in the second, and with no otherForm key the second title stays.
    use("shared.lng", "[labels]\r\nsampleForm=Main title\r\nbuttonok=Shared\r\nlabelOther=Other label\r\n");
    apply();
    updateLanguage(other, state_);
    EXPECT_EQ(caption("buttonOk"), "Shared");
    EXPECT_EQ(other.findComponent("buttonOk")->caption(), "Shared");
    EXPECT_EQ(other.findComponent("labelOther")->caption(), "Other label");
    EXPECT_EQ(other.title(), "Other");
    EXPECT_EQ(form_->title(), "Main title");
}

// Only a plain file name inside the languages folder is followed; a path
// that leads elsewhere leaves the built-in texts, even when a file is there.
TEST_F(LanguageTest, AFileNameThatLeavesTheFolderIsIgnored)
{
    testfiles::TempFolder outside{"outside"};
    const std::string file = "[labels]\r\nbuttonOk=Hijacked\r\n[messages]\r\nstatusObjects=hijacked\r\n";
    writeBytes(outside.pathOf("evil.lng"), file);
    // Without this folder inner.lng could not be written, and its names would be ignored merely
    // because the file is missing.
    ASSERT_TRUE(CreateDirectoryW(std::wstring(state_.folder.begin(), state_.folder.end()).append(L"sub").c_str(),
                                 nullptr));
    writeBytes(state_.folder + "sub\\inner.lng", file);
    writeBytes(state_.folder + "plain.lng", file);

    // Absolute, parent-relative, subfolder with either slash, drive-relative, and a trailing
    // backslash. The last two differ from the valid plain.lng only by those extra characters.
    const std::string names[] = {outside.pathOf("evil.lng"), "..\\outside\\evil.lng", "sub\\inner.lng",
                                 "sub/inner.lng", "C:plain.lng", "plain.lng\\"};
    for (const auto& name : names) {
        state_.languageFile = name;
        apply();
        // Captions are not reverted between passes, so one name that was followed would fail this
        // check for the later names as well.
        EXPECT_EQ(caption("buttonOk"), "&OK") << name;
        EXPECT_EQ(state_.messages.lookup("statusObjects"), "%COUNT% items") << name;
    }
    // The counter-check: the same contents do apply under a plain name, so the names above were
    // refused for their form and not for what the file holds.
    state_.languageFile = "plain.lng";
    apply();
    EXPECT_EQ(caption("buttonOk"), "Hijacked");
}
