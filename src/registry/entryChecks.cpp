#include "registry/entryChecks.h"

#include <vector>

#include "base/textRules.h"
#include "registry/entryRules.h"

namespace {

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Two separators first: a network path or one of the system's raw
// namespaces (\\?\, \\.\), never looked at.
bool startsAsNetworkOrDevice(std::string_view path)
{
    return path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1]);
}

// A name with no folder in it: looked for where the system searches.
bool isBareName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\\/:") == std::string_view::npos;
}

std::string fileNameOf(std::string_view path)
{
    const auto separator = path.find_last_of("\\/");
    return asciiLower(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

// Whether the path may be looked at: absolute, on this machine, no
// reference left unexpanded.
bool checkable(std::string_view path)
{
    return isAbsolutePath(path) && !startsAsNetworkOrDevice(path) && isLocalFilePath(path) &&
           path.find('%') == std::string_view::npos;
}

enum class Reach { look, skip, notKnown };

// Whether a path is looked at: not when it is not checkable or its drive is
// a network drive (skip); not when its drive cannot tell (notKnown, with why).
Reach reachOf(std::string_view path, const CheckSystem& system, EntryProblem& why)
{
    if (!checkable(path)) return Reach::skip;
    if (!system.drive || path.size() < 2 || path[1] != ':') return Reach::look;
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    switch (system.drive(letter)) {
    case DriveState::local: return Reach::look;
    case DriveState::network: return Reach::skip;
    case DriveState::notReady: why = EntryProblem{EntryProblem::Kind::driveNotReady, std::string(path)}; break;
    case DriveState::missing: why = EntryProblem{EntryProblem::Kind::driveMissing, std::string(path)}; break;
    case DriveState::tooSlow: why = EntryProblem{EntryProblem::Kind::pathTooSlow, std::string(path)}; break;
    }
    return Reach::notKnown;
}

EntryProblem missing(EntryProblem::Kind kind, std::string subject)
{
    return EntryProblem{kind, std::move(subject)};
}

enum class Presence { present, missing, unchecked, notKnown };

// What is at a path that may be looked at; nothing when it could not tell
// (why says so).
std::optional<PathKind> kindAt(const std::string& path, const CheckSystem& system, EntryProblem& why)
{
    const std::optional<PathKind> kind = system.pathKind(path);
    if (!kind) why = EntryProblem{EntryProblem::Kind::pathTooSlow, path};
    return kind;
}

// A program or library file named by a path or a bare name; the system
// adds the extension to a name without one. Not known: why says why.
Presence fileAt(const std::string& path, std::string_view extension, const CheckSystem& system, EntryProblem& why)
{
    if (isBareName(path)) {
        const std::optional<bool> found = system.onSearchPath(path, extension);
        if (!found) {
            why = EntryProblem{EntryProblem::Kind::pathTooSlow, path};
            return Presence::notKnown;
        }
        return *found ? Presence::present : Presence::missing;
    }
    switch (reachOf(path, system, why)) {
    case Reach::skip: return Presence::unchecked;
    case Reach::notKnown: return Presence::notKnown;
    case Reach::look: break;
    }
    const std::optional<PathKind> kind = kindAt(path, system, why);
    if (!kind) return Presence::notKnown;
    if (*kind == PathKind::file) return Presence::present;
    if (!hasExtension(path)) {
        const std::optional<PathKind> withExtension = kindAt(path + std::string(extension), system, why);
        if (!withExtension) return Presence::notKnown;
        if (*withExtension == PathKind::file) return Presence::present;
    }
    return Presence::missing;
}

bool endsWithProgramExtension(std::string_view path)
{
    const std::string name = fileNameOf(path);
    for (const char* extension : {".exe", ".com", ".bat", ".cmd"})
        if (name.ends_with(extension)) return true;
    return false;
}

// What an unquoted line that names no file says is missing: its shortest
// reading that ends like a program ("C:\Program Files\App\un.exe" rather
// than "C:\Program"), else the whole line.
std::string missingReading(std::string_view line)
{
    const std::vector<size_t> ends = programReadingEnds(line);
    for (auto end = ends.rbegin(); end != ends.rend(); ++end)
        if (endsWithProgramExtension(line.substr(0, *end))) return std::string(line.substr(0, *end));
    return std::string(line);
}

// The arguments taken apart at blanks, a quoted stretch kept whole (without its quotes).
std::vector<std::string> argumentWords(std::string_view arguments)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : arguments) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (isBlank(c) && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

// The product code that MsiExec's options act on: after /X, /I (joined to
// it or as the next word), /uninstall or /package. Empty when none.
std::string msiProductCode(std::string_view arguments)
{
    const std::vector<std::string> words = argumentWords(arguments);
    for (size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) continue;
        const std::string option = asciiLower(std::string_view(word).substr(1));
        size_t length = 0;
        if (option.starts_with("uninstall")) length = 9;
        else if (option.starts_with("package")) length = 7;
        else if ((option[0] == 'x' || option[0] == 'i') && (option.size() == 1 || option[1] == '{')) length = 1;
        else continue;
        std::string code = word.substr(1 + length);
        if (code.empty() && at + 1 < words.size()) code = words[at + 1];
        const auto close = code.find('}');
        if (code.empty() || code.front() != '{' || close == std::string::npos) return {};
        return code.substr(0, close + 1);
    }
    return {};
}

EntryProblem checkMsiExec(std::string_view arguments, const CheckSystem& system)
{
    const std::string code = msiProductCode(arguments);
    if (code.empty()) return {};
    const std::string packed = packProductCode(code);
    if (packed.size() != 32) return {}; // no product code the Installer could have
    const std::optional<bool> known = system.productKnown(packed);
    if (known && !*known) return missing(EntryProblem::Kind::productUnknown, code);
    return {};
}

// rundll32's library: up to the first comma, or in quotes.
EntryProblem checkRundll(std::string_view arguments, const CheckSystem& system)
{
    arguments = trimBlanks(arguments);
    std::string library;
    if (!arguments.empty() && arguments.front() == '"') {
        const auto close = arguments.find('"', 1);
        if (close == std::string_view::npos) return {};
        library = std::string(arguments.substr(1, close - 1));
    } else {
        const auto comma = arguments.find(',');
        library = std::string(trimBlanks(arguments.substr(0, comma)));
        if (comma == std::string_view::npos) library = library.substr(0, library.find_first_of(" \t"));
    }
    library = std::string(trimBlanks(library));
    if (library.empty()) return {};
    EntryProblem why;
    switch (fileAt(library, ".dll", system, why)) {
    case Presence::missing: return missing(EntryProblem::Kind::programMissing, library);
    case Presence::notKnown: return why;
    case Presence::present:
    case Presence::unchecked: break;
    }
    return {};
}

} // namespace

