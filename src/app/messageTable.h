// The run-time texts that are not captions: status bar counts and the wait,
// the about dialog's version line, the launch error, the errors of entry
// changes and the texts of backups and restores, overridable by a language
// file's "messages".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/textRules.h"
#include "registry/entryChecks.h"

class MessageTable {
public:
    MessageTable() { reset(); }

    // Back to exactly the built-in texts.
    void reset();
    // Sets a message for a non-empty text; names compare without regard to
    // case, and an existing entry takes the name as now spelled.
    void set(std::string_view name, std::string_view text);
    // The text of the named message, or an empty text.
    std::string lookup(std::string_view name) const;

    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

// The status bar text after a refresh: the row count, the hotfix count
// unless hotfixes are hidden, with the broken count beside it when some are
// broken ("12 items (with 3 hotfixes, 2 broken)"; without any, the text
// stays as it always was), and a notice of the entries whose values could
// not be read as text when there are any.
std::string appListStatusText(const MessageTable& messages, int rowCount, bool hotfixesHidden, int hotfixCount,
                              int unreadableCount = 0, int brokenCount = 0);

// What a check found wrong with an entry, in words; empty for no problem.
std::string entryProblemText(const MessageTable& messages, const EntryProblem& problem);

// The status bar text while the program waits for a launched command's
// entry to go: the entry's name in the uninstall or the modify wording.
std::string waitStatusText(const MessageTable& messages, bool modifying, std::string_view entryName);

// The pattern with each placeholder that it holds replaced by its value,
// in one pass: a value is never searched for placeholders itself.
std::string fillPlaceholders(std::string_view pattern,
                             std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// What the error box says when a command could not be started: the program
// and the system's reason.
std::string launchFailedText(const MessageTable& messages, std::string_view program, std::string_view reason);

// Names compared the way the system compares them without regard to case
// (the user's locale under Windows, ASCII folding elsewhere).
bool sameTextIgnoringCase(std::string_view a, std::string_view b);
