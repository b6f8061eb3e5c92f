// The picture the game window's painter makes for a state and an area, pixel by pixel.
#include "core/paint.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/forms.h"

namespace pendlik {
namespace {

// A tiny raster of the window, one letter a pixel: K black, W white, R red,
// B blue, G green, F the button's face, "." not painted. It holds the painter
// to its contract: every fill non-empty and within the area painted.
class RasterCanvas : public Canvas {
public:
    RasterCanvas(const Rect& window, const Rect& area)
        : window_(window),
          area_(area),
          rows_(static_cast<std::size_t>(window.height()),
                std::string(static_cast<std::size_t>(window.width()), '.')) {}

    void fill(const Rect& rect, Ink ink) override {
        EXPECT_FALSE(rect.empty());
        EXPECT_EQ(rect.intersect(area_), rect) << "a fill outside the area";
        const Rect r = rect.intersect(window_);
        for (std::int64_t y = r.top; y < r.bottom; ++y) {
            for (std::int64_t x = r.left; x < r.right; ++x) {
                rows_[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = letter(ink);
            }
        }
    }
    void caption(const Rect& rect, TextView text, Ink ink) override {
        EXPECT_EQ(Text(text), Text(forms::kHelpButtonCaption));
        EXPECT_EQ(ink, Ink::ButtonText);
        captions.push_back(rect);
    }

    const std::string& row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
    std::vector<Rect> captions;

private:
    static char letter(Ink ink) {
        switch (ink) {
            case Ink::Black:
                return 'K';
            case Ink::White:
                return 'W';
            case Ink::Red:
                return 'R';
            case Ink::Blue:
                return 'B';
            case Ink::Green:
                return 'G';
            case Ink::ButtonFace:
                return 'F';
            case Ink::ButtonText:
                break;
        }
        return '?';
    }
    Rect window_, area_;
    std::vector<std::string> rows_;
};

// A row of the picture from runs: "K1 W40 B10" is one black pixel, forty
// white, ten blue.
std::string runs(const char* pattern) {
    std::istringstream in(pattern);
    std::string run, out;
    while (in >> run) out.append(std::stoul(run.substr(1)), run[0]);
    return out;
}

// At cell size 10 the window is 212 × 27: the strip {1, 1, 211, 26}, the squares' row from y 16,
// the "?" button {1, 1, 10, 16}. Red squares on cells 13 and 7, the runner on cell 4.
GameState atTen() {
    GameState s;
    s.scale = 10;
    s.laidOutScale = 10;
    s.targetRed = 130;
    s.otherRed = 70;
    s.runner = 40;
    return s;
}

TEST(Paint, DrawsEachPieceBackToFrontCutToTheStripAndTheArea) {
    const Layout l(10);
    const Rect all = l.window();
    const Rect help{1, 1, 10, 16};
    // Rows of the whole window as it should look: the frame, the strip with the "?" button, and
    // the squares' row with the runner on cell 4 and the reds on cells 7 and 13.
    const std::string frame = runs("K212"), top = runs("K1 F9 W201 K1"),
                      squares = runs("K1 W40 B10 W20 R10 W50 R10 W70 K1");
    struct Case {
        const char* what;
        void (*change)(GameState&);
        Rect area;
        bool captionShown;
        std::vector<std::pair<int, std::string>> rows;  // y and the row there
        std::vector<Rect> captions;
    };
    const std::vector<Case> cases = {
        {"the whole window",
         [](GameState&) {},
         all,
         true,
         {{0, frame}, {5, top}, {15, top}, {16, squares}, {25, squares}, {26, frame}},
         {help}},
        {"before the caption is shown", [](GameState&) {}, all, false, {{20, squares}}, {}},
        {"a black strip, a green runner",
         [](GameState& s) {
             s.strip = StripColour::Black;
             s.runnerColour = RunnerColour::Green;
         },
         all,
         true,
         {{5, runs("K1 F9 K202")}, {20, runs("K41 G10 K20 R10 K50 R10 K71")}},
         {help}},
        {"the runner over a red square, drawn last",
         [](GameState& s) { s.runner = 130; },
         all,
         true,
         {{20, runs("K1 W70 R10 W50 B10 W70 K1")}},
         {help}},
        {"only the runner's cell: nothing outside it",
         [](GameState&) {},
         Rect{41, 16, 51, 26},
         true,
         {{15, runs(".212")}, {20, runs(".41 B10 .161")}, {26, runs(".212")}},
         {}},
        {"an area across the frame and a square's half",
         [](GameState&) {},
         Rect{0, 20, 76, 27},
         true,
         {{19, runs(".212")}, {22, runs("K1 W40 B10 W20 R5 .136")}, {26, runs("K76 .136")}},
         {}},
        {"a corner of the button: its face there, its caption whole",
         [](GameState&) {},
         Rect{5, 10, 20, 20},
         true,
         {{12, runs(".5 F5 W10 .192")}, {18, runs(".5 W15 .192")}},
         {help}},
        {"a square past the strip's end is cut to it",
         [](GameState& s) { s.runner = 205; },
         all,
         false,
         {{20, runs("K1 W70 R10 W50 R10 W65 B5 K1")}},
         {}},
        {"a square wholly past the strip is not drawn",
         [](GameState& s) { s.runner = 400; },
         all,
         false,
         {{20, runs("K1 W70 R10 W50 R10 W70 K1")}},
         {}},
        {"an area outside the window",
         [](GameState&) {},
         Rect{300, 0, 400, 30},
         true,
         {{0, runs(".212")}, {20, runs(".212")}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameState s = atTen();
        c.change(s);
        RasterCanvas canvas(all, c.area);
        paintGameWindow(canvas, l, s, c.area, c.captionShown);
        for (const auto& [y, want] : c.rows) EXPECT_EQ(canvas.row(y), want) << "row " << y;
        EXPECT_EQ(canvas.captions, c.captions);
    }
}

// At cell size 0 the strip has no width: the frame alone is drawn, and no square or button.
TEST(Paint, AtCellSizeZeroOnlyTheFrame) {
    const Layout l(0);
    GameState s;
    s.scale = 0;
    s.laidOutScale = 0;
    s.targetRed = s.otherRed = s.runner = 0;
    RasterCanvas canvas(l.window(), l.window());
    paintGameWindow(canvas, l, s, l.window());
    for (int y = 0; y < 17; ++y) EXPECT_EQ(canvas.row(y), "KK") << "row " << y;
    EXPECT_TRUE(canvas.captions.empty());
}

// The strip's colours are the game's own, whatever the system's.
TEST(Paint, TheStripsInksAreFixedColours) {
    EXPECT_EQ(rgb(Ink::Red), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb(Ink::Blue), (Rgb{0, 0, 255}));
    EXPECT_EQ(rgb(Ink::Green), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgb(Ink::White), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb(Ink::Black), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace pendlik
