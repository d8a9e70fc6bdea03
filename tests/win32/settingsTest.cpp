// The settings file and the INI wrapper against the real profile functions,
// real files in a folder of their own, and real top-level windows.
#include "app/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "base/iniFile.h"
#include "base/winText.h"
#include "testFiles.h"

namespace {

using testfiles::errorOf;
using testfiles::readBytes;
using testfiles::writeBytes;

// True for a folder as well as a file, and asking creates nothing, so the tests can use it to show
// that a read or a refused write left no file behind.
bool fileExists(const std::string& path)
{
    return GetFileAttributesW(toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Each test gets an empty folder under the temporary folder. A path is used
// once per test: the profile functions keep parsed files between calls.
class IniFileTest : public ::testing::Test {
protected:
    std::string pathOf(const std::string& name) const { return temp_.pathOf(name); }

    // A settings file with the given text, and its wrapper.
    IniFile fileWith(const std::string& name, const std::string& text)
    {
        // The file has to be on disk before the first profile call on its path, because text
        // written later could be hidden by what those functions keep.
        writeBytes(pathOf(name), text);
        return IniFile(pathOf(name));
    }

    // GoogleTest builds a new fixture object for each test, so two tests can both use a name such
    // as "fresh.settings" or "absent.ini" without meeting each other's file.
    testfiles::TempFolder temp_{"settings"};
};

// Owns one top-level window from constructor to destructor. Copying is deleted because two owners
// would destroy the same handle. The window starts hidden, which lets the tests check that placing
// it does not show it.
class Window {
public:
    Window()
    {
        // The static initialiser runs once per process, so later windows reuse the registered
        // class instead of registering the name again. The returned pointer outlives the lambda
        // because it points at a string literal, not into windowClass.
        static const wchar_t* const className = [] {
            WNDCLASSW windowClass{};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"VarnoletSettingsTest";
            RegisterClassW(&windowClass);
            return windowClass.lpszClassName;
        }();
        // Without WS_VISIBLE the window stays hidden. Position 40,30 and size 320 by 240 give the
        // outer rectangle (40,30,360,270), which differs from each placement the tests ask for.
        handle_ = CreateWindowExW(0, className, L"settings test", WS_OVERLAPPEDWINDOW, 40, 30, 320, 240, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~Window() { DestroyWindow(handle_); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    HWND handle() const { return handle_; }

    // The outer rectangle as it is now, in screen coordinates. For a maximised window this is the
    // maximised size, unlike normalRect().
    RECT rect() const
    {
        RECT rect{};
        GetWindowRect(handle_, &rect);
        return rect;
    }
    // The rectangle the window returns to when restored, which stays the same while it is
    // maximised. The system gives it in workspace coordinates, which match screen coordinates
    // unless a taskbar or docked bar takes the top or left edge.
    RECT normalRect() const
    {
        WINDOWPLACEMENT placement{};
        // GetWindowPlacement needs the structure's size filled in beforehand and fails without it.
        placement.length = sizeof placement;
        GetWindowPlacement(handle_, &placement);
        return placement.rcNormalPosition;
    }

private:
    HWND handle_ = nullptr;
};

// RECT has no comparison or printing of its own, so rectangles are compared as text and a failure
// shows both, for example "(110,70,610,420)".
std::string textOf(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// A suite name of its own for the settings tests, with the same temporary folder and fileWith().
class SettingsTest : public IniFileTest {};

} // namespace

// --- IniFile ---------------------------------------------------------------

TEST_F(IniFileTest, IntegersAndSwitchesAsTheFileSpellsThem)
{
    struct Case {
        const char* line; // the text after "="
        // Both a refused text and a genuine -1 give -1 here. The two switch columns tell them
        // apart: "$FFFFFFFF" is on under either default, while "yes" follows the default.
        std::int32_t integer;  // with -1 as default
        bool switchOffDefault; // readBool with off as default
        bool switchOnDefault;  // and with on as default
    };
    // Hexadecimal takes any 32-bit pattern, so "$FFFFFFFF" wraps to -1, while decimal must fit the
    // signed range: 2147483648 is one too many and falls back to the default. A prefix without
    // digits, or anything after the number other than blanks, also gives the default. For a
    // switch, each nonzero integer is on, negative ones included.
    const Case cases[] = {
        {"2", 2, true, true},
        {"1", 1, true, true},
        {"0", 0, false, false},
        {"-5", -5, true, true},
        {"  12", 12, true, true},
        {"\t12\t ", 12, true, true}, // the profile functions drop blanks around the value
        {"0x10", 16, true, true},
        {"$10", 16, true, true},
        {"x1F", 31, true, true},
        {"X1f", 31, true, true},
        {"0X10", 16, true, true},
        {"-0x10", -16, true, true},
        {"$FFFFFFFF", -1, true, true},
        {"0x0", 0, false, false},
        {"2147483647", std::numeric_limits<std::int32_t>::max(), true, true},
        {"-2147483648", std::numeric_limits<std::int32_t>::min(), true, true},
        {"2147483648", -1, false, true},
        {"0x100000000", -1, false, true},
        {"yes", -1, false, true},
        {"true", -1, false, true},
        {"on", -1, false, true},
        {"12a", -1, false, true},
        {"1 2", -1, false, true},
        {"$", -1, false, true},
        {"0x", -1, false, true},
        {"", -1, false, true},
    };
    // Used by both the writing and the reading loop, so row i is always found under the same key;
    // row 0 becomes "k0=2".
    auto keyOf = [](size_t i) { return std::string("k").append(std::to_string(i)); };
    std::string text = "[s]\r\n";
    // All rows share one file, which is written whole before the first read.
    for (size_t i = 0; i < std::size(cases); ++i) text += keyOf(i) + "=" + cases[i].line + "\r\n";
    const IniFile file = fileWith("values.ini", text);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = keyOf(i);
        const Case& c = cases[i];
        EXPECT_EQ(file.readInteger("s", key, -1), c.integer) << '"' << c.line << '"';
        EXPECT_EQ(file.readBool("s", key, false), c.switchOffDefault) << '"' << c.line << '"';
        EXPECT_EQ(file.readBool("s", key, true), c.switchOnDefault) << '"' << c.line << '"';
    }
    EXPECT_EQ(file.readInteger("s", "missing", 42), 42);
    // k0 does exist in [s] with the value 2, so getting 42 shows that the section name counts too.
    EXPECT_EQ(file.readInteger("nosection", "k0", 42), 42);
    EXPECT_TRUE(file.readBool("s", "missing", true));
    EXPECT_FALSE(file.readBool("s", "missing", false));
}

TEST_F(IniFileTest, TextValuesAreCutAt2047Characters)
{
    // The change of letter makes the cut visible: the 2047 characters kept are all 2000 of the
    // first letter and 47 of the second.
    const std::string longValue = std::string(2000, 'a') + std::string(1000, 'b');
    const IniFile file = fileWith("long.ini", "[s]\r\nlong=" + longValue + "\r\nshort=  two words  \r\nempty=\r\n");
    EXPECT_EQ(file.readString("s", "long", ""), longValue.substr(0, 2047));
    EXPECT_EQ(file.readString("s", "short", "x"), "two words");
    EXPECT_EQ(file.readString("s", "empty", "default"), ""); // present, so not the default
    EXPECT_EQ(file.readString("s", "missing", "default"), "default");
    EXPECT_EQ(file.readString("S", "SHORT", ""), "two words"); // names compare without case

    const IniFile absent(pathOf("absent.ini"));
    EXPECT_EQ(absent.readString("s", "long", "default"), "default");
    EXPECT_FALSE(fileExists(absent.path())); // reading creates nothing
}

// A section read at once gives what the system's reads of each key give.
TEST_F(IniFileTest, ASectionReadsAsEachOfItsKeys)
{
    // At 3000 characters this is beyond the 2047 that readString returns, so readSection must cut
    // at the same place, also when the value stands in quotes.
    const std::string longValue = std::string(2000, 'a') + std::string(1000, 'b');
    // Sections before and after [s] show that the read stops at its borders. "Dup" and "DUP" are
    // one name to the system, whose lookup takes the first match, so both entries are expected to
    // carry "first". The quote lines cover matched, single, unclosed, lone and mixed quotes, and
    // quotes inside a value.
    const IniFile file = fileWith(
        "section.ini",
        "[other]\r\nbefore=x\r\n"
        "[s]\r\n"
        "zeta=last first\r\n"
        "  spaced  =  two words  \r\n"
        "Dup=first\r\nDUP=second\r\n"
        "quoted=\"in quotes\"\r\nsingle='in single'\r\nopen=\"open\r\nlone=\"\r\nmixed=\"mixed'\r\n"
        "inner=a \"b\" c\r\nequals=a=b\r\nempty=\r\nbare\r\n"
        "; a comment\r\n"
        "long=" + longValue + "\r\nlongQuoted=\"" + longValue + "\"\r\n"
        "ansi=caf\xE9\r\n"
        "[after]\r\nafter=y\r\n");
    // The expectation comes from the key-by-key reads rather than from literals, so the two ways
    // of reading are held to each other whatever the system does with the odd lines.
    std::vector<std::pair<std::string, std::string>> expected;
    for (const std::string& key : file.readSectionKeys("s"))
        expected.emplace_back(key, file.readString("s", key, "<missing>"));
    // Sixteen lines of [s] could count as keys, one of them "bare" without an equals sign. The
    // minimum keeps the comparison from passing on an empty or short list.
    ASSERT_GE(expected.size(), 15u);
    EXPECT_EQ(file.readSection("s"), expected);
    EXPECT_EQ(file.readSection("S"), expected);
    EXPECT_TRUE(file.readSection("missing").empty());
    EXPECT_TRUE(IniFile(pathOf("absent.ini")).readSection("s").empty());

    // A section longer than the first buffer arrives whole.
    std::string big = "[big]\r\n";
    // The entries hold 26,690 characters, or 27,090 with a NUL after each. Checking the count and
    // the last entry shows that neither the list nor its end was cut.
    for (int i = 0; i < 400; ++i) big += "key" + std::to_string(i) + "=" + std::string(60, 'v') + "\r\n";
    const auto entries = fileWith("big.ini", big).readSection("big");
    ASSERT_EQ(entries.size(), 400u);
    EXPECT_EQ(entries.back(), (std::pair<std::string, std::string>{"key399", std::string(60, 'v')}));
}

TEST_F(IniFileTest, SectionKeysArriveInFileOrderUpToTheBuffer)
{
    // 200 names of 99 characters, numbered downwards so file order is not sorted
    // order. With a NUL after each, 163 fit whole in 16,382 characters; the
    // 164th arrives cut to the 82 characters left.
    std::vector<std::string> names;
    std::string text = "[other]\r\nx=1\r\n[keys]\r\n";
    // Adding 1000 keeps each number at four digits, so each name has 3 + 4 + 92 = 99 characters,
    // and the arithmetic above depends on that length.
    for (int i = 199; i >= 0; --i) {
        names.push_back("key" + std::to_string(1000 + i) + std::string(92, 'n'));
        text += names.back() + "=v\r\n";
    }
    ASSERT_EQ(names[0].size(), 99u);
    const IniFile file = fileWith("keys.ini", text + "[after]\r\ny=2\r\n");

    const std::vector<std::string> keys = file.readSectionKeys("keys");
    ASSERT_EQ(keys.size(), 164u);
    for (size_t i = 0; i < 163; ++i) EXPECT_EQ(keys[i], names[i]) << i;
    // names[163] is the one made with i = 36, so what arrives is "key1036" and 75 of its 92 filler
    // letters. A name cut this way is no key of the file, and looking it up would find nothing.
    EXPECT_EQ(keys[163], names[163].substr(0, 82));

    // The comment line is left out, a key with an empty value still counts, and the order is the
    // file's, not the alphabet's.
    const IniFile small = fileWith("small.ini", "[a]\r\nzeta=1\r\n; note\r\nAlpha=2\r\nmid=\r\n[b]\r\nother=3\r\n");
    EXPECT_EQ(small.readSectionKeys("a"), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
    EXPECT_TRUE(small.readSectionKeys("missing").empty());
    EXPECT_TRUE(IniFile(pathOf("absent.ini")).readSectionKeys("a").empty());
}

TEST_F(IniFileTest, WritesDecimalAndSwitchesIntoAnAnsiFile)
{
    // Nothing exists at this path yet, so the first write has to create the file.
    const IniFile file(pathOf("written.ini"));
    file.writeInteger("n", "negative", -5);
    // The lowest value has no positive counterpart in 32 bits, so a conversion that negates first
    // would overflow on it.
    file.writeInteger("n", "lowest", std::numeric_limits<std::int32_t>::min());
    file.writeInteger("n", "positive", 1234);
    file.writeBool("n", "on", true);
    file.writeBool("n", "off", false);
    file.writeString("t", "accented", "caf\xC3\xA9"); // "café"

    char ansiE = 0; // "é" in the system's ANSI code page
    // The byte depends on the machine's code page, so it is asked for rather than written down.
    // Where the character needs more than one byte the call returns 0, and the test ends here
    // instead of comparing against a wrong byte.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\u00e9", 1, &ansiE, 1, nullptr, nullptr), 1);
    const std::string bytes = readBytes(file.path());
    EXPECT_EQ(bytes, "[n]\r\nnegative=-5\r\nlowest=-2147483648\r\npositive=1234\r\non=1\r\noff=0\r\n"
                     "[t]\r\naccented=caf" + std::string(1, ansiE) + "\r\n"); // no byte order mark
    // Reading turns the ANSI byte back into the two UTF-8 bytes that were passed in.
    EXPECT_EQ(file.readString("t", "accented", ""), "caf\xC3\xA9");
    EXPECT_EQ(file.readInteger("n", "lowest", 0), std::numeric_limits<std::int32_t>::min());
}

TEST_F(IniFileTest, RefusedWriteNamesTheFile)
{
    // The profile functions create a missing file but not a missing folder, which makes each write
    // here fail.
    const IniFile nowhere(pathOf("missing folder\\x.ini"));
    EXPECT_EQ(errorOf([&] { nowhere.writeString("s", "k", "v"); }), "Unable to write to " + nowhere.path());
    EXPECT_EQ(errorOf([&] { nowhere.writeInteger("s", "k", 1); }), "Unable to write to " + nowhere.path());
    EXPECT_EQ(errorOf([&] { nowhere.writeBool("s", "k", true); }), "Unable to write to " + nowhere.path());
    EXPECT_FALSE(fileExists(nowhere.path()));
}

// --- Settings --------------------------------------------------------------

TEST_F(SettingsTest, ReadsEveryValueWithItsEncoding)
{
    // The numbers take four paths: hexadecimal 16, decimal 12 after blanks, a word, and a decimal
    // one above the range. The last two end at the default -1. A saveWindow of 2 is on because it
    // is not zero.
    const Settings s = readSettings(fileWith("a.settings", "[main]\r\n"
                                                           "left=0x10\r\n"
                                                           "top=  12\r\n"
                                                           "width=yes\r\n"
                                                           "height=2147483648\r\n"
                                                           "[options]\r\n"
                                                           "language=fran\xE7" "ais.lng\r\n"
                                                           "saveWindow=2\r\n"
                                                           "editCommands=true\r\n"));
    EXPECT_EQ(s.left, 16);
    EXPECT_EQ(s.top, 12);
    EXPECT_EQ(s.width, -1);
    EXPECT_EQ(s.height, -1);
    wchar_t languageName[64] = {};
    // The expected name is decoded with the system's own code page, so the check does not depend
    // on which one is set. The literal is split because the letter after \xE7 is a hexadecimal
    // digit and would otherwise join the escape.
    MultiByteToWideChar(CP_ACP, 0, "fran\xE7" "ais.lng", -1, languageName, 64);
    EXPECT_EQ(s.languageFile, toUtf8(languageName)); // the ANSI file's text, as UTF-8
    EXPECT_TRUE(s.saveWindow);
    EXPECT_TRUE(s.hideHotfixes); // missing: on
    EXPECT_FALSE(s.editCommands); // "true" is no integer: the default

    // The reverse of the first file: hideHotfixes is switched off explicitly, saveWindow falls
    // back to off because "yes" is no integer, and -1 turns editCommands on. The language is
    // missing, so its default appears.
    const Settings other = readSettings(fileWith("b.settings", "[main]\r\nleft=-2147483648\r\ntop=-0x10\r\n"
                                                               "[options]\r\nhideHotfixes=0\r\nsaveWindow=yes\r\n"
                                                               "editCommands=-1\r\n"));
    EXPECT_EQ(other.left, std::numeric_limits<int>::min());
    EXPECT_EQ(other.top, -16);
    EXPECT_EQ(other.languageFile, "english.lng");
    EXPECT_FALSE(other.hideHotfixes);
    EXPECT_FALSE(other.saveWindow);
    EXPECT_TRUE(other.editCommands);
}

TEST_F(SettingsTest, MissingFileGivesAllDefaults)
{
    const IniFile file(pathOf("fresh.settings"));
    const Settings s = readSettings(file);
    EXPECT_EQ(s.left, -1);
    EXPECT_EQ(s.top, -1);
    EXPECT_EQ(s.width, -1);
    EXPECT_EQ(s.height, -1);
    EXPECT_EQ(s.languageFile, "english.lng");
    EXPECT_FALSE(s.saveWindow);
    EXPECT_TRUE(s.hideHotfixes);
    EXPECT_FALSE(s.editCommands);
    EXPECT_FALSE(fileExists(file.path()));
}

TEST_F(SettingsTest, WindowNotSavedWritesMinusOneAndTheOptionsInOrder)
{
    Window window;
    Settings s;
    s.left = 100; // ignored: only the window's own placement would count
    // The language and the two options below differ from the defaults, so the bytes written must
    // come from these settings.
    s.languageFile = "deutsch.lng";
    s.saveWindow = false;
    s.hideHotfixes = false;
    s.editCommands = true;
    const IniFile file(pathOf("fresh.settings"));
    // The window does have a real position, 40,30, yet with saveWindow off four times -1 is
    // written, which placeWindow later takes as no stored position.
    writeSettings(file, window.handle(), s);
    EXPECT_EQ(readBytes(file.path()), "[main]\r\nleft=-1\r\ntop=-1\r\nwidth=-1\r\nheight=-1\r\n"
                                      "[options]\r\nlanguage=deutsch.lng\r\nsaveWindow=0\r\nhideHotfixes=0\r\n"
                                      "editCommands=1\r\n");
}

TEST_F(SettingsTest, WriteKeepsWhatTheProgramDoesNotOwn)
{
    // Lines the program does not know stand between its own keys, and a foreign section stands
    // between its two sections. A writer that rebuilt either section would lose or move them.
    const IniFile file = fileWith("kept.settings", "; written by hand\r\n"
                                                   "[main]\r\n"
                                                   "left=5\r\n"
                                                   "; where the window goes\r\n"
                                                   "monitor=2\r\n"
                                                   "top=6\r\n"
                                                   "[plugins]\r\n"
                                                   "first=one.dll\r\n"
                                                   "[options]\r\n"
                                                   "futureOption=42\r\n"
                                                   "language=old.lng\r\n");
    Window window;
    Settings s;
    s.languageFile = "new.lng";
    writeSettings(file, window.handle(), s);

    const std::string bytes = readBytes(file.path());
    // Every foreign line is still there, in its place among the others.
    const char* const inOrder[] = {
        "; written by hand\r\n[main]\r\n", "left=-1\r\n", "; where the window goes\r\n", "monitor=2\r\n",
        "top=-1\r\n", "[plugins]\r\nfirst=one.dll\r\n", "[options]\r\n", "futureOption=42\r\n",
        "language=new.lng\r\n",
    };
    // Each search starts where the last piece ended, so the pieces must appear in this order. Gaps
    // are allowed, which leaves open where the keys new to the file, such as width and height, are
    // put.
    size_t at = 0;
    for (const char* piece : inOrder) {
        const auto found = bytes.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of place: " << piece << "\nin:\n" << bytes;
        at = found + std::string(piece).size();
    }
    // The old language must be replaced, not left beside the new line.
    EXPECT_EQ(bytes.find("old.lng"), std::string::npos);
    const Settings back = readSettings(file);
    EXPECT_EQ(back.languageFile, "new.lng");
    EXPECT_EQ(back.width, -1);
    EXPECT_TRUE(back.hideHotfixes);
}

TEST_F(SettingsTest, RefusedWriteStopsAtTheFirstKey)
{
    // A read-only attribute does not stop the file system for root, which the
    // tests may run as; a file held open without sharing stops every user.
    const std::string original = "[main]\r\nleft=7\r\n[options]\r\nlanguage=old.lng\r\n";
    const IniFile file = fileWith("locked.settings", original);
    Window window;
    Settings s;
    // With the placement to be saved, left would change from 7 to the window's 40, so even a
    // single successful write would show in the bytes.
    s.saveWindow = true;
    s.languageFile = "new.lng";
    // A share mode of 0 makes each other attempt to open the file fail until this handle is
    // closed.
    HANDLE holder = CreateFileW(toWide(file.path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const std::string error = errorOf([&] { writeSettings(file, window.handle(), s); });
    // This has to come before the checks below, since they open the same file and would be refused
    // as well.
    CloseHandle(holder);

    EXPECT_EQ(error, "Unable to write to " + file.path());
    // Identical bytes show that no later key was written after the first one failed.
    EXPECT_EQ(readBytes(file.path()), original);
    EXPECT_EQ(readSettings(file).languageFile, "old.lng");
}

TEST_F(SettingsTest, NoStoredPositionLeavesTheWindowAlone)
{
    struct Case {
        int left, top;
        bool placed;
    };
    // A -1 in either coordinate means that no position is stored, even if the other is usable.
    // Other negative values are real positions, as on a monitor left of or above the main one:
    // -2,-8 with size 300 by 200 gives (-2,-8,298,192).
    const Case cases[] = {{-1, 50, false}, {50, -1, false}, {-1, -1, false}, {0, 0, true}, {-2, -8, true}};
    for (const auto& c : cases) {
        // A new window for each row, so that a row which must not move it starts from the created
        // position and not from an earlier placement.
        Window window;
        const RECT before = window.rect();
        Settings s;
        s.left = c.left;
        s.top = c.top;
        s.width = 300;
        s.height = 200;
        EXPECT_EQ(placeWindow(window.handle(), s), c.placed) << c.left << "," << c.top;
        const RECT expected = c.placed ? RECT{c.left, c.top, c.left + 300, c.top + 200} : before;
        EXPECT_EQ(textOf(window.rect()), textOf(expected)) << c.left << "," << c.top;
        EXPECT_FALSE(IsWindowVisible(window.handle()));
    }
}

TEST_F(SettingsTest, PlacementRoundTripStoresTheRestoredRectangle)
{
    Window window;
    Settings s;
    s.left = 110;
    s.top = 70;
    s.width = 500;
    s.height = 350;
    // Without this writeSettings would store -1 four times and there would be nothing to read
    // back.
    s.saveWindow = true;
    ASSERT_TRUE(placeWindow(window.handle(), s));
    EXPECT_FALSE(IsWindowVisible(window.handle()));
    // Width and height become far edges: 110 + 500 = 610 and 70 + 350 = 420.
    EXPECT_EQ(textOf(window.normalRect()), textOf(RECT{110, 70, 610, 420}));

    // While maximised, the current and the restored rectangle differ, so the values read back show
    // which of the two was stored.
    ShowWindow(window.handle(), SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(window.handle()));
    ASSERT_NE(textOf(window.rect()), textOf(RECT{110, 70, 610, 420})); // the screen's size now

    const IniFile file(pathOf("round.settings"));
    writeSettings(file, window.handle(), s);
    const Settings back = readSettings(file);
    EXPECT_EQ(back.left, 110);
    EXPECT_EQ(back.top, 70);
    EXPECT_EQ(back.width, 500);
    EXPECT_EQ(back.height, 350);
    EXPECT_TRUE(back.saveWindow);

    // A second window, still at its created position, so the final rectangle can only come from
    // the file.
    Window next;
    ASSERT_TRUE(placeWindow(next.handle(), back));
    EXPECT_FALSE(IsWindowVisible(next.handle()));
    // SW_SHOW keeps the window's current state, so a maximised state carried over by the placement
    // would show up in the next check.
    ShowWindow(next.handle(), SW_SHOW);
    EXPECT_FALSE(IsZoomed(next.handle()));
    EXPECT_EQ(textOf(next.rect()), textOf(RECT{110, 70, 610, 420}));
}

TEST_F(SettingsTest, CentreWindowUsesTheWorkAreaOfItsMonitor)
{
    Window window;
    MONITORINFO monitor{};
    // GetMonitorInfoW tells the structure's version by this size and fails if it is not set.
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window.handle(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;

    SetWindowPos(window.handle(), nullptr, 3, 4, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    centreWindow(window.handle());
    // Half of the free space goes on each side, counted from the work area's own corner, which
    // need not be 0,0. In a work area 1920 wide starting at 0, left is (1920 - 400) / 2 = 760.
    const int left = work.left + (work.right - work.left - 400) / 2;
    const int top = work.top + (work.bottom - work.top - 300) / 2;
    EXPECT_EQ(textOf(window.rect()), textOf(RECT{left, top, left + 400, top + 300}));

    // Larger than the work area (the system allows a little more than the
    // screen): the caption stays on it.
    SetWindowPos(window.handle(), nullptr, 3, 4, work.right - work.left + 10, work.bottom - work.top + 10,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The system may limit the requested size, so the real one is read back. The two checks that
    // follow make sure it still exceeds the work area; otherwise the case would test ordinary
    // centring.
    const RECT large = window.rect();
    ASSERT_GT(large.right - large.left, work.right - work.left);
    ASSERT_GT(large.bottom - large.top, work.bottom - work.top);
    // Plain centring of a window 10 larger would start 5 before the work area's edge. The expected
    // corner is the work area's own, and the excess runs off to the right and bottom.
    centreWindow(window.handle());
    EXPECT_EQ(textOf(window.rect()), textOf(RECT{work.left, work.top, work.left + large.right - large.left,
                                                 work.top + large.bottom - large.top}));
}

TEST(SettingsFile, SitsBesideTheExecutable)
{
    const std::string folder = executableFolder();
    ASSERT_FALSE(folder.empty());
    // The closing backslash is part of the result, so callers can append a file name directly, as
    // the next lines do.
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(fileExists(folder + "settings_tests.exe")) << folder;
    // The settings file takes the executable's base name with its own extension, so renaming the
    // test program breaks this check and the one before it.
    EXPECT_EQ(settingsFilePath(), folder + "settings_tests.settings");
}

// Stored numbers whose far edge overflows the system's coordinates are no
// placement this program wrote: the window is left for centring.
TEST_F(SettingsTest, APlacementThatOverflowsIsNotApplied)
{
    // Each row overflows one far edge: the right as 2147483637 + 300, the bottom as 2147483647 +
    // 200, the right below the minimum through a negative width, and the right as 1 + 2147483647.
    // No left or top is -1, so the refusal cannot come from the rule for a missing position.
    const struct {
        int left, top, width, height;
    } cases[] = {
        {INT_MAX - 10, 0, 300, 200},
        {0, INT_MAX, 300, 200},
        {INT_MIN, 0, -300, 200},
        {1, 0, INT_MAX, 200},
    };
    for (const auto& c : cases) {
        Window window;
        const RECT before = window.rect();
        Settings s;
        s.left = c.left;
        s.top = c.top;
        s.width = c.width;
        s.height = c.height;
        EXPECT_FALSE(placeWindow(window.handle(), s)) << c.left << "," << c.top;
        EXPECT_EQ(textOf(window.rect()), textOf(before));
    }
}
