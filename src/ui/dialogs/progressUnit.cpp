/*
 * Runs a task on a worker thread while a modal dialog shows its progress. The worker counts
 * entries in a ProgressTicket and signals an event; the callback watching that event redraws the
 * count and closes the dialog once finished_ is set. Stopping is cooperative: askStop() only
 * raises a flag that the task must poll. The ticket lives on run()'s stack, so the worker is
 * joined before run() leaves.
 */
#include "ui/dialogs/progressUnit.h"

#include <exception>
#include <thread>

#include "app/messageTable.h"

using forms::Kind;

namespace {

forms::FormDef progressFormDef()
{
    forms::FormDef def;
    def.name = "progressForm";
    def.caption = "Working";
    def.clientWidth = 380;
    def.clientHeight = 104;
    def.dialog = true;
    def.components = {
        {.name = "labelProgress", .kind = Kind::label, .left = 8, .top = 10, .width = 364, .height = 16},
        {.name = "barProgress", .kind = Kind::progressBar, .left = 8, .top = 32, .width = 364, .height = 18},
        {.name = "buttonStopProgress", .kind = Kind::pushButton, .left = 297, .top = 68, .width = 75, .height = 25,
         .caption = "&Stop", .tabOrder = 0},
    };
    return def;
}

// The bar and the count are brought up to date at most this often: a task
// of many small entries would otherwise keep the window busy drawing.
constexpr unsigned long long signalEveryMs = 40;

} // namespace

void ProgressTicket::advance()
{
    // Counted before any signal, so a woken window sees this entry. After a signal at 1000 ms, a
    // call at 1039 only counts and one at 1040 signals again.
    done_.fetch_add(1);
    const unsigned long long now = GetTickCount64();
    if (now - lastSignal_.load() >= signalEveryMs) {
        lastSignal_.store(now);
        SetEvent(static_cast<HANDLE>(event_));
    }
}

TprogressForm::TprogressForm(LanguageState& language) : forms::Form(progressFormDef()), language_(language)
{
    updateLanguage(*this, language);
    auto& stop = component("buttonStopProgress");
    stop.onClick = [this](forms::Component& sender) { buttonStopProgressClick(&sender); };
    stop.onKeyPress = [this](forms::Component&, wchar_t& key) {
        if (key != VK_ESCAPE) return;
        key = 0;
        askStop();
    };
    // The close box stops the task; the dialog closes once it has.
    onCloseQuery = [this] {
        if (finished_.load()) return true;
        askStop();
        return false;
    };
}

size_t TprogressForm::run(const std::string& title, const std::string& counting, size_t total,
                          const std::function<void(ProgressTicket& ticket)>& task)
{
    ProgressTicket ticket;
    // Auto-reset and initially unsignalled: several signals before a wake merge into one, which is
    // enough because showDone() reads the current total.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!event) throw std::runtime_error("no event for the progress");
    ticket.event_ = event;
    ticket_ = &ticket;
    counting_ = counting;
    total_ = total;
    finished_ = false;
    setTitle(title);
    auto& stop = component("buttonStopProgress");
    stop.setEnabled(true);
    stop.setCaption(language_.messages.lookup("progressStop"));
    showDone();
    focusControl(stop);

    std::exception_ptr failure;
    auto& application = forms::Application::instance();
    application.watch(event, [this] {
        showDone();
        if (finished_.load() && isModal()) close(forms::ModalResult::ok);
    });
    std::thread worker([&] {
        try {
            task(ticket);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept for
            // run() to raise after the join.
            failure = std::current_exception();
        }
        // Set before the signal: the other way round, the last wake could find it false and the
        // dialog would stay open.
        finished_ = true;
        SetEvent(event);
    });
    try {
        showModal();
    } catch (...) {
        ticket.stop_ = true;
        // Destroying a joinable thread terminates the program, and the worker still uses the
        // ticket and the event, so both must outlast it.
        worker.join();
        application.unwatch(event);
        CloseHandle(event);
        ticket_ = nullptr;
        throw;
    }
    // Closed from outside before the task ended (a test, the system): the
    // task still ends on its own, and what it did is counted.
    worker.join();
    application.unwatch(event);
    CloseHandle(event);
    ticket_ = nullptr;
    if (isModal()) close(forms::ModalResult::ok);
    // Safe to read only after the join. When the task failed, the caller gets the error instead of
    // the count.
    if (failure) std::rethrow_exception(failure);
    return ticket.done_.load();
}

void TprogressForm::showDone()
{
    // Without a running task the count reads as 0.
    const size_t done = ticket_ ? ticket_->done_.load() : 0;
    component("barProgress").setProgress(done, total_);
    component("labelProgress")
        .setCaption(fillPlaceholders(counting_, {{"%DONE%", std::to_string(done)}, {"%TOTAL%", std::to_string(total_)}}));
}

void TprogressForm::askStop()
{
    if (!ticket_ || finished_.load()) return;
    ticket_->stop_ = true;
    auto& stop = component("buttonStopProgress");
    stop.setCaption(language_.messages.lookup("progressStopping"));
    // Disabled until the next run() enables it, as one request is enough.
    stop.setEnabled(false);
}

void TprogressForm::buttonStopProgressClick(forms::Component*)
{
    askStop();
}
