/*
 * Builds a modal list of broken entries, each row ticked at first, and returns the indices of the
 * rows still ticked. choose() stores the row count and source, then blocks in showModal();
 * formShow() fills the list from them. Only the Remove button writes chosen_, so closing in
 * another way returns nothing. The source is dropped when the dialog ends.
 */
#include "ui/dialogs/cleanUpUnit.h"

#include <utility>

using forms::Kind;

namespace {

forms::FormDef cleanUpFormDef()
{
    forms::FormDef def;
    def.name = "cleanUpForm";
    def.caption = "Remove broken entries";
    def.clientWidth = 520;
    def.clientHeight = 300;
    def.dialog = true;
    def.components = {
        {.name = "labelCleanUp", .kind = Kind::label, .left = 8, .top = 8, .width = 504, .height = 40,
         .caption = "These entries can no longer be uninstalled. Each ticked one is backed up, then removed from the "
                    "list (nothing is uninstalled); one Undo brings them all back."},
        {.name = "listBroken", .kind = Kind::checkList, .left = 8, .top = 54, .width = 504, .height = 202,
         .tabOrder = 0},
        {.name = "buttonRemoveBroken", .kind = Kind::pushButton, .left = 356, .top = 266, .width = 75, .height = 25,
         .caption = "&Remove", .tabOrder = 1},
        {.name = "buttonCancelCleanUp", .kind = Kind::pushButton, .left = 437, .top = 266, .width = 75, .height = 25,
         .caption = "&Cancel", .tabOrder = 2},
    };
    return def;
}

} // namespace

TcleanUpForm::TcleanUpForm(LanguageState& language) : forms::Form(cleanUpFormDef())
{
    updateLanguage(*this, language);
    const MessageTable& messages = language.messages;
    auto& list = *findComponent("listBroken");
    list.setColumns({{messages.lookup("cleanUpColumnName"), 200}, {messages.lookup("cleanUpColumnProblem"), 280}});
    list.onChange = [this](forms::Component& sender) { listBrokenChange(sender); };
    findComponent("buttonRemoveBroken")->onClick = [this](forms::Component& sender) {
        buttonRemoveBrokenClick(&sender);
    };
    findComponent("buttonCancelCleanUp")->onClick = [this](forms::Component& sender) {
        buttonCancelCleanUpClick(&sender);
    };
    // Each control that can hold the focus gets the handler, so Escape cancels wherever the focus
    // is.
    for (const char* name : {"listBroken", "buttonRemoveBroken", "buttonCancelCleanUp"})
        findComponent(name)->onKeyPress = [this](forms::Component& sender, wchar_t& key) {
            escapeKeyPress(sender, key);
        };
    onShow = [this] { formShow(); };
}

std::optional<std::vector<size_t>> TcleanUpForm::choose(const std::vector<CleanUpRow>& rows)
{
    // The lambda may hold a reference to rows because choose() returns only after the modal loop
    // has ended.
    return choose(rows.size(), [&rows](size_t row) { return rows[row]; });
}

std::optional<std::vector<size_t>> TcleanUpForm::choose(size_t count, RowSource rows)
{
    count_ = count;
    rows_ = std::move(rows);
    // Clears an earlier answer, so that a cancel now cannot return old indices.
    chosen_.reset();
    showModal();
    // The rows' source may not outlive the call.
    findComponent("listBroken")->setRows(0, nullptr, false);
    rows_ = nullptr;
    // Hands the answer over and leaves chosen_ empty for the next call.
    return std::exchange(chosen_, std::nullopt);
}

void TcleanUpForm::formShow()
{
    auto& list = *findComponent("listBroken");
    // All rows in one go: the list asks for the texts of the rows it draws.
    list.setRows(count_, [this](size_t row, size_t column) {
        // The source is asked for the whole row per cell, and one text is kept: row 2, column 1
        // gives the third row's problem.
        CleanUpRow texts = rows_(row);
        return column == 0 ? std::move(texts.name) : std::move(texts.problem);
    }, true);
    // With no rows there is nothing to remove, so the button starts disabled.
    findComponent("buttonRemoveBroken")->setEnabled(count_ > 0);
    focusControl(list);
}

std::vector<size_t> TcleanUpForm::ticked() const
{
    const auto& list = *findComponent("listBroken");
    std::vector<size_t> rows;
    // Row numbers equal the source's indices: with three rows and the middle one unticked the
    // result is {0, 2}.
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.rowChecked(row)) rows.push_back(static_cast<size_t>(row));
    return rows;
}

void TcleanUpForm::listBrokenChange(forms::Component&)
{
    findComponent("buttonRemoveBroken")->setEnabled(!ticked().empty());
}

void TcleanUpForm::buttonRemoveBrokenClick(forms::Component*)
{
    std::vector<size_t> rows = ticked();
    // Checked here too, since this public method can be called without the button, even when no
    // dialog is showing.
    if (rows.empty() || !isModal()) return;
    chosen_ = std::move(rows);
    close(forms::ModalResult::ok);
}

void TcleanUpForm::buttonCancelCleanUpClick(forms::Component*)
{
    close(forms::ModalResult::cancel);
}

void TcleanUpForm::escapeKeyPress(forms::Component&, wchar_t& key)
{
    if (key != VK_ESCAPE) return;
    // Zeroing the key marks it as handled, so the control does not process it as well.
    key = 0;
    close(forms::ModalResult::cancel);
}
