// The icon location rules, on any text.
//
// What must hold: the path is the input's text from its start (unquoted, up
// to the first comma) or from after the leading quote (up to the next
// quote); the index text is the input's text after its last comma, or "0";
// where that comma follows the path, the index follows it too (a comma
// inside the quotes gives an index from inside them: the index is taken
// after the last comma wherever it is). A path and index put together the
// way they were read read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/detailsRules.h"
#include "invariant.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const IconLocation location = parseDisplayIcon(input);
    const bool quoted = !input.empty() && input.front() == '"';

    // The path, where it lies in the input.
    std::size_t pathStart = 0, pathEnd = 0;
    if (quoted) {
        const std::size_t close = input.find('"', 1);
        if (close == std::string_view::npos) {
            check(location.path.empty(), "a path for a quote never closed", input);
        } else {
            pathStart = 1;
            pathEnd = close;
        }
    } else {
        pathEnd = std::min(input.find(','), input.size());
    }
    check(input.substr(pathStart, pathEnd - pathStart) == location.path, "the path is not the input's text there",
          input);
    check(location.path.find(quoted ? '"' : ',') == std::string::npos, "the path goes past its end", input);

    // The index, where it lies in the input.
    const std::size_t lastComma = input.rfind(',');
    if (lastComma == std::string_view::npos) {
        check(location.indexText == (input.empty() ? "" : "0"), "an index without a comma", input);
    } else {
        check(input.substr(lastComma + 1) == location.indexText, "the index is not the text after the last comma",
              input);
        check(location.indexText.find(',') == std::string::npos, "the index holds a comma", input);
        // Only a comma inside the quotes gives an index that does not follow the path.
        const bool commaInsideQuotes = quoted && lastComma < pathEnd;
        if (!commaInsideQuotes) check(lastComma >= pathEnd, "the index starts inside the path", input);
    }

    // Put together again, they read back the same.
    if (location.indexText.find(',') == std::string::npos && location.path.find('"') == std::string::npos) {
        const std::string again = "\"" + location.path + "\"," + location.indexText;
        const IconLocation back = parseDisplayIcon(again);
        check(back.path == location.path, "the quoted path does not read back", input);
        check(back.indexText == location.indexText, "the index does not read back after a quoted path", input);
        if (location.path.find(',') == std::string::npos && !location.path.starts_with('"')) {
            const std::string plain = location.path + "," + location.indexText;
            const IconLocation backPlain = parseDisplayIcon(plain);
            check(backPlain.path == location.path && backPlain.indexText == location.indexText,
                  "an unquoted path and index do not read back", input);
        }
    }
    return 0;
}
