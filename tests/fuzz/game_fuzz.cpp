// The game driven by any sequence of keys, commands, ticks and rescales: after
// every event the runner is on the strip, the step is one the game can have
// and the runner's interval is a multiple of 10 × step within its bounds.
#include <cstdint>
#include <cstdlib>

#include "support/fakes.h"

namespace {

using namespace pendlik;

bool allowedStep(std::int32_t step) {
    for (int s : {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 17, 18, 19, 20}) {
        if (step == s) return true;
    }
    return false;
}

void check(const Game& g, const Timer& runner) {
    if (g.state().scale > 0) {
        if (g.state().runner < 0 || g.state().runner > 20 * std::int64_t{g.state().scale})
            std::abort();
        if (g.state().runner % g.state().scale != 0) std::abort();
        if (!allowedStep(g.state().step)) std::abort();
    }
    const std::int64_t i = runner.interval();
    const std::int64_t unit = 10 * std::int64_t{g.state().step};
    if (i % unit != 0 || i < unit || i > 20 * unit) std::abort();
    if (g.state().phase < 1 || g.state().phase > 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testing::GameRig rig;
    Game& g = rig.game;
    rig.show(size > 0 ? data[0] % 49 : 10);
    if (g.state().scale == 0) return 0;  // at cell size 0 every press hits: no steps to check
    // Message boxes may see ticks arrive while they are open.
    bool ticksInMessages = size > 1 && data[1] & 1;
    rig.host.whileMessage = [&] {
        if (ticksInMessages) rig.clock.advance(1500);
    };
    for (std::size_t i = 2; i < size; ++i) {
        const std::uint8_t op = data[i];
        switch (op % 12) {
            case 0:
                g.keyPress(kEnter);
                break;
            case 1:
                g.keyPress(u'p');
                break;
            case 2:
                g.keyPress(u' ');
                break;
            case 3:
                g.keyPress(u'a');
                break;
            case 4:
                g.newGame();
                break;
            case 5:
                g.togglePause();
                break;
            case 6:
                rig.clock.advance(op / 12 * 10 + 1);
                break;
            case 7:
                rig.clock.advance(1000);
                break;
            case 8:
                // Enter right when the runner covers the target, if it does.
                if (rig.runnerTimer.running() && rig.runToTarget()) g.keyPress(kEnter);
                break;
            case 9: {
                // The settings dialog confirmed with another cell size.
                g.rescale(1 + op / 12 % 48);
                break;
            }
            case 10:
                g.keyPress(kEscape);
                break;
            case 11:
                g.applicationActivated(), g.applicationDeactivated(), g.gameWindowActivated(),
                    g.gameWindowDeactivated();
                break;
        }
        check(g, rig.runnerTimer);
    }
    return 0;
}
