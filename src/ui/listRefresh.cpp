// The main window's list: read into a snapshot on a worker thread at each
// refresh, shown when it arrives, filtered from it as one types, and read
// again (only the keys written since) when the registry says that one of
// the places it lists has changed.
#include "ui/mainUnit.h"

#include <algorithm>
#include <utility>

#include "registry/appList.h"
#include "registry/entryPlace.h"
#include "registry/registryAccessor.h"

void TmainForm::generateAppList(forms::Component*)
{
    requestSnapshot(SnapshotRead{});
}

void TmainForm::requestSnapshot(const SnapshotRead& scope)
{
    // A reading asked for before the first one's timer fired is that one.
    if (std::exchange(firstReadingDue_, false)) KillTimer(handle(), firstReadingTimer);
    // A full reading checks everything again, what could not be told too.
    if (scope.full && std::exchange(recheckDue_, false)) KillTimer(handle(), recheckTimer);
    watchRegistry();
    if (!reader_) {
        // The worker tells the window through its queue; the window takes
        // the snapshot on its own thread.
        HWND window = handle();
        reader_ = std::make_unique<SnapshotReader>([window] { PostMessageW(window, snapshotReady, 0, 0); });
    }
    reader_->request(scope);
}

bool TmainForm::reading() const
{
    return firstReadingDue_ || (reader_ && reader_->busy());
}

void TmainForm::recheckWhatWasNotKnown()
{
    const bool notKnown = std::any_of(snapshot_.entries.begin(), snapshot_.entries.end(), [](const ListedEntry& e) {
        return e.check.command.notKnown() || e.check.location.notKnown();
    });
    // Once: a timer set again would put the check off for as long as
    // readings keep coming.
    if (notKnown && !recheckDue_) recheckDue_ = SetTimer(handle(), recheckTimer, notKnownRecheckMilliseconds, nullptr) != 0;
}

void TmainForm::takeSnapshot()
{
    if (!reader_) return;
    std::optional<AppSnapshot> snapshot = reader_->take();
    if (!snapshot) return;
    ++snapshotsShown_;
    // The checked twin of the snapshot shown: the same entries in the same
    // rows, now with what the checks found.
    const bool twin = snapshot->listed && snapshot_.listed && snapshot->reading == snapshot_.reading &&
                      snapshot->entries.size() == snapshot_.entries.size();
    // Until its own checks follow, a new reading keeps what the last ones
    // found of the entries it still lists: no mark goes off and on again.
    if (snapshot->listed && !snapshot->checked && !twin) keepChecks(*snapshot, snapshot_);
    // A reading that finds no Uninstall key leaves the list as it was. The
    // snapshot shown so far goes to the worker to be freed, which for a
    // large list would take the window's thread tens of milliseconds.
    if (snapshot->listed) reader_->discard(std::exchange(snapshot_, std::move(*snapshot)));
    if (snapshot_.checked) recheckWhatWasNotKnown();
    if (twin && !onlyBroken) {
        InvalidateRect(controls_.appListBox.handle(), nullptr, FALSE);
        showListStatus();
        showCommands();
        showEntryChecks();
        return;
    }
    showAppList();
    // The entry a change here was about is selected once it is listed.
    if (const auto entry = std::exchange(selectWhenListed_, std::nullopt)) {
        const int row = rowOfEntry(snapshot_, shown_, *entry);
        if (row >= 0) selectRow(controls_.appListBox, row);
    }
    // The entry still shown may have changed meanwhile: the pane follows it.
    if (!currentKey.empty()) showPane(false);
    showEntryChecks();
    showCommands();
}

void TmainForm::showAppList()
{
    if (!snapshot_.listed) return;
    AppListInputs inputs;
    inputs.hideHotfixes = settings.hideHotfixes;
    inputs.filter = controls_.editFilter.caption();
    inputs.onlyBroken = onlyBroken;
    shown_ = shownEntries(snapshot_, inputs);
    // The selection goes with its entry; when that entry is no longer
    // listed, nothing is current any more.
    const int selected = rowOfEntry(snapshot_, shown_, currentKey);
    std::vector<const std::wstring*> names;
    names.reserve(shown_.size());
    for (size_t at : shown_) names.push_back(&snapshot_.entries[at].shownName);
    rows_.show(names, selected);
    showListStatus();
    // An empty pane stays as it is: clearing it again costs a keystroke's time.
    if (selected < 0 && (!currentKey.empty() || !paneEmpty_)) clearCurrentEntry();
}

