// End-to-end tests of bad input in the two stores: settings files the game cannot make sense of
// or cannot write, and registry values of the wrong type, size or form.
#include <sys/stat.h>

#include <filesystem>

#include "fixture.h"

namespace e2e {
namespace {

// ---------------------------------------------------------------------------------------------
// Settings files

struct FileCase {
    std::string name;
    std::string content;  // Pendlik.dat, byte for byte
    int scale;
    std::optional<int> left, top;  // centred when absent
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << c.name;
}

std::string section(const std::string& lupa) {
    return "[nastav]\r\nlupa=" + lupa + "\r\n";
}

// Bytes of every value, zeros and line ends among them, the same on every run.
std::string garbage() {
    std::string out;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        out += static_cast<char>(state >> 16);
    }
    return out;
}

// UTF-16, little end first, behind its byte-order mark; `ascii` holds ASCII only.
std::string utf16(const std::string& ascii) {
    std::string out = "\xff\xfe";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::vector<FileCase> fileCases() {
    const std::string megabyte(1 << 20, 'z');
    return {
        {"BinaryGarbage", garbage(), 10, {}, {}},
        {"MegabyteLineBeforeTheEntry", "[nastav]\r\n" + megabyte + "\r\nlupa=20\r\n", 20, {}, {}},
        {"MegabyteValue", section(std::string(1 << 20, '7')), 10, {}, {}},
        {"Utf16WithByteOrderMark",
         utf16("[nastav]\r\nlupa=20\r\n[anastav]\r\nleft=30\r\ntop=40\r\n"), 20, 30, 40},
        {"HexPrefixWithoutDigits", section("0x"), 10, {}, {}},
        {"DollarHexReadsAsMinusOne", section("$FFFFFFFF"), 10, {}, {}},
        {"BeyondTheInt32Range", section("2147483648"), 10, {}, {}},
        {"WindowBeyond32BitCoordinates", section("2000000000"), 10, {}, {}},
        {"NegativeScale", section("-5"), 10, {}, {}},
        {"NegativePosition", "[anastav]\r\nleft=-60\r\ntop=-10\r\n", 10, -60, -10},
        {"NoSections", "lupa=20\r\nleft=30\r\ntop=40\r\n", 10, {}, {}},
        {"EntriesInTheOtherSection",
         "[anastav]\r\nlupa=20\r\n[nastav]\r\nleft=30\r\ntop=40\r\n",
         10,
         {},
         {}},
    };
}

class BadSettingsFileTest : public GameFixture, public ::testing::WithParamInterface<FileCase> {};

TEST_P(BadSettingsFileTest, GameRunsAtTheSizeAndPlaceItCanRead) {
    const FileCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(c.content));
    const int width = 21 * c.scale + 2, height = c.scale + 17;
    const int left = c.left.value_or((screen_->width() - width) / 2);
    const int top = c.top.value_or((screen_->height() - height) / 2);
    EXPECT_EQ(window_.rect, (Rect{left, top, left + width, top + height}));

    // The squares as the start lays them out at that scale, the game still running and no error
    // box: the start went through.
    auto s = Strip(*screen_, window_.rect, c.scale);
    if (left >= 0 && top >= 0) {
        EXPECT_TRUE(waitUntil(
            [&] {
                auto cells = s.cells();
                return cellsOf(cells, kBlue) == std::vector<int>{0} &&
                       cellsOf(cells, kRed) == std::vector<int>{7, 13};
            },
            5s))
            << "the squares are not on cells 0, 7 and 13";
    }
    EXPECT_TRUE(game_->running());
    for (const auto& window : probe::windows()) {
        EXPECT_FALSE(window.visible && window.className == "#32770")
            << "a message box: " << messageText(window);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadSettingsFileTest, ::testing::ValuesIn(fileCases()),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             return info.param.name;
                         });

using UnwritableSettingsTest = GameFixture;

TEST_F(UnwritableSettingsTest, ConfirmingAndClosingShowTheErrorAndTheProgramStillEnds) {
    ASSERT_NO_FATAL_FAILURE(start());
    // A folder in the file's place: written to by no one, root included.
    std::filesystem::create_directory(game_->settingsPath());
    const std::string error = "Unable to write to " + winePath(game_->settingsPath()) + ".";

    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(MenuItem::Settings));
    auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
    ASSERT_TRUE(dialog) << "the settings dialog did not open";
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no error for the settings dialog's OK";
    EXPECT_EQ(messageText(*box), error);
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));
    auto still = waitForWindow(window_class::kSettings, 2s, "Nastavení");
    EXPECT_TRUE(still) << "the settings dialog closed although its value was not stored";
    probe::close(dialog->hwnd);
    ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 10s))
        << "the dialog's close box did not close it";

    press("Escape");
    box = waitMessageBox();
    ASSERT_TRUE(box) << "no error for the position at close";
    EXPECT_EQ(messageText(*box), error);
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    EXPECT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
}

// Something other than a file in the settings file's place when the game closes: the place is
// not written into it, the error names the file, and the thing stays as it was.
class NotAFileTest : public GameFixture, public ::testing::WithParamInterface<std::string> {};

TEST_P(NotAFileTest, EscShowsTheErrorAndLeavesItAsItWas) {
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    const std::filesystem::path path = game_->settingsPath();
    std::filesystem::remove(path);
    if (GetParam() == "Pipe") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        std::filesystem::create_symlink("/dev/zero", path);
    }
    press("Escape");
    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no error for the position at close";
    EXPECT_EQ(messageText(*box), "Unable to write to " + winePath(path) + ".");
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    EXPECT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";
    const auto status = std::filesystem::symlink_status(path);
    EXPECT_EQ(status.type(), GetParam() == "Pipe" ? std::filesystem::file_type::fifo
                                                  : std::filesystem::file_type::symlink);
}

