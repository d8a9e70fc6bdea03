// The command-line rules, on any text, with a made-up disk.
//
// The input is a command line, then optionally a NUL and file paths
// separated by NULs: those are the disk's files. Without a list, a path is a
// file when a hash of it, mixed with the command line's first byte, says so:
// about one path in four. Either way the disk is a function of the input.
//
// What must hold: the parts are pieces of the line; a program named as an
// existing file is one; and the quoted command line of the parts reads back
// to the same program and arguments wherever the program is not empty and
// holds no quote. The entry checks of the same line (as a command and as an
// install folder, plain and expanded) look at no network path, device or
// unexpanded reference, search for bare names only, ask the Installer only
// about packed product codes, and name what they find missing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "actions/launchRules.h"
#include "registry/entryChecks.h"
#include "invariant.h"

namespace {

std::uint32_t fnv1a(std::string_view text, std::uint32_t seed)
{
    std::uint32_t hash = 2166136261u ^ seed;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool hasEdgeBlank(std::string_view text)
{
    return !text.empty() && (isBlank(text.front()) || isBlank(text.back()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string_view line = input.substr(0, end);

    std::set<std::string, std::less<>> listed;
    const bool hashed = end == std::string_view::npos;
    for (std::size_t start = end; start != std::string_view::npos && start < input.size();) {
        const std::size_t next = input.find('\0', start + 1);
        listed.emplace(input.substr(start + 1, next == std::string_view::npos ? next : next - start - 1));
        start = next;
    }
    const std::uint32_t seed = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    const FileTest isFile = [&](const std::string& path) {
        return hashed ? fnv1a(path, seed) % 4 == 0 : listed.count(path) > 0;
    };

    const CommandParts parts = commandParts(line, isFile);
    check(!hasEdgeBlank(parts.arguments), "arguments with blanks at an end", line);
    check(line.find(parts.arguments) != std::string_view::npos, "arguments that are not in the line", line);
    if (parts.named) {
        check(isFile(parts.program), "a named program that is no file", line);
        const std::string_view program = parts.program;
        const bool asWritten = line.find(program) != std::string_view::npos;
        const bool withExe = program.ends_with(".exe") &&
                             line.find(program.substr(0, program.size() - 4)) != std::string_view::npos;
        check(asWritten || withExe, "a named program that is not in the line", line);
    } else {
        check(line.find(parts.program) != std::string_view::npos, "a program that is not in the line", line);
    }

    if (const auto named = explicitProgram(line, isFile)) {
        check(named->named && isFile(named->program), "an explicit program that is no file", line);
        check(named->program == parts.program && named->arguments == parts.arguments,
              "commandParts does not take the explicit program", line);
    }

    if (!parts.program.empty() && parts.program.find('"') == std::string::npos) {
        const std::string quoted = quotedCommandLine(parts);
        check(quoted.front() == '"', "a quoted line without its quote", line);
        const CommandParts back = commandParts(quoted, isFile);
        check(back.program == parts.program, "the program changes when quoted", line);
        check(back.arguments == parts.arguments, "the arguments change when quoted", line);
        check(!explicitProgram(quoted, isFile), "a quoted line read as an unquoted one", line);
    }

    CheckSystem system;
    system.pathKind = [&](const std::string& path) {
        const bool twoSeparators = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                                   (path[1] == '\\' || path[1] == '/');
        check(isAbsolutePath(path) && !twoSeparators && isLocalFilePath(path) && path.find('%') == std::string::npos,
              "a check looks at a path it must leave alone", line);
        return isFile(path) ? PathKind::file : isFile(path + "\\") ? PathKind::folder : PathKind::none;
    };
    system.onSearchPath = [&](const std::string& name, std::string_view extension) {
        check(!name.empty() && name.find_first_of("\\/:") == std::string::npos, "a search for a path", line);
        return isFile(name) || isFile(name + std::string(extension));
    };
    system.productKnown = [&](const std::string& packed) -> std::optional<bool> {
        check(packed.size() == 32, "the Installer asked about no packed product code", line);
        if (fnv1a(packed, seed) % 3 == 0) return std::nullopt;
        return isFile(packed);
    };
    system.environment = [](const std::string& name) -> std::optional<std::string> {
        if (name == "Remote") return std::string("\\\\host\\share");
        if (name == "Root") return std::string("C:\\Root");
        if (name == "Blank") return std::string(" ");
        return std::nullopt;
    };
    for (const bool expandable : {false, true}) {
        const EntryProblem command = checkUninstallCommand(line, expandable, system);
        check(command.found() == !command.subject.empty(), "a command problem that names nothing", line);
        const EntryProblem folder = checkInstallLocation(line, expandable, system);
        check(folder.found() == !folder.subject.empty(), "a folder problem that names nothing", line);
        check(!folder.found() || folder.kind == EntryProblem::Kind::folderMissing, "a folder that is no folder", line);
    }
    return 0;
}
