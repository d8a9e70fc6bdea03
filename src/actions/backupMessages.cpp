/*
 * Builds the user-visible texts for failed backups, refused changes and restores. The wording
 * comes from the message table by key, and placeholders such as %FILE% or %KEY% are then replaced
 * by values, one at a time. An error code picks its key through reasonName, and the finished
 * reason is set under or into an outer sentence. Nothing here keeps state.
 */
#include "actions/backupMessages.h"

#include "base/textRules.h"

namespace {

std::string filled(std::string text, std::string_view placeholder, std::string_view value)
{
    return replaceFirst(placeholder, value, text);
}

const char* reasonName(RegFileError error)
{
    switch (error) {
    case RegFileError::notRegFile: return "restoreNotRegFile";
    case RegFileError::tooLarge: return "restoreTooLarge";
    case RegFileError::lineTooLong: return "restoreLineTooLong";
    case RegFileError::malformed: return "restoreMalformed";
    case RegFileError::nulInName: return "restoreNulInName";
    case RegFileError::deletes: return "restoreDeletes";
    case RegFileError::outside: return "restoreOutside";
    case RegFileError::severalEntries: return "restoreSeveralEntries";
    case RegFileError::noEntry: return "restoreNoEntry";
    case RegFileError::none: break;
    }
    // Reached for none, so a refusal without an error code still gets a message key. A new
    // RegFileError also ends here until it has a case above.
    return "restoreUnreadable";
}

} // namespace

std::string backupFailedText(const MessageTable& messages, const std::vector<PathFailure>& failures)
{
    std::string text = messages.lookup("backupFailed");
    for (const auto& [path, reason] : failures) {
        text += "\r\n";
        text += path;
        text += ": ";
        text += reason;
    }
    return text;
}

std::string restoreRefusedText(const MessageTable& messages, const std::string& file, const RestoreRefusal& refusal)
{
    std::string reason;
    // The order matters: a folder or a read failure leaves error at none, so both must be handled
    // before the error code is looked at.
    if (refusal.folder) {
        reason = messages.lookup("restoreFolder");
    } else if (!refusal.readFailure.empty()) {
        reason = filled(messages.lookup("restoreUnreadable"), "%REASON%", refusal.readFailure);
    } else {
        reason = messages.lookup(reasonName(refusal.error));
        reason = filled(reason, "%LINE%", std::to_string(refusal.line));
        reason = filled(reason, "%KEY%", refusal.key);
        // One placeholder serves two limits: bytes of the whole file for tooLarge, the line limit
        // for the rest, where lineTooLong is the error it belongs to.
        const std::size_t limit = refusal.error == RegFileError::tooLarge ? maxRegFileBytes : maxRegFileLine;
        reason = filled(reason, "%LIMIT%", std::to_string(limit));
    }
    return filled(messages.lookup("restoreRefused"), "%FILE%", file) + "\r\n" + reason;
}

std::string unrestorableText(const MessageTable& messages, const RestoreRefusal& refusal)
{
    std::string reason;
    switch (refusal.error) {
    case RegFileError::tooLarge:
        reason = filled(messages.lookup("restoreTooLarge"), "%LIMIT%", std::to_string(maxRegFileBytes));
        break;
    case RegFileError::nulInName: reason = filled(messages.lookup("backupNulInName"), "%KEY%", refusal.key); break;
    // Other plan refusals are put down to the key that could not be carried over. No line is
    // filled in, because the content came from the registry and not from a file.
    default: reason = filled(messages.lookup("backupNameNotCarried"), "%KEY%", refusal.key); break;
    }
    return filled(messages.lookup("backupUnrestorable"), "%REASON%", reason);
}

std::string restoreQuestionText(const MessageTable& messages, const std::string& name, const std::string& keyPath,
                                bool replaces)
{
    std::string text = filled(filled(messages.lookup("restoreQuestion"), "%NAME%", name), "%KEY%", keyPath);
    if (replaces) text += "\r\n\r\n" + messages.lookup("restoreReplaces");
    return text;
}

std::string putBackFailedText(const MessageTable& messages, const std::string& reason, const std::string& keptIn)
{
    std::string text = filled(messages.lookup("putBackFailed"), "%REASON%", reason);
    // An empty keptIn means there is no file to point to, so the second line is left out.
    if (!keptIn.empty()) text += "\r\n" + filled(messages.lookup("backupKept"), "%FILE%", keptIn);
    return text;
}
