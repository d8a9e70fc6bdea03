/*
 * Drives the application's dialogs through window messages, the way a user would, against language
 * files written to a temporary folder. An answer is stored first, then a menu command opens the
 * dialog, and the answer runs inside the modal call, where it checks and clicks controls. The
 * checks after that call look at what the main window kept. One fixture holds dialogs that already
 * exist when a test starts, the other lets the main window build each on first use. The order
 * matters: language files must be on disk before the window or dialog that reads them is opened.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>

#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"
#include "ui/dialogs/aboutUnit.h"
#include "ui/dialogs/configUnit.h"
#include "ui/dialogs/cleanUpUnit.h"
#include "ui/dialogs/progressUnit.h"
#include "app/messageTable.h"
#include "testFiles.h"
#include "testMainWindow.h"

using namespace testmain;
using testfiles::writeBytes;

namespace {

// All seven windows, with the language files in a folder of the test's own.
class DialogsTest : public MainWindowWithDialogsTest {
protected:
    void seed() override
    {
        addEntry(L"Program", L"Program", L"u.exe");
        // This entry counts as the one hotfix of the status line, which reads 2 entries with 1
        // hotfix once the hotfixes are no longer hidden.
        addEntry(L"KB1", L"Update KB1", L"u.exe");
    }
    std::string languageFolder() const override
    {
        return folder_;
    }
    // The answer has to be stored before the command is sent: SendMessageW returns only when the
    // command has been handled, so the dialog has opened, run the answer and closed by then. An
    // ASSERT that fails inside an answer leaves just that lambda, and the test goes on after this
    // call.
    void openSettings(std::function<void(forms::Form&)> answer)
    {
        answer_ = std::move(answer);
        SendMessageW(form_->handle(), WM_COMMAND, at("mainMenuSettings").commandId(), 0);
        pump();
    }
    static forms::Component& in(forms::Form& dialog, const char* name) { return *dialog.findComponent(name); }
    static void press(forms::Form& dialog, const char* name)
    {
        // Sent rather than posted, so the button's handler has run when this returns and the next
        // line can check its effect.
        SendMessageW(dialog.findComponent(name)->handle(), BM_CLICK, 0, 0);
    }
    // Picks a language entry as the user would.
    void choose(forms::Form& dialog, int index)
    {
        auto& combo = in(dialog, "comboLanguage");
        combo.setItemIndex(index);
        // Win32 sends no CBN_SELCHANGE for a selection made by program, so the notification is
        // sent by hand: the control's id in the low word, the code in the high word. Without it
        // the preview of author and version would not follow the new index.
        SendMessageW(dialog.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo.handle()), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo.handle()));
    }
    // Pairs each visible name with the file at the same index of the dialog's own list. The two
    // must stay parallel, since the row number is what leads from a chosen name to its file.
    std::vector<std::pair<std::string, std::string>> entries(forms::Form& dialog)
    {
        std::vector<std::pair<std::string, std::string>> list;
        auto& combo = in(dialog, "comboLanguage");
        for (int i = 0; i < combo.itemCount(); ++i)
            list.emplace_back(combo.itemText(i), config_->languageFileList[static_cast<size_t>(i)]);
        return list;
    }

    // Lives as long as the fixture: the dialogs read the language files.
    testfiles::TempFolder temp_{"dialogs"};
    // Declared after temp_ because members are initialised in declaration order and this one
    // copies its path.
    const std::string folder_ = temp_.path();
};

// The bytes are single-byte ANSI text, not UTF-8: E7 and E9 are the accented letters. The literal
// is split after \xE7 because a hex escape takes in every hex digit that follows, and the "a" of
// "ais" is one.
const char* const frenchFile = "[main]\r\nname=Fran\xE7" "ais\r\nauthor=Jeanne\r\nversion=2.0\r\n"
                               "[labels]\r\nmainForm=Gestionnaire\r\nbuttonUninstall=&D\xE9sinstaller\r\n"
                               "okEditKey=&Valider\r\nconfigOk=&Appliquer\r\nconfirmQuietForm=Silencieux\r\n"
                               "buttonYes=&Oui\r\nfileNotFoundForm=Introuvable\r\naboutOk=&Fermer\r\n"
                               "labelVersion=changed line\r\n"
                               "[messages]\r\nstatusObjects=%COUNT% \xE9l\xE9ments\r\n";

} // namespace

// Covers sorting without regard to case (alpha before Beta), a file without a name listed under
// its file name, and two files of the same name both kept.
TEST_F(DialogsTest, LanguageListIsSortedParallelAndPreselectedByExactName)
{
    writeBytes(folder_ + "b.lng", "[main]\r\nname=Beta\r\nauthor=B author\r\nversion=2\r\n");
    writeBytes(folder_ + "a.lng", "[main]\r\nname=alpha\r\n");
    writeBytes(folder_ + "c.lng", "[labels]\r\n");
    writeBytes(folder_ + "dup1.lng", "[main]\r\nname=Same\r\n");
    writeBytes(folder_ + "dup2.lng", "[main]\r\nname=Same\r\n");
    writeBytes(folder_ + "English.lng", "[main]\r\nname=English\r\n");
    // Has a valid [main] section but another extension, so it must not be listed: seven files are
    // written and six rows expected.
    writeBytes(folder_ + "notes.txt", "[main]\r\nname=Not a language\r\n");
    form_->language.languageFile = "english.lng"; // differs from English.lng in case only
    form_->language.languageAuthor = "Applied author";

    openSettings([&](forms::Form& dialog) {
        auto list = entries(dialog);
        ASSERT_EQ(list.size(), 6u);
        EXPECT_EQ(list[0], (std::pair<std::string, std::string>{"alpha", "a.lng"}));
        EXPECT_EQ(list[1], (std::pair<std::string, std::string>{"Beta", "b.lng"}));
        EXPECT_EQ(list[2], (std::pair<std::string, std::string>{"c.lng", "c.lng"}));
        EXPECT_EQ(list[3], (std::pair<std::string, std::string>{"English", "English.lng"}));
        EXPECT_EQ(list[4].first, "Same");
        EXPECT_EQ(list[5].first, "Same");
        // The order of two equal names is left open; what counts is that each row leads to a file
        // of its own.
        EXPECT_NE(list[4].second, list[5].second);
        // Nothing is preselected, as the match with the applied file name is exact in case.
        EXPECT_EQ(in(dialog, "comboLanguage").itemIndex(), -1);
        EXPECT_EQ(in(dialog, "labelLanguageAuthorValue").caption(), "Applied author");
        // A selection previews its file; OK without one keeps the language.
        choose(dialog, 1);
        EXPECT_EQ(in(dialog, "labelLanguageAuthorValue").caption(), "B author");
        EXPECT_EQ(in(dialog, "labelLanguageVersionValue").caption(), "2");
    });
    // Closed without OK: nothing applied, and the next opening shows the
    // applied language's author again; the exact name is preselected.
    EXPECT_EQ(form_->language.languageFile, "english.lng");
    // Just the file name is changed and nothing is loaded. So row 1 (alpha is 0, Beta is 1) is
    // preselected while the author shown remains the applied one, not the "B author" that b.lng
    // holds: preselecting does not run the preview.
    form_->language.languageFile = "b.lng";
    openSettings([&](forms::Form& dialog) {
        EXPECT_EQ(in(dialog, "comboLanguage").itemIndex(), 1);
        EXPECT_EQ(in(dialog, "labelLanguageAuthorValue").caption(), "Applied author");
    });
}

TEST_F(DialogsTest, OkAppliesLanguageToEveryWindowAndTheOptions)
{
    writeBytes(folder_ + "french.lng", frenchFile);
    writeBytes(folder_ + "english.lng", "[main]\r\nname=English\r\n");
    openSettings([&](forms::Form& dialog) {
        EXPECT_TRUE(in(dialog, "cBoxHideHotfixes").checked());
        EXPECT_EQ(GetFocus(), in(dialog, "cBoxSaveWindow").handle());
        // The rows are sorted by name, so English is row 0 and the French file row 1. The Cancel
        // part below relies on the same order when it chooses row 0.
        choose(dialog, 1);
        // Each click flips a box: this one goes from on to off, the next two from off to on, so
        // both directions are seen to reach the settings.
        SendMessageW(in(dialog, "cBoxHideHotfixes").handle(), BM_CLICK, 0, 0);
        SendMessageW(in(dialog, "cBoxEditCommands").handle(), BM_CLICK, 0, 0);
        SendMessageW(in(dialog, "cBoxSaveWindow").handle(), BM_CLICK, 0, 0);
        press(dialog, "configOk");
    });
    EXPECT_EQ(form_->language.languageFile, "french.lng");
    EXPECT_EQ(form_->title(), "Gestionnaire"); // a re-application reaches the main title
    // The file's single byte E9 arrives as the two UTF-8 bytes C3 A9: captions are UTF-8 whatever
    // the file's encoding.
    EXPECT_EQ(at("buttonUninstall").caption(), "&D\xC3\xA9sinstaller");
    EXPECT_EQ(editKey_->findComponent("okEditKey")->caption(), "&Valider");
    EXPECT_EQ(config_->findComponent("configOk")->caption(), "&Appliquer");
    EXPECT_EQ(confirmQuiet_->title(), "Silencieux");
    // One buttonYes line of the file has to reach three dialogs that each have a button of that
    // name. The casts give the braced list a single element type.
    for (forms::Form* dialog : {static_cast<forms::Form*>(confirmQuiet_.get()), static_cast<forms::Form*>(confirmRemove_.get()),
                                static_cast<forms::Form*>(fileNotFound_.get())})
        EXPECT_EQ(dialog->findComponent("buttonYes")->caption(), "&Oui");
    EXPECT_EQ(fileNotFound_->title(), "Introuvable");
    EXPECT_EQ(about_->findComponent("aboutOk")->caption(), "&Fermer");
    EXPECT_EQ(about_->findComponent("labelVersion")->caption(), "changed line"); // a labels entry, as it stands
    // The file names no broken count: the built-in words stand in.
    EXPECT_EQ(at("statusBar").caption(), "2 \xC3\xA9l\xC3\xA9ments (with 1 hotfixes, 2 broken)");
    EXPECT_TRUE(form_->settings.saveWindow);
    EXPECT_FALSE(form_->settings.hideHotfixes);
    EXPECT_TRUE(form_->settings.editCommands);
    // The option acts on the open main window at once: both menu items appear without a restart.
    EXPECT_TRUE(at("menuEditUninstall").visible());
    EXPECT_TRUE(at("N3").visible());
    EXPECT_FALSE(at("menuHideHotfixes").checked());

    // The dialog shows the options as they are when it opens: the hotfix
    // toggle of the menu shows there.
    SendMessageW(form_->handle(), WM_COMMAND, at("menuHideHotfixes").commandId(), 0);
    openSettings([&](forms::Form& dialog) {
        EXPECT_TRUE(in(dialog, "cBoxHideHotfixes").checked());
        press(dialog, "configCancel");
    });

    // Cancel keeps everything.
    openSettings([&](forms::Form& dialog) {
        // Both a language and an option are changed before Cancel, so that neither can slip
        // through by way of the preview or the click.
        choose(dialog, 0);
        SendMessageW(in(dialog, "cBoxEditCommands").handle(), BM_CLICK, 0, 0);
        press(dialog, "configCancel");
    });
    EXPECT_EQ(form_->language.languageFile, "french.lng");
    EXPECT_TRUE(form_->settings.editCommands);
}

// The single row "none" is a placeholder with no file behind it. OK must not take it for a
// language, yet must still apply the other options.
TEST_F(DialogsTest, WithoutALanguageFolderTheListSaysNone)
{
    form_->language.folder = folder_ + "missing\\";
    openSettings([&](forms::Form& dialog) {
        auto& combo = in(dialog, "comboLanguage");
        EXPECT_EQ(combo.itemCount(), 1);
        EXPECT_EQ(combo.itemText(0), "none");
        EXPECT_EQ(combo.itemIndex(), 0);
        EXPECT_FALSE(combo.enabled());
        SendMessageW(in(dialog, "cBoxEditCommands").handle(), BM_CLICK, 0, 0);
        press(dialog, "configOk");
    });
    EXPECT_EQ(form_->language.languageFile, "english.lng");
    EXPECT_TRUE(form_->settings.editCommands);
}

TEST_F(DialogsTest, AboutShowsTheVersionLineComposedAtCreation)
{
    EXPECT_EQ(about_->findComponent("labelVersion")->caption(), "version 1.3.1");
    EXPECT_NE(about_->findComponent("imageAbout")->handle(), nullptr);

    // Composed once, with the first placeholder only.
    writeBytes(folder_ + "twice.lng", "[messages]\r\nversion=v%VERSION% (%VERSION%)\r\n");
    form_->language.languageFile = "twice.lng";
    TaboutForm another(form_->language);
    // The file's text is v%VERSION% (%VERSION%); replacing the first placeholder alone gives
    // v1.3.1 (%VERSION%).
    EXPECT_EQ(another.findComponent("labelVersion")->caption(), "v1.3.1 (%VERSION%)");
    writeBytes(folder_ + "later.lng", "[messages]\r\nversion=later %VERSION%\r\n[labels]\r\naboutOk=&Close\r\n");
    form_->language.languageFile = "later.lng";
    form_->updateLanguage(another);
    // A new language changes the labels, as the button below shows, but the version line is not
    // composed again, although later.lng brings another text for it.
    EXPECT_EQ(another.findComponent("labelVersion")->caption(), "v1.3.1 (%VERSION%)");
    EXPECT_EQ(another.findComponent("aboutOk")->caption(), "&Close");

    // The link opens web addresses only; Esc on the button closes the dialog.
    another.labelLinkClick();
    EXPECT_EQ(opened_, (std::vector<std::string>{"https://www.varnolet.example/"}));
    // The caption itself is what the click opens. A local path in its place must not be passed on,
    // so the count of opened addresses stays at 1.
    another.findComponent("labelLink")->setCaption("C:\\Windows\\System32\\calc.exe");
    another.labelLinkClick();
    EXPECT_EQ(opened_.size(), 1u);
    answer_ = [](forms::Form& dialog) {
        // Posted, so that the key goes through the message queue and pump() handles it as it would
        // a real key press; the dialog must have left its modal state when pump() returns.
        PostMessageW(dialog.findComponent("aboutOk")->handle(), WM_KEYDOWN, VK_ESCAPE, 1);
        pump();
        EXPECT_FALSE(dialog.isModal());
    };
    SendMessageW(form_->handle(), WM_COMMAND, at("mainMenuAbout").commandId(), 0);
    EXPECT_FALSE(IsWindowVisible(about_->handle()));
}

// A key of a shipped language file that names nothing is a translation that
// never shows: every label names a window or a component of one, every
// message a built-in message, and [main] holds the file's own description.
TEST_F(DialogsTest, EveryKeyOfTheShippedLanguageFilesNamesSomething)
{
    const MessageTable builtIn;
    const auto isMessage = [&](const std::string& key) {
        for (const auto& entry : builtIn.entries())
            if (sameTextIgnoringCase(entry.first, key)) return true;
        // Message keys match without regard to case, while the label names below must match
        // exactly.
        return false;
    };
    // The clean-up and progress dialogs are made for each use, never kept.
    TcleanUpForm cleanUp(form_->language);
    TprogressForm progress(form_->language);
    // A copy, so that the two dialogs local to this test never enter the main window's own list,
    // which would outlive them.
    std::vector<forms::Form*> windows = form_->windows;
    windows.push_back(&cleanUp);
    windows.push_back(&progress);
    const auto isLabel = [&](const std::string& key) {
        for (forms::Form* window : windows) {
            if (window->name() == key) return true;
            for (const auto& component : window->components())
                if (component->name() == key) return true;
        }
        return false;
    };
    // Wine maps drive Z: to the root of the Unix file system, which turns the build's Unix path
    // into one that Windows calls can open.
    const std::string shipped = std::string("Z:") + VARNOLET_LANGUAGES + "\\";
    for (const char* file : {"english.lng", "french.lng"}) {
        const std::string text = testfiles::readBytes(shipped + file);
        ASSERT_NE(text, "<missing>") << file;
        std::string section;
        size_t keys = 0;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            // The last line may lack a line break; it then ends with the text, and start moves
            // past the end and stops the loop.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[') {
                // For "[main]" the bracket is found at 5, so 4 characters are taken from position
                // 1: "main".
                section = line.substr(1, line.find(']') - 1);
                continue;
            }
            // Without "=" the whole line counts as the key and has to pass the same check. A key
            // ahead of the first section header fails, because the section is still empty.
            const std::string key = line.substr(0, line.find('='));
            ++keys;
            if (section == "main")
                EXPECT_TRUE(key == "name" || key == "author" || key == "version") << file << ": " << key;
            else if (section == "labels")
                EXPECT_TRUE(isLabel(key)) << file << ": label " << key;
            else if (section == "messages")
                EXPECT_TRUE(isMessage(key)) << file << ": message " << key;
            else
                ADD_FAILURE() << file << ": section [" << section << "]";
        }
        // Keeps an almost empty or wrongly split file from passing simply because few keys were
        // checked.
        EXPECT_GT(keys, 90u) << file;
    }
}

namespace {

// The dialogs as the program has them: none is built with the window; each
// is built the first time it is needed, in the language in use then.
class DialogsOnFirstUseTest : public MainWindowTest {
protected:
    // The ordinary uninstall command is empty and just the quiet one is set, which is what makes
    // the Uninstall button ask the quiet question later on.
    void seed() override { addEntry(L"Quiet", L"Quiet only", L"", L"q.exe /S"); }
    void createDialogs() override
    {
        form_->language.folder = temp_.path();
        form_->buildDialogsOnFirstUse();
        // Runs for each modal dialog: the answer if one is set, then close(), so a dialog that the
        // answer left open cannot hold up the test.
        forms::setModalHook([this](forms::Form& dialog) {
            if (answer_) answer_(dialog);
            dialog.close();
        });
    }
    void runMenu(const char* name)
    {
        SendMessageW(form_->handle(), WM_COMMAND, at(name).commandId(), 0);
        pump();
    }
    std::vector<forms::Form*> built() const
    {
        // Asks for the six dialogs without building them; one not needed so far is a null pointer.
        return {form_->editKeyForm.built(),      form_->confirmQuietForm.built(), form_->confirmRemoveForm.built(),
                form_->fileNotFoundForm.built(), form_->configForm.built(),       form_->aboutForm.built()};
    }

    testfiles::TempFolder temp_{"dialogs-on-first-use"};
    std::function<void(forms::Form&)> answer_;
};

} // namespace

TEST_F(DialogsOnFirstUseTest, EachIsBuiltWhenFirstNeededInTheLanguageThenInUse)
{
    writeBytes(temp_.path() + "english.lng", "[main]\r\nname=English\r\n");
    writeBytes(temp_.path() + "french.lng", frenchFile);
    // At the start the list of windows to translate holds the main window alone.
    EXPECT_EQ(form_->windows, std::vector<forms::Form*>{form_.get()});
    EXPECT_EQ(built(), std::vector<forms::Form*>(6, nullptr));

    // The settings dialog, built as it opens, in English; French, chosen
    // there, reaches it with the main window.
    answer_ = [](forms::Form& dialog) {
        // The English file has no labels, so this is the built-in caption.
        EXPECT_EQ(dialog.findComponent("configOk")->caption(), "&OK");
        auto& combo = *dialog.findComponent("comboLanguage");
        combo.setItemIndex(1);
        SendMessageW(dialog.handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo.handle()), CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo.handle()));
        SendMessageW(dialog.findComponent("configOk")->handle(), BM_CLICK, 0, 0);
    };
    runMenu("mainMenuSettings");
    TconfigForm* config = form_->configForm.built();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(form_->language.languageFile, "french.lng");
    EXPECT_EQ(form_->title(), "Gestionnaire");
    EXPECT_EQ(config->findComponent("configOk")->caption(), "&Appliquer");
    // Applying a language must not build the dialogs that have not been used yet.
    EXPECT_EQ(form_->aboutForm.built(), nullptr);

    // Built later, the about box and a question are French from the start;
    // a dialog is built once.
    answer_ = nullptr;
    // With no answer set the hook just closes the dialog, which is enough to have it built.
    runMenu("mainMenuAbout");
    TaboutForm* about = form_->aboutForm.built();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->findComponent("aboutOk")->caption(), "&Fermer");
    // The French file has a labelVersion entry, "changed line", but the line composed at creation
    // wins over it here. In the test with dialogs built beforehand the same entry does replace the
    // line, because there the language is applied afterwards.
    EXPECT_EQ(about->findComponent("labelVersion")->caption(), "version 1.3.1");
    runMenu("mainMenuAbout");
    // The same pointer after a second opening shows that the dialog was reused.
    EXPECT_EQ(form_->aboutForm.built(), about);
    form_->selectRow(at("appListBox"), 0);
    SendMessageW(at("buttonUninstall").handle(), BM_CLICK, 0, 0);
    pump();
    YesNoDialog* question = form_->confirmQuietForm.built();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), "Silencieux");
    EXPECT_EQ(question->findComponent("buttonYes")->caption(), "&Oui");
    // Each dialog joins the list as it is built, so the order is that of first use, and a later
    // change of language can reach them all.
    EXPECT_EQ(form_->windows, (std::vector<forms::Form*>{form_.get(), config, about, question}));
    EXPECT_EQ(form_->editKeyForm.built(), nullptr);
}
