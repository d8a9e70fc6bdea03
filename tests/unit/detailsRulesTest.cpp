/*
 * Checks the rules for turning an entry's raw registry texts into what the details show: the
 * icon's path and index, the size in megabytes and the web address. The steps build on each other.
 * parseDisplayIcon leaves the index as text, which parseIntegerText then accepts or rejects, and
 * kilobytesOf yields the number that megabytesText formats. isLocalFilePath and webAddressToOpen
 * judge a text by its spelling alone.
 */
#include <gtest/gtest.h>

#include "base/shellCommand.h"
#include "base/profileText.h"
#include "registry/entryRules.h"
#include "ui/detailsRules.h"
#include "base/textRules.h"

TEST(ParseDisplayIcon, SplitsPathAndIndex)
{
    // Path and index are found separately. An unquoted path ends at the first comma, while the
    // index starts after the last, so C:\A,B\tool.exe,1 gives C:\A and 1. Without a comma the
    // index is 0, but an empty text gives an empty one.
    const struct {
        const char* displayIcon;
        const char* path;
        const char* indexText;
    } cases[] = {
        {"C:\\App\\tool.exe,2", "C:\\App\\tool.exe", "2"},
        {"C:\\App\\tool.ico", "C:\\App\\tool.ico", "0"},
        {"\"C:\\Program Files\\App\\app.exe\",0", "C:\\Program Files\\App\\app.exe", "0"},
        {"C:\\A,B\\tool.exe,1", "C:\\A", "1"},
        {"\"C:\\A,B\\tool.exe\"", "C:\\A,B\\tool.exe", "B\\tool.exe\""}, // index after the comma inside quotes
        {"C:\\App\\tool.exe,", "C:\\App\\tool.exe", ""},
        {"\"C:\\never closed,3", "", "3"},
        {"C:\\App\\tool.exe, 3", "C:\\App\\tool.exe", " 3"},
        {"%SystemRoot%\\app.exe,1", "%SystemRoot%\\app.exe", "1"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const IconLocation location = parseDisplayIcon(c.displayIcon);
        EXPECT_EQ(location.path, c.path) << c.displayIcon;
        EXPECT_EQ(location.indexText, c.indexText) << c.displayIcon;
    }
}

TEST(IsLocalFilePath, NetworkPathsAndDevicesAreNeverLookedAt)
{
    // A device name counts only as the last part of the path and only as a whole, so a folder
    // called CON and the file COM10.ico pass.
    for (const char* local : {"C:\\App\\tool.exe", "C:\\App\\tool.ico", "tool.ico", "\\App\\tool.ico",
                              "C:/App/tool.ico", "C:\\Console\\icon.ico", "C:\\App\\nul-free.ico",
                              "C:\\App\\COM10.ico", "C:\\App\\COMX.ico", "C:\\CON\\tool.ico", ""})
        EXPECT_TRUE(isLocalFilePath(local)) << local;
    // Two leading slashes of either kind mean a network or device path. Device names are matched
    // without regard to case, extension, trailing blanks or colon. The last one is COM followed by
    // a superscript one in UTF-8.
    for (const char* remote : {"\\\\host\\share\\x.ico", "//host/share/x.ico", "\\/host/x.ico",
                               "\\\\?\\C:\\App\\tool.ico", "\\\\?\\UNC\\host\\share\\x.ico",
                               "\\\\.\\PhysicalDrive0", "\\\\.\\pipe\\x", "\\??\\C:\\x.ico",
                               "CON", "con", "NUL", "nul.ico", "C:\\App\\NUL", "C:\\App\\aux.exe", "PRN",
                               "COM1", "com9.ico", "LPT1", "lpt3.dll", "C:NUL", "CON:", "NUL .ico", "CONIN$",
                               "conout$", "COM\xC2\xB9"})
        EXPECT_FALSE(isLocalFilePath(remote)) << remote;
}

TEST(IntegerText, AcceptsWhatTheSizeAndIndexMayHold)
{
    EXPECT_EQ(parseIntegerText(" 3"), 3);
    EXPECT_EQ(parseIntegerText("-2"), -2);
    // Both $ and 0x mark hexadecimal: $1F is 1 * 16 + 15 = 31. A blank is allowed in front but not
    // behind, and 2147483648 is one more than a signed 32-bit number holds.
    EXPECT_EQ(parseIntegerText("$1F"), 31);
    EXPECT_EQ(parseIntegerText("0x10"), 16);
    for (const char* bad : {"3 ", "", "1.5", "B\\tool.exe\"", "2147483648", "x"})
        EXPECT_FALSE(parseIntegerText(bad).has_value()) << bad;
}

TEST(KilobytesOf, TakesTheWholeRangeOfADword)
{
    const struct {
        const char* text;
        std::int64_t kilobytes; // -1: no number
    } cases[] = {
        {"1536", 1536},
        {"2147483648", 2147483648ll}, // 0x80000000 KB
        {"4294967295", 4294967295ll}, // all bits set
        {"4294967296", -1},
        {"$FF", 255},
        {" 12", 12},
        {"12a", -1},
        {"", -1},
        {"99999999999", -1},
    };
    for (const auto& c : cases) {
        const auto kilobytes = kilobytesOf(c.text);
        if (c.kilobytes < 0) {
            EXPECT_FALSE(kilobytes.has_value()) << c.text;
        } else {
            ASSERT_TRUE(kilobytes.has_value()) << c.text;
            EXPECT_EQ(*kilobytes, c.kilobytes) << c.text;
        }
    }
    EXPECT_EQ(megabytesText(2147483648ll, ",", "."), "2,097,152.00 Mo");
    // 4294967295 / 1024 is about 4194303.999, which two decimals round up to the next whole
    // number.
    EXPECT_EQ(megabytesText(4294967295ll, ",", "."), "4,194,304.00 Mo");
}

TEST(MegabytesText, RoundsThroughSinglePrecision)
{
    EXPECT_EQ(megabytesText(1536, ",", "."), "1.50 Mo");
    EXPECT_EQ(megabytesText(0, ",", "."), "0.00 Mo");
    EXPECT_EQ(megabytesText(-2048, ",", "."), "-2.00 Mo");
    // 128 / 1024 is exactly 0.125 in binary, so this is a true tie. Rounding half to even would
    // give 0.12.
    EXPECT_EQ(megabytesText(128, ",", "."), "0.13 Mo"); // 0.125: half away from zero
    // The exact result is about 1205632.705. Single precision has steps of 0.125 at this size, and
    // the nearest one is .75.
    EXPECT_EQ(megabytesText(1234567890, ",", "."), "1,205,632.75 Mo");
    // The separators are strings because a no-break space takes two bytes in UTF-8. The literal is
    // split so that the digits after it are not read as part of the hex escape.
    EXPECT_EQ(megabytesText(1234567890, "\xC2\xA0", ","), "1\xC2\xA0" "205\xC2\xA0" "632,75 Mo");
    // 102400005 KB is 100000.0049 MB exactly, but 100000.0078 in single precision.
    EXPECT_EQ(megabytesText(102400005, ",", "."), "100,000.01 Mo");
}

TEST(WebAddressToOpen, OnlyWebAddressesAreOpened)
{
    const struct {
        const char* url;
        const char* opened; // nullptr: nothing is opened
    } cases[] = {
        {"https://www.contoso.example/", "https://www.contoso.example/"},
        {"HTTP://fabrikam.example", "HTTP://fabrikam.example"},
        {"ftp://files.example/pub", "ftp://files.example/pub"},
        {"www.northwind.example", "http://www.northwind.example"},
        {"WWW.Northwind.example", "http://WWW.Northwind.example"},
        {"C:\\Windows\\System32\\calc.exe", nullptr},
        {"file:///C:/secret.txt", nullptr},
        {"cmd.exe /c del *", nullptr},
        {"javascript:alert(1)", nullptr},
        {" https://leading.blank", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto opened = webAddressToOpen(c.url);
        if (c.opened) {
            ASSERT_TRUE(opened.has_value()) << c.url;
            EXPECT_EQ(*opened, c.opened);
        } else {
            EXPECT_FALSE(opened.has_value()) << c.url;
        }
    }
}
