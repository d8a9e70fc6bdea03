// One dialog of the main window, built the first time it is needed, so that
// the window's start builds none. The program hands in how to build it; a
// test may hand in a dialog that it made itself, which stays its own.
// Without either there is no such dialog, and the command that needs it
// does nothing.
#pragma once

#include <functional>
#include <memory>
#include <utility>

template <class Dialog> class DialogSlot {
public:
    using Builder = std::function<std::unique_ptr<Dialog>()>;

    void builtBy(Builder builder) { builder_ = std::move(builder); }
    DialogSlot& operator=(Dialog* dialog)
    {
        dialog_ = dialog;
        return *this;
    }

    // The dialog, built now if it is not yet; null when there is none.
    Dialog* get()
    {
        if (!dialog_ && builder_) {
            owned_ = builder_();
            dialog_ = owned_.get();
        }
        return dialog_;
    }
    // The dialog if it is built; asking builds nothing.
    Dialog* built() const { return dialog_; }

private:
    Dialog* dialog_ = nullptr;
    std::unique_ptr<Dialog> owned_;
    Builder builder_;
};