void TmainForm::showListStatus()
{
    listStatus_ = appListStatusText(language.messages, static_cast<int>(shown_.size()), settings.hideHotfixes,
                                    snapshot_.hotfixCount, snapshot_.unreadableCount, snapshot_.brokenCount);
    // A wait keeps its own text; this one comes back when it ends.
    if (!waitRunning()) controls_.statusBar.setCaption(listStatus_);
}

const ListedEntry* TmainForm::rowEntry(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= shown_.size()) return nullptr;
    return &snapshot_.entries[shown_[static_cast<size_t>(row)]];
}

bool TmainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == snapshotReady) {
        takeSnapshot();
        result = 0;
        return true;
    }
    if (message == WM_TIMER && wParam == firstReadingTimer) {
        KillTimer(handle(), firstReadingTimer);
        generateAppList();
        result = 0;
        return true;
    }
    if (message == WM_TIMER && wParam == recheckTimer) {
        KillTimer(handle(), recheckTimer);
        recheckDue_ = false;
        // A reading of no place: the keys as the cache holds them, and the
        // checks it kept as not known made again.
        requestSnapshot(SnapshotRead{.full = false, .places = 0});
        result = 0;
        return true;
    }
    if (message == WM_TIMER && wParam == waitTimer) {
        checkWait();
        result = 0;
        return true;
    }
    (void)lParam;
    static const UINT registryCalls = RegisterWindowMessageW(L"VarnoletRegistryCalls");
    static const UINT snapshotsShown = RegisterWindowMessageW(L"VarnoletSnapshotsShown");
    static const UINT readingNow = RegisterWindowMessageW(L"VarnoletReading");
    if (message == readingNow) {
        result = reading() ? 1 : 0;
        return true;
    }
    if (message == registryCalls) {
        result = static_cast<LRESULT>(RegistryAccessor::callCount());
        return true;
    }
    if (message == snapshotsShown) {
        result = static_cast<LRESULT>(snapshotsShown_);
        return true;
    }
    return false;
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
        if (settleTimer_) forms::Application::instance().watch(settleTimer_, [this] { readChanges(); });
        // Each change asks for the next one (a key made or deleted since is
        // followed: a missing key is watched through its parent) and has
        // its place read again.
        for (size_t at = 0; at < watches_.size(); ++at) {
            RegistryWatch* registry = watches_[at].registry.get();
            for (HANDLE event : registry->events())
                forms::Application::instance().watch(event, [this, registry, at] {
                    watches_[at].armed = registry->arm();
                    registryChanged(at);
                });
        }
    }
    // A watch that could not be armed is asked for again at each refresh.
    for (Watch& watch : watches_)
        if (!watch.armed) watch.armed = watch.registry->arm();
}

void TmainForm::readChanges()
{
    changeDue_ = 0;
    requestSnapshot(SnapshotRead{.full = false,
                                 .installerChanged = std::exchange(installerChanged_, false),
                                 .places = std::exchange(changedPlaces_, 0u)});
}

void TmainForm::registryChanged(size_t watch)
{
    // The watches are the places' Uninstall keys in order, then the Installer's products.
    if (watch + 1 == watches_.size()) installerChanged_ = true;
    else changedPlaces_ |= 1u << watch;
    // A launched entry's key gone ends its wait at once.
    checkWait();
    if (holdReadings_) return;
    // One re-read once a burst of changes has settled, and at the latest a
    // second after its first change.
    const ULONGLONG now = GetTickCount64();
    if (changeDue_ == 0) burstStart_ = now;
    changeDue_ = std::min(now + settleMilliseconds, burstStart_ + 1000);
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(changeDue_ - now) * 10000; // relative, in 100 ns
    if (!settleTimer_ || !SetWaitableTimer(settleTimer_, &due, 0, nullptr, nullptr, FALSE)) readChanges();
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