std::string expandReferences(std::string_view text, const EnvironmentLookup& lookup)
{
    std::string result;
    result.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto open = text.find('%', at);
        if (open == std::string_view::npos) break;
        const auto close = text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        result.append(text, at, open - at);
        const std::string name(text.substr(open + 1, close - open - 1));
        const std::optional<std::string> value = name.empty() ? std::nullopt : lookup(name);
        if (value) {
            result += *value;
            at = close + 1;
        } else {
            // Not set: kept, and its closing "%" may open the next reference.
            result.append(text, open, close - open);
            at = close;
        }
    }
    result.append(text, at);
    return result;
}

EntryProblem checkUninstallCommand(std::string_view commandLine, bool expandable, const CheckSystem& system)
{
    const std::string expanded = expandable ? expandReferences(commandLine, system.environment) : std::string(commandLine);
    const std::string_view line = trimBlanks(expanded);
    if (line.empty()) return {};

    std::string program, arguments;
    if (line.front() == '"') {
        const auto close = line.find('"', 1);
        if (close == std::string_view::npos) return {}; // a quote out of place: the launch says so
        program = std::string(line.substr(1, close - 1));
        arguments = std::string(trimBlanks(line.substr(close + 1)));
        EntryProblem why;
        switch (fileAt(program, ".exe", system, why)) {
        case Presence::missing: return missing(EntryProblem::Kind::programMissing, program);
        case Presence::unchecked: return {};
        case Presence::notKnown: return why;
        case Presence::present: break;
        }
    } else if (isAbsolutePath(line)) {
        if (startsAsNetworkOrDevice(line)) return {};
        if (line.find('"') != std::string_view::npos) return {}; // a quote out of place
        // Any reading that is a file is one the system may start.
        bool checkedAll = true;
        EntryProblem why;
        const FileTest isFile = [&](const std::string& path) {
            EntryProblem unknown;
            std::optional<PathKind> kind;
            switch (reachOf(path, system, unknown)) {
            case Reach::skip: checkedAll = false; return false;
            case Reach::notKnown: break;
            case Reach::look: kind = kindAt(path, system, unknown); break;
            }
            if (!kind) {
                if (!why.notKnown()) why = unknown;
                return false;
            }
            return *kind == PathKind::file;
        };
        const auto found = longestFileReading(line, isFile);
        if (!found) {
            if (why.notKnown()) {
                // The drive is the same for every reading: say the one that ends like a program.
                if (why.kind != EntryProblem::Kind::pathTooSlow) why.subject = missingReading(line);
                return why;
            }
            if (!checkedAll) return {};
            return missing(EntryProblem::Kind::programMissing, missingReading(line));
        }
        program = found->program;
        arguments = found->arguments;
    } else {
        size_t blank = 0;
        while (blank < line.size() && !isBlank(line[blank])) ++blank;
        program = std::string(line.substr(0, blank));
        arguments = std::string(trimBlanks(line.substr(blank)));
        // A path relative to a folder depends on the folder the command starts in.
        if (!isBareName(program) || program.find('"') != std::string::npos) return {};
        EntryProblem why;
        switch (fileAt(program, ".exe", system, why)) {
        case Presence::missing: return missing(EntryProblem::Kind::programMissing, program);
        case Presence::notKnown: return why;
        case Presence::present:
        case Presence::unchecked: break;
        }
    }

    const std::string name = fileNameOf(program);
    if (name == "msiexec.exe" || name == "msiexec") return checkMsiExec(arguments, system);
    if (name == "rundll32.exe" || name == "rundll32") return checkRundll(arguments, system);
    return {};
}

EntryProblem checkInstallLocation(std::string_view location, bool expandable, const CheckSystem& system)
{
    const std::string expanded = expandable ? expandReferences(location, system.environment) : std::string(location);
    std::string_view path = trimBlanks(expanded);
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = trimBlanks(path.substr(1, path.size() - 2));
    // "C:\Apps\Tool\" is the folder "C:\Apps\Tool"; "C:\" stays the root.
    while (path.size() > 3 && isSeparator(path.back())) path.remove_suffix(1);
    const std::string folder(path);
    EntryProblem why;
    switch (reachOf(folder, system, why)) {
    case Reach::skip: return {};
    case Reach::notKnown: return why;
    case Reach::look: break;
    }
    const std::optional<PathKind> kind = kindAt(folder, system, why);
    if (!kind) return why;
    if (*kind == PathKind::none) return missing(EntryProblem::Kind::folderMissing, folder);
    return {};
}
