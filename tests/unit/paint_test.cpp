// What the game window's painter draws, in which order, for a state and an area.
#include "core/paint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "core/forms.h"

namespace pendlik {
namespace {

struct Drawn {
    bool caption = false;  // a caption rather than a fill
    Rect rect;
    Ink ink = Ink::Black;
    friend bool operator==(const Drawn&, const Drawn&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Drawn& d) {
        return os << (d.caption ? "caption " : "fill ") << '{' << d.rect.left << ',' << d.rect.top
                  << ',' << d.rect.right << ',' << d.rect.bottom << "} ink "
                  << static_cast<int>(d.ink);
    }
};

class RecordingCanvas : public Canvas {
public:
    void fill(const Rect& rect, Ink ink) override { drawn.push_back({false, rect, ink}); }
    void caption(const Rect& rect, TextView text, Ink ink) override {
        EXPECT_EQ(Text(text), Text(forms::kHelpButtonCaption));
        drawn.push_back({true, rect, ink});
    }
    std::vector<Drawn> drawn;
};

Drawn fill(Rect r, Ink ink) {
    return {false, r, ink};
}
Drawn caption(Rect r) {
    return {true, r, Ink::ButtonText};
}

// At cell size 10 the window is 212 × 27: the strip {1, 1, 211, 26}, the squares' row from y 16,
// the "?" button {1, 1, 10, 16}. Red squares on cells 13 and 7, the runner on cell 4.
GameState atTen() {
    GameState s;
    s.scale = 10;
    s.laidOutScale = 10;
    s.redA = 130;
    s.redB = 70;
    s.runner = 40;
    return s;
}

TEST(Paint, DrawsEachPieceBackToFrontCutToTheStripAndTheArea) {
    const Layout l(10);
    const Rect all = l.window();
    const Rect help{1, 1, 10, 16};
    const Drawn frame = fill(all, Ink::Black), strip = fill({1, 1, 211, 26}, Ink::White);
    const Drawn redB = fill({71, 16, 81, 26}, Ink::Red), redA = fill({131, 16, 141, 26}, Ink::Red);
    const Drawn runner = fill({41, 16, 51, 26}, Ink::Blue);
    struct Case {
        const char* what;
        void (*change)(GameState&);
        Rect area;
        bool captionShown;
        std::vector<Drawn> drawn;
    };
    const std::vector<Case> cases = {
        {"the whole window",
         [](GameState&) {},
         all,
         true,
         {frame, strip, redB, redA, runner, fill(help, Ink::ButtonFace), caption(help)}},
        {"before the caption is shown",
         [](GameState&) {},
         all,
         false,
         {frame, strip, redB, redA, runner, fill(help, Ink::ButtonFace)}},
        {"a black strip, a green runner",
         [](GameState& s) {
             s.strip = StripColour::Black;
             s.runnerColour = RunnerColour::Green;
         },
         all,
         true,
         {frame, fill({1, 1, 211, 26}, Ink::Black), redB, redA, fill({41, 16, 51, 26}, Ink::Green),
          fill(help, Ink::ButtonFace), caption(help)}},
        {"the runner over a red square, drawn last",
         [](GameState& s) { s.runner = 130; },
         all,
         true,
         {frame, strip, redB, redA, fill({131, 16, 141, 26}, Ink::Blue),
          fill(help, Ink::ButtonFace), caption(help)}},
        {"only the runner's cell: nothing outside it",
         [](GameState&) {},
         Rect{41, 16, 51, 26},
         true,
         {fill({41, 16, 51, 26}, Ink::Black), fill({41, 16, 51, 26}, Ink::White), runner}},
        {"an area across the frame and a square's half",
         [](GameState&) {},
         Rect{0, 20, 76, 27},
         true,
         {fill({0, 20, 76, 27}, Ink::Black), fill({1, 20, 76, 26}, Ink::White),
          fill({71, 20, 76, 26}, Ink::Red), fill({41, 20, 51, 26}, Ink::Blue)}},
        {"a corner of the button: its face there, its caption whole",
         [](GameState&) {},
         Rect{5, 10, 20, 20},
         true,
         {fill({5, 10, 20, 20}, Ink::Black), fill({5, 10, 20, 20}, Ink::White),
          fill({5, 10, 10, 16}, Ink::ButtonFace), caption(help)}},
        {"a square past the strip's end is cut to it",
         [](GameState& s) { s.runner = 205; },
         all,
         false,
         {frame, strip, redB, redA, fill({206, 16, 211, 26}, Ink::Blue),
          fill(help, Ink::ButtonFace)}},
        {"a square wholly past the strip is not drawn",
         [](GameState& s) { s.runner = 400; },
         all,
         false,
         {frame, strip, redB, redA, fill(help, Ink::ButtonFace)}},
        {"an area outside the window", [](GameState&) {}, Rect{300, 0, 400, 30}, true, {}},
    };
    for (const Case& c : cases) {
        GameState s = atTen();
        c.change(s);
        RecordingCanvas canvas;
        paintGameWindow(canvas, l, s, c.area, c.captionShown);
        EXPECT_EQ(canvas.drawn, c.drawn) << c.what;
    }
}

// At cell size 0 the strip has no width: the frame alone is drawn, and no square or button.
TEST(Paint, AtCellSizeZeroOnlyTheFrame) {
    const Layout l(0);
    GameState s;
    s.scale = 0;
    s.laidOutScale = 0;
    s.redA = s.redB = s.runner = 0;
    RecordingCanvas canvas;
    paintGameWindow(canvas, l, s, l.window());
    EXPECT_EQ(canvas.drawn, (std::vector<Drawn>{fill({0, 0, 2, 17}, Ink::Black)}));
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
