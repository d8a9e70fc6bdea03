// A long task over many entries, run on a thread of its own while a dialog
// shows how far it is and the windows behind it keep answering. Stop ends
// it after the entry under way: what is done stays done. It is handed the
// task and hands back how many of its entries were done.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "forms/forms.h"
#include "i18n/language.h"

// What the task sees of the dialog, from its own thread.
class ProgressTicket {
public:
    // True once the user asked to stop: the task ends after the entry under way.
    bool stopAsked() const { return stop_.load(); }
    // One more entry done.
    void advance();

private:
    friend class TprogressForm;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> done_{0};
    std::atomic<unsigned long long> lastSignal_{0};
    void* event_ = nullptr;
};

class TprogressForm : public forms::Form {
public:
    explicit TprogressForm(LanguageState& language);

    // Shows the title and, as entries are done, the counting text with
    // %DONE% and %TOTAL% filled in, while the task runs on a worker thread.
    // Closes itself when the task returns. Answers how many entries the
    // task said it did. An error the task raises is raised here, once the
    // dialog has closed.
    size_t run(const std::string& title, const std::string& counting, size_t total,
               const std::function<void(ProgressTicket& ticket)>& task);

    void buttonStopProgressClick(forms::Component* sender = nullptr);

private:
    void showDone();
    void askStop();

    LanguageState& language_;
    std::string counting_;
    size_t total_ = 0;
    ProgressTicket* ticket_ = nullptr;
    std::atomic<bool> finished_{false};
};
