// The texts that backups, undo and restore show, in the message table's
// wording (a language file may replace each one). Needs no window.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "app/messageTable.h"
#include "registry/regFile.h"

// A path tried and the system's reason why it failed.
using PathFailure = std::pair<std::string, std::string>;

// "No backup could be written, so nothing was changed." and one line per
// path tried, with its reason.
std::string backupFailedText(const MessageTable& messages, const std::vector<PathFailure>& failures);

// Why a file is not restored: the file, then the reason with its line, the
// key at fault or the system's text where there is one.
struct RestoreRefusal {
    RegFileError error = RegFileError::none;
    std::size_t line = 0;
    std::string key;
    // Set when the file could not be read at all.
    std::string readFailure;
    // Set when the path is a folder.
    bool folder = false;
};
std::string restoreRefusedText(const MessageTable& messages, const std::string& file, const RestoreRefusal& refusal);

// A change refused because a backup of the entry would not put it back
// (its plan's refusal, without a line): the key at fault, and that nothing
// was changed.
std::string unrestorableText(const MessageTable& messages, const RestoreRefusal& refusal);

// The question before a restore: which entry, where, and whether it replaces one.
std::string restoreQuestionText(const MessageTable& messages, const std::string& name, const std::string& keyPath,
                                bool replaces);

// A write back that failed half way, and where what was there before is kept.
std::string putBackFailedText(const MessageTable& messages, const std::string& reason, const std::string& keptIn);
