// The main window's list: read into a snapshot at each refresh, filtered
// from it as one types, and read again when the registry says that one of
// the places it lists has changed.
#include "ui/mainUnit.h"

#include <algorithm>

#include "registry/appList.h"
#include "registry/entryPlace.h"
#include "registry/registryAccessor.h"

void TmainForm::generateAppList(forms::Component*)
{
    watchRegistry();
    snapshot_ = readAppSnapshot();
    sortSnapshot(snapshot_);
    showAppList();
    // The entry still shown may have changed meanwhile: the pane follows it.
    if (!currentKey.empty()) showPane(false);
}

void TmainForm::showAppList()
{
    AppListInputs inputs;
    inputs.hideHotfixes = settings.hideHotfixes;
    inputs.filter = component("editFilter").caption();
    const AppListResult result = ::showAppList(rows_, keyList, snapshot_, inputs);
    if (result.listed) {
        listStatus_ = appListStatusText(language.messages, rows_.count(), inputs.hideHotfixes, result.hotfixCount,
                                        result.unreadableCount);
        // A wait keeps its own text; this one comes back when it ends.
        if (!waitRunning_) component("statusBar").setCaption(listStatus_);
    }
    // The selection went with its entry; when that entry is no longer
    // listed, nothing is current any more.
    const int row = rows_.selectedIndex();
    if (row < 0 || row >= static_cast<int>(keyList.size()) || keyList[static_cast<size_t>(row)] != currentKey) {
        rows_.setSelectedIndex(-1);
        // An empty pane stays as it is: clearing it again costs a keystroke's time.
        if (!currentKey.empty() || !paneEmpty_) clearCurrentEntry();
    }
}

bool TmainForm::handleMessage(UINT message, WPARAM, LPARAM, LRESULT& result)
{
    static const UINT registryCalls = RegisterWindowMessageW(L"VarnoletRegistryCalls");
    if (message != registryCalls) return false;
    result = static_cast<LRESULT>(RegistryAccessor::callCount());
    return true;
}

void TmainForm::watchRegistry()
{
    if (watches_.empty()) {
        for (const auto& place : entryPlaces()) {
            const RegLocation uninstall = uninstallLocation(place);
            watches_.push_back({std::make_unique<RegistryWatch>(uninstall.root, uninstall.subKey, uninstall.view)});
        }
        // The Installer's products name entries, the machine's and every user's.
        const RegLocation userData = installerUserDataLocation();
        watches_.push_back({std::make_unique<RegistryWatch>(userData.root, userData.subKey, userData.view)});
        settleTimer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        if (settleTimer_) forms::Application::instance().watch(settleTimer_, [this] {
            changeDue_ = 0;
            generateAppList();
        });
    }
    // A key that did not exist yet is asked for again at each refresh.
    for (auto& watch : watches_) {
        if (watch.armed || !watch.registry->arm()) continue;
        watch.armed = true;
        RegistryWatch* registry = watch.registry.get();
        forms::Application::instance().watch(registry->event(), [this, registry] {
            registry->arm();
            registryChanged();
        });
    }
}

void TmainForm::registryChanged()
{
    // One re-read once a burst of changes has settled, and at the latest a
    // second after its first change.
    const ULONGLONG now = GetTickCount64();
    if (changeDue_ == 0) burstStart_ = now;
    changeDue_ = std::min(now + settleMilliseconds, burstStart_ + 1000);
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(changeDue_ - now) * 10000; // relative, in 100 ns
    if (!settleTimer_ || !SetWaitableTimer(settleTimer_, &due, 0, nullptr, nullptr, FALSE)) generateAppList();
}

void TmainForm::editFilterKeyPress(forms::Component& sender, wchar_t& key)
{
    if (key != VK_ESCAPE) return;
    key = 0;
    sender.setCaption("");
}

void TmainForm::editFilterKeyUp(forms::Component&, WORD)
{
    showAppList();
}
