// The clean-up of broken entries: the dialog lists them, each with what is
// wrong with it, every one ticked, and the user unticks those to keep. It is
// handed the rows and hands back the ticked ones; the main window backs them
// up and removes them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "i18n/language.h"

struct CleanUpRow {
    // The entry as the list and the details pane name it.
    std::string name;
    // What the checks found wrong with it.
    std::string problem;
};

class TcleanUpForm : public forms::Form {
public:
    explicit TcleanUpForm(LanguageState& language);

    // Shows the rows, all ticked. On Remove, the indices of the rows still
    // ticked (never none: Remove is off then); nothing when cancelled.
    std::optional<std::vector<size_t>> choose(const std::vector<CleanUpRow>& rows);
    // The same for that many rows, each asked of the source when the list
    // shows it: thousands of rows cost no more to show than a few.
    using RowSource = std::function<CleanUpRow(size_t row)>;
    std::optional<std::vector<size_t>> choose(size_t count, RowSource rows);

    void buttonRemoveBrokenClick(forms::Component* sender = nullptr);
    void buttonCancelCleanUpClick(forms::Component* sender = nullptr);

private:
    void formShow();
    void listBrokenChange(forms::Component& sender);
    void escapeKeyPress(forms::Component& sender, wchar_t& key);
    std::vector<size_t> ticked() const;

    size_t count_ = 0;
    RowSource rows_;
    std::optional<std::vector<size_t>> chosen_;
};
