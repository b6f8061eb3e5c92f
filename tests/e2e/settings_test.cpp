// End-to-end tests of the settings file beside the exe: the cell size and the window position
// read at start.
#include "fixture.h"

namespace e2e {
namespace {

struct StartCase {
    const char* name;
    const char* settings;
    int scale;
    std::optional<int> left, top;  // centred when absent
};

void PrintTo(const StartCase& c, std::ostream* out) {
    *out << c.name;
}

class SettingsStartTest : public GameFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SettingsStartTest, LaysTheStripOutAtTheStoredScaleAndPosition) {
    const StartCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(std::string(c.settings)));
    const int width = 21 * c.scale + 2, height = c.scale + 17;
    const int left = c.left.value_or((screen_->width() - width) / 2);
    const int top = c.top.value_or((screen_->height() - height) / 2);
    EXPECT_EQ(window_.rect, (Rect{left, top, left + width, top + height}));

    auto s = strip(c.scale);
    std::vector<int> blue, red;
    EXPECT_TRUE(waitUntil(
        [&] {
            auto cells = s.cells();
            blue = cellsOf(cells, kBlue);
            red = cellsOf(cells, kRed);
            return blue == std::vector<int>{0} && red == std::vector<int>{7, 13};
        },
        5s))
        << "runner on " << ::testing::PrintToString(blue) << ", reds on "
        << ::testing::PrintToString(red);
    // The squares fill the strip's bottom rows: the row under them is the frame.
    EXPECT_EQ(screen_->pixel(s.cellX(7), top + 16 + c.scale - 1), kRed);
    EXPECT_EQ(screen_->pixel(s.cellX(7), top + 16 + c.scale), kBlack);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsStartTest,
    ::testing::Values(
        StartCase{"ScaleAndPosition",
                  "[nastav]\r\nlupa=20\r\n[anastav]\r\nleft=300\r\n"
                  "top=40\r\n",
                  20, 300, 40},
        StartCase{"SectionsInEitherOrder",
                  "[anastav]\r\nleft=-5\r\ntop=700\r\n[nastav]\r\nlupa=12\r\n", 12, -5, 700},
        StartCase{"HexScale", "[nastav]\r\nlupa=0x10\r\n", 16, {}, {}},
        StartCase{"ScaleNotANumber", "[nastav]\r\nlupa=abc\r\n", 10, {}, {}},
        StartCase{"ScaleOutsideTheDialogsRange", "[nastav]\r\nlupa=30\r\n", 30, {}, {}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A settings file with a byte-order mark, as an editor may save it: the game reads it, and what
// it writes (a new cell size, the place at Esc) is written in the same encoding, the mark and the
// lines it does not write kept, with no second section, so that the next start reads it.
struct EncodedCase {
    const char* name;
    std::string bom;
    bool wide;  // UTF-16 big-endian, else UTF-8
};

void PrintTo(const EncodedCase& c, std::ostream* out) {
    *out << c.name;
}

class EncodedSettingsTest : public GameFixture, public ::testing::WithParamInterface<EncodedCase> {
protected:
    // ASCII and UTF-8 text in the file's encoding, and back (the game's own lines are ASCII).
    std::string encode(const std::string& utf8) const {
        if (!GetParam().wide) return GetParam().bom + utf8;
        std::string out = GetParam().bom;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            unsigned code = c;
            std::size_t n = 1;
            if (c >= 0xC0) {
                n = 2;
                code = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            }
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            i += n;
        }
        return out;
    }
    std::string asciiOf(const std::string& file) const {
        const std::string body = file.substr(GetParam().bom.size());
        if (!GetParam().wide) return body;
        std::string out;
        for (std::size_t i = 0; i + 1 < body.size(); i += 2) {
            out += body[i] == 0 ? body[i + 1] : '?';
        }
        return out;
    }
};

TEST_P(EncodedSettingsTest, WhatTheGameWritesIsInTheFilesEncodingAndReadNextTime) {
    const std::string comment = "; Žluťoučký kůň\r\n";
    // The section's header right after the mark, as an editor saves it.
    ASSERT_NO_FATAL_FAILURE(
        start(encode("[nastav]\r\nlupa=20\r\n" + comment + "[anastav]\r\nleft=300\r\ntop=40\r\n")));
    EXPECT_EQ(window_.rect, (Rect{300, 40, 300 + 21 * 20 + 2, 40 + 20 + 17}));
    ASSERT_NO_FATAL_FAILURE(chooseMenuItem(MenuItem::Settings));
    auto dialog = waitForWindow(window_class::kSettings, 10s, "Nastavení");
    ASSERT_TRUE(dialog) << "the settings dialog did not open";
    ASSERT_NO_FATAL_FAILURE(typeIn(*dialog, "12"));
    ASSERT_NO_FATAL_FAILURE(pressIn(*dialog, "Return"));
    ASSERT_TRUE(waitWindowHidden(window_class::kSettings, 10s)) << "OK did not close the dialog";
    auto now = waitForWindow(window_class::kGame, 5s, "Pendlik");
    ASSERT_TRUE(now);
    press("Escape");
    ASSERT_TRUE(game_->waitExit(10s)) << "the game still runs after Esc";

    const std::string file = game_->settings().value_or("");
    const std::string head = encode("[nastav]\r\n");
    EXPECT_EQ(file.substr(0, head.size()), head) << "the mark was not kept";
    EXPECT_NE(file.find(encode(comment).substr(GetParam().bom.size())), std::string::npos)
        << "the comment was not kept";
    const std::string text = asciiOf(file);
    EXPECT_EQ(iniValue(text, "nastav", "lupa"), "12") << text;
    EXPECT_EQ(iniValue(text, "anastav", "left"), std::to_string(now->rect.left)) << text;
    EXPECT_EQ(iniValue(text, "anastav", "top"), std::to_string(now->rect.top)) << text;
    EXPECT_EQ(text.find("[nastav]"), text.rfind("[nastav]")) << "a second section\n" << text;

    // The next start reads what was written.
    const std::string written = file;
    game_.reset();
    ASSERT_TRUE(waitWindowGone(window_class::kGame, 10s));
    ASSERT_NO_FATAL_FAILURE(start(written));
    EXPECT_EQ(window_.rect, (Rect{now->rect.left, now->rect.top, now->rect.left + 21 * 12 + 2,
                                  now->rect.top + 12 + 17}));
}

INSTANTIATE_TEST_SUITE_P(Marks, EncodedSettingsTest,
                         ::testing::Values(EncodedCase{"Utf16BigEndian", "\xFE\xFF", true},
                                           EncodedCase{"Utf8", "\xEF\xBB\xBF", false}),
                         [](const ::testing::TestParamInfo<EncodedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
