// Errors raised by the program's operations. A handler that does not catch
// one lets it reach the application's error box, which shows its text.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "base/textRules.h"

class AppError : public std::runtime_error {
public:
    explicit AppError(const std::string& message) : std::runtime_error(message) {}
};

// Replaces the first "%s" of a message pattern by the argument.
inline std::string formatMessage(std::string_view pattern, std::string_view argument)
{
    return replaceFirst("%s", argument, pattern);
}

// The texts of the registry errors, with the value name for %s.
inline constexpr std::string_view msgInvalidDataType = "Invalid data type for '%s'";
inline constexpr std::string_view msgGetDataFailed = "Failed to get data for '%s'";
inline constexpr std::string_view msgSetDataFailed = "Failed to set data for '%s'";

// A refused write to an INI file, with the file's path for %s.
inline constexpr std::string_view msgUnableToWrite = "Unable to write to %s";
