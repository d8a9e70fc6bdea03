// The real main window over a seeded registry, for the tests of the window
// and of the entry actions.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shell.h"
#include "base/winText.h"
#include "testFiles.h"
#include "testRegistry.h"
#include "ui/dialogs/aboutUnit.h"
#include "ui/dialogs/configUnit.h"
#include "ui/dialogs/confirmQuietUnit.h"
#include "ui/dialogs/confirmRemoveUnit.h"
#include "ui/dialogs/editKeyUnit.h"
#include "ui/dialogs/fileNotFoundUnit.h"
#include "ui/mainUnit.h"

namespace testmain {

using namespace testreg;


// A timer procedure that ends this thread's menu once the menu is shown: set
// with a short period before a menu opens, it runs in the menu's own loop.
inline void CALLBACK closeMenu(HWND, UINT, UINT_PTR, DWORD)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)))
        EndMenu();
}

// The main window under test, whose list readings pump() waits for.
inline TmainForm* settlingWindow = nullptr;

// Handles the pending messages, and waits (at most 30 s) until a reading of
// the list under way has been shown: what the user would see once the
// window is idle.
inline void pump()
{
    auto& application = forms::Application::instance();
    application.processMessages();
    const DWORD start = GetTickCount();
    while (settlingWindow && settlingWindow->reading() && GetTickCount() - start < 30000) {
        application.waitForWork();
        application.processMessages();
    }
}

// The real main window over a seeded registry, shown so that it can take
// the keyboard focus. The settings file beside the test program is removed
// first, so every run starts from the defaults.
class MainWindowTest : public RegistryTest {
protected:
    virtual void seed()
    {
        addEntry(L"Contoso", L"Contoso Studio", L"C:\\Contoso\\uninst.exe");
        setString(entryPath(L"Contoso"), L"DisplayVersion", L"4.2.1");
        setString(entryPath(L"Contoso"), L"Publisher", L"Contoso Ltd.");
        setString(entryPath(L"Contoso"), L"UrlInfoAbout", L"https://www.contoso.example/");
        setDword(entryPath(L"Contoso"), L"EstimatedSize", 1536);
        setString(entryPath(L"Contoso"), L"DisplayIcon", L"C:\\windows\\notepad.exe,0");
        setString(entryPath(L"Contoso"), L"ModifyPath", L"C:\\Contoso\\setup.exe /modify");
        addEntry(L"Fabrikam", L"Fabrikam Reader", L"", L"C:\\Fabrikam\\remove.exe /S");
        setString(entryPath(L"Fabrikam"), L"ApplicationVersion", L"7");
        setString(entryPath(L"Fabrikam"), L"UrlInfoAbout", L"C:\\Windows\\notepad.exe");
        addEntry(L"Falcon", L"Falcon Tools", L"falcon.exe");
        setString(entryPath(L"Falcon"), L"Publisher", L"Falcon Inc.");
        addEntry(L"KB1", L"Security Update for Windows (KB5001234)", L"wusa.exe");
        addEntry(L"kb2", L"Lowercase kb tool", L"kb.exe");
    }
    // The dialogs that the entry actions open, when a test needs them.
    virtual void createDialogs() {}

    void SetUp() override
    {
        RegistryTest::SetUp();
        if (IsSkipped()) return;
        DeleteFileW(toWide(settingsFilePath()).c_str());
        seed();
        errors_.clear();
        forms::setErrorSink([this](const std::string& text) { errors_.push_back(text); });
        opened_.clear();
        setShellOpenHook([this](const std::string& target) { opened_.push_back(target); });
        form_ = std::make_unique<TmainForm>();
        settlingWindow = form_.get();
        // Backups of the changes go to a folder of the test's own.
        form_->backupFolders = {backupTemp_.pathOf("backups\\"), backupTemp_.pathOf("local\\Varnolet\\backups\\")};
        form_->show();
        createDialogs();
        SetForegroundWindow(form_->handle());
        pump();
    }
    void TearDown() override
    {
        forms::setModalHook(nullptr);
        destroyDialogs();
        settlingWindow = nullptr;
        form_.reset();
        forms::setErrorSink(nullptr);
        setShellOpenHook(nullptr);
        BYTE keys[256] = {};
        SetKeyboardState(keys);
    }

    forms::Component& at(const char* name) { return form_->component(name); }
    // The list read again, and shown.
    void refresh()
    {
        form_->generateAppList();
        pump();
    }
    std::vector<std::string> rows()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < form_->rows().count(); ++i) texts.push_back(form_->rows().row(i));
        return texts;
    }
    int rowOf(const std::string& text)
    {
        const auto all = rows();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == text) return static_cast<int>(i);
        return -1;
    }
    void select(const std::string& text) { form_->selectRow(at("appListBox"), rowOf(text)); }
    // A key pressed and released in the focused control, through the message
    // loop, which also makes its character.
    void key(WORD virtualKey)
    {
        HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, virtualKey, 1);
        pump(); // the character comes before the release, as with real input
        PostMessageW(focus, WM_KEYUP, virtualKey, 0xC0000001);
        pump();
    }
    void holdControl(bool down)
    {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }
    bool menuChecked(const char* name)
    {
        auto& item = at(name);
        return GetMenuState(item.parent()->menu(), item.commandId(), MF_BYCOMMAND) & MF_CHECKED;
    }

    virtual void destroyDialogs() {}

    testfiles::TempFolder backupTemp_{"main-backups"};
    std::unique_ptr<TmainForm> form_;
    std::vector<std::string> errors_;
    std::vector<std::string> opened_;
};

// The main window with its six dialogs, made as the program makes them and
// reading their language files from languageFolder(). A dialog shown modally
// is handed to answer_ (when set) and then closed.
class MainWindowWithDialogsTest : public MainWindowTest {
protected:
    virtual std::string languageFolder() const = 0;

    void createDialogs() override
    {
        form_->language.folder = languageFolder();
        editKey_ = std::make_unique<TeditKeyForm>(form_->language);
        config_ = std::make_unique<TconfigForm>(form_->language);
        confirmQuiet_ = std::make_unique<TconfirmQuietForm>(form_->language);
        confirmRemove_ = std::make_unique<TconfirmRemoveForm>(form_->language);
        fileNotFound_ = std::make_unique<TfileNotFoundForm>(form_->language);
        about_ = std::make_unique<TaboutForm>(form_->language);
        form_->configForm = config_.get();
        form_->aboutForm = about_.get();
        form_->windows = {form_.get(),          editKey_.get(),      config_.get(), confirmQuiet_.get(),
                          confirmRemove_.get(), fileNotFound_.get(), about_.get()};
        forms::setModalHook([this](forms::Form& dialog) {
            if (answer_) answer_(dialog);
            dialog.close();
        });
    }
    void destroyDialogs() override
    {
        about_.reset();
        fileNotFound_.reset();
        confirmRemove_.reset();
        confirmQuiet_.reset();
        config_.reset();
        editKey_.reset();
    }

    std::unique_ptr<TeditKeyForm> editKey_;
    std::unique_ptr<TconfigForm> config_;
    std::unique_ptr<TconfirmQuietForm> confirmQuiet_;
    std::unique_ptr<TconfirmRemoveForm> confirmRemove_;
    std::unique_ptr<TfileNotFoundForm> fileNotFound_;
    std::unique_ptr<TaboutForm> about_;
    std::function<void(forms::Form&)> answer_;
};

} // namespace testmain