INSTANTIATE_TEST_SUITE_P(Things, NotAFileTest, ::testing::Values("Pipe", "LinkToDevZero"),
                         [](const auto& info) { return info.param; });

// ---------------------------------------------------------------------------------------------
// Registry values

struct Stored {
    std::string name, type, data;
};

using Rows = std::vector<TableRow>;

// The default table with some rows replaced: {row number, name, score}.
Rows rowsWith(std::initializer_list<std::tuple<int, std::string, std::string>> changes) {
    Rows rows = defaultRows();
    for (const auto& [k, name, score] : changes) rows[static_cast<size_t>(k - 1)] = {name, score};
    return rows;
}

void store(const std::vector<Stored>& values) {
    std::vector<std::string> args;
    for (const auto& v : values) {
        if (!args.empty()) args.push_back(";");
        args.insert(args.end(), {"reg-set", kScoresKey, v.name, v.type, v.data});
    }
    probe::run(args);
}

struct WrongTypeCase {
    std::string name;
    std::vector<Stored> values;
    std::string error;
    Rows rows;       // as loaded: the failing value's row alone keeps its default
    bool watchIdle;  // whether to watch the game stay idle until Enter (5 s and more)
};

void PrintTo(const WrongTypeCase& c, std::ostream* out) {
    *out << c.name;
}

class WrongRegistryTypeTest : public GameFixture,
                              public ::testing::WithParamInterface<WrongTypeCase> {};

TEST_P(WrongRegistryTypeTest, CostsItsRowWithAnErrorAndWaitsForEnter) {
    const WrongTypeCase& c = GetParam();
    store(c.values);
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));
    auto box = waitMessageBox();
    ASSERT_TRUE(box) << "no error box";
    EXPECT_EQ(messageText(*box), c.error);
    ASSERT_NO_FATAL_FAILURE(pressIn(*box, "Return"));
    ASSERT_TRUE(waitWindowGone("#32770", 10s));

    EXPECT_EQ(tableFromMenu(), c.rows);
    if (!c.watchIdle) return;
    // No countdown: the red squares stay where the start put them.
    auto s = strip();
    auto reds = [&] { return cellsOf(s.cells(), kRed); };
    EXPECT_FALSE(waitUntil(
        [&] {
            return reds() != std::vector<int>{7, 13};
        },
        5500ms, 20ms))
        << "the squares moved";
    press("Return");
    EXPECT_TRUE(waitUntil(
        [&] {
            return reds() == std::vector<int>{8, 12};
        },
        5s))
        << "Enter did not start a game";
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrongRegistryTypeTest,
    ::testing::Values(
        WrongTypeCase{"NameAsDword",
                      {{"n1", "dword", "5"}, {"n2", "sz", "xExvxa"}, {"b2", "sz", "480"}},
                      "Invalid data type for 'n1'",
                      rowsWith({{2, "Eva", "7"}}),
                      true},
        WrongTypeCase{"ScoreAsBinary",
                      {{"n1", "sz", "xA"},
                       {"b1", "sz", "483"},
                       {"n4", "sz", "xD"},
                       {"b4", "sz", "480"},
                       {"n5", "sz", "xE"},
                       {"b5", "binary", "0102"},
                       {"n6", "sz", "xF"},
                       {"b6", "sz", "474"}},
                      "Invalid data type for 'b5'",
                      rowsWith({{1, "A", "10"}, {4, "D", "7"}, {6, "F", "1"}}),
                      false}),
    [](const ::testing::TestParamInfo<WrongTypeCase>& info) { return info.param.name; });

using OddRegistryValuesTest = GameFixture;

TEST_F(OddRegistryValuesTest, LoadAsTextsWithoutAnError) {
    const std::string megabyteName(1 << 19, 'A');  // stored as 2^20 characters
    store({
        {"n1", "expand_sz", "xEx%xa"},  // read as text, not expanded
        {"b1", "sz", "478"},
        {"b2", "sz", "abc"},
        {"n3", "sz", "xOxdxdX"},  // odd length: the last character is dropped
        {"b3", "sz", ""},
        {"n4", "sz", "x"},  // the filler alone: the empty name
        {"b4", "sz", "12x"},
        {"n5", "sz", "Q"},
        {"b5", "sz", "$1E1"},
        {"n6", "binary", ""},  // no data, of whatever type, reads as absent
        {"b6", "binary", ""},
        {"n7", "sz", "xNxaxmxe"},
        {"b7", "sz", "472"},
    });
    probe::regSetRepeated(kScoresKey, "n2", "xA", 1 << 19);
    ASSERT_NO_FATAL_FAILURE(start(cornerSettings()));

    auto s = strip();
    EXPECT_TRUE(waitUntil(
        [&] {
            return cellsOf(s.cells(), kRed) == std::vector<int>{8, 12};
        },
        5s))
        << "the countdown does not run";
    EXPECT_EQ(tableFromMenu(), rowsWith({{1, "E%a", "5"},
                                         {2, megabyteName, "0"},
                                         {3, "Odd", "0"},
                                         {4, "", "0"},
                                         {5, "", "8"},
                                         {6, "Někdo", "0"},
                                         {7, "Name", "-1"}}));
    EXPECT_TRUE(game_->running());
}

}  // namespace
}  // namespace e2e
