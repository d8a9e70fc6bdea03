// The program's own command line, on any arguments: the input is split at
// its NULs into arguments.
//
// What must hold: a request names what its command acts on (entries for
// the entry commands, files for a restore, nothing for the list); every
// entry of a request, and every argument read as an identity, writes as a
// text that reads back to the same entry; a request that was refused says why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commandLine.h"
#include "registry/entryIdentity.h"
#include "invariant.h"

namespace {

void checkRoundTrip(const EntryId& entry, std::string_view input)
{
    const std::string text = identityText(entry);
    const auto back = parseIdentity(text);
    check(back.has_value(), "an identity that does not read back", input);
    check(*back == entry, "an identity that reads back as another entry", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = input.find('\0', start);
        arguments.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    for (const auto& argument : arguments)
        if (const auto entry = parseIdentity(argument)) {
            check(!entry->keyName.empty(), "an identity without a key name", input);
            checkRoundTrip(*entry, input);
        }

    const CliParse parse = parseCommandLine(arguments);
    if (!parse.request) {
        check(!parse.error.empty(), "a refusal that says nothing", input);
        return 0;
    }
    const CliRequest& request = *parse.request;
    switch (request.command) {
    case CliCommand::uninstall:
    case CliCommand::modify:
    case CliCommand::remove:
        check(!request.entries.empty() && request.files.empty(), "an entry command without its entries", input);
        break;
    case CliCommand::restore:
        check(!request.files.empty() && request.entries.empty(), "a restore without its files", input);
        break;
    case CliCommand::list:
    case CliCommand::help:
        check(request.entries.empty() && request.files.empty(), "a list with entries or files", input);
        break;
    }
    check(!request.timeoutSeconds || *request.timeoutSeconds > 0, "a timeout of no time", input);
    check(request.separator != '"' && request.separator != '\r' && request.separator != '\n',
          "a separator that CSV cannot use", input);
    for (const auto& entry : request.entries) checkRoundTrip(entry, input);
    return 0;
}
