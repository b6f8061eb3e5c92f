// The session's host in a page: the game window is an element of the page
// and the viewport is its screen; dialogs are the page's <dialog> elements.
#include "web/program.h"

#include <emscripten.h>

#include <cmath>
#include <cstdio>

#include "core/forms.h"
#include "core/help_text.h"
#include "core/paint.h"
#include "web/page.h"

namespace pendlik {

namespace {

// The program's title, as the boxes show it.
constexpr char16_t kTitle[] = u"Pendlik";

// Slots of the table dialog: row k's name is slot k, its score slot 10 + k.
constexpr int kScoreSlot = 10;

// The game window's canvas in the page; the button's inks are the browser's
// button colours.
class PageCanvas : public Canvas {
public:
    void fill(const Rect& r, Ink ink) override {
        page::fill(r.left, r.top, r.right, r.bottom, colour(ink));
    }
    void caption(const Rect& r, TextView text, Ink ink) override {
        page::caption(r.left, r.top, r.right, r.bottom, text, colour(ink));
    }

private:
    const char* colour(Ink ink) {
        if (ink == Ink::ButtonFace) return "ButtonFace";
        if (ink == Ink::ButtonText) return "ButtonText";
        const Rgb c = rgb(ink);
        std::snprintf(css_, sizeof css_, "rgb(%d,%d,%d)", c.red, c.green, c.blue);
        return css_;
    }
    char css_[24] = {};
};

}  // namespace

void PageTimer::start() {
    if (running_) return;
    running_ = true;
    page::startTimer(id_, interval_);
}

void PageTimer::stop() {
    if (!running_) return;
    running_ = false;
    page::stopTimer(id_);
}

void PageTimer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    if (running_) page::startTimer(id_, interval_);
}

Program::Program(std::unique_ptr<SettingsStore> settings, std::unique_ptr<ScoreStore> scores)
    : runner_(kRunnerTimer, kFirstIntervalPerStep),
      countdown_(kCountdownTimer, kCountdownMs),
      session_(runner_, countdown_, *this, std::move(settings), std::move(scores), &clock_) {}

std::int64_t PageClock::ms() const {
    return static_cast<std::int64_t>(std::floor(emscripten_get_now()));
}

void Program::start() {
    guarded([&] { session_.start(); });
}

void Program::tick(int timer) {
    guarded([&] {
        if (timer == kRunnerTimer && runner_.running()) session_.runnerTick();
        if (timer == kCountdownTimer && countdown_.running()) session_.countdownTick();
    });
}

void Program::pageClosing() {
    closingPage_ = true;
    guarded([&] { session_.close(); });
}

void Program::nameEdited(std::size_t cursor) {
    const Text text = page::field(kNameDialog);
    const FieldText kept = keepWithinLimit(text, cursor, kNameLength);
    if (kept.text != text) page::setField(kNameDialog, kept.text, kept.cursor);
}

void Program::makeDialogs() {
    if (dialogsMade_) return;
    dialogsMade_ = true;
    {
        namespace form = forms::settings;
        page::makeDialog(kSettingsDialog, form::kCaption, form::kClient.width,
                         form::kClient.height);
        page::addLabel(kSettingsDialog, form::kLabel.text, form::kLabel.x, form::kLabel.y);
        page::addField(kSettingsDialog, form::kField.x, form::kField.y, form::kField.width,
                       form::kField.height, /*spinner=*/true);
        page::addLabel(kSettingsDialog, form::kRatio.text, form::kRatio.x, form::kRatio.y);
        // Its OK confirms through pendlik_confirm_scale, which closes it.
        page::addButton(kSettingsDialog, forms::kOk, form::kOkButton.x, form::kOkButton.y,
                        form::kOkButton.width, form::kOkButton.height, /*closes=*/false);
    }
    {
        namespace form = forms::table;
        page::makeDialog(kTableDialog, form::kCaption, form::kClient.width, form::kClient.height);
        for (const forms::LabelAt& h : form::kHeadings) {
            page::addLabel(kTableDialog, h.text, h.x, h.y, /*bold=*/true);
        }
        for (int k = 1; k <= kRows; ++k) {
            page::addLabel(kTableDialog, formatInt(k) + u".", form::kPlaceX, form::rowY(k));
            page::addSlot(kTableDialog, k, form::kNameX, form::rowY(k));
            page::addSlot(kTableDialog, kScoreSlot + k, form::kScoreX, form::rowY(k));
        }
        const forms::Box b = form::kCloseButton;
        page::addButton(kTableDialog, forms::kClose, b.x, b.y, b.width, b.height, true);
    }
    {
        namespace form = forms::name;
        page::makeDialog(kNameDialog, form::kCaption, form::kClient.width, form::kClient.height);
        for (const forms::LabelAt& line : form::kPrompt) {
            page::addLabel(kNameDialog, line.text, line.x, line.y);
        }
        const forms::Box f = form::kField;
        page::addField(kNameDialog, f.x, f.y, f.width, f.height, /*spinner=*/false);
        const forms::Box b = form::kOkButton;
        page::addButton(kNameDialog, forms::kOk, b.x, b.y, b.width, b.height, true);
    }
    {
        namespace form = forms::help;
        page::makeDialog(kHelpDialog, form::caption(), form::kClient.width, form::kClient.height);
        const forms::Box t = form::kText;
        page::addText(kHelpDialog, kHelpText, t.x, t.y, t.width, t.height);
        const forms::Box p = form::kPicture;
        page::addPicture(kHelpDialog, "help.bmp", p.x, p.y, p.width, p.height);
        const forms::Box c = form::kCredit;
        page::addLabel(kHelpDialog, form::credit(), c.x, c.y);
        for (const auto& [link, box] : {std::pair{form::mailLink(), form::kMailLink},
                                        std::pair{form::webLink(), form::kWebLink}}) {
            page::addLink(kHelpDialog, link.caption, linkTarget(link.link), box.x, box.y, box.width,
                          box.height);
        }
        const forms::Box b = form::kCloseButton;
        page::addButton(kHelpDialog, forms::kClose, b.x, b.y, b.width, b.height, true);
    }
}

bool Program::runModal(int dialog) {
    if (waiting_) {
        page::openModalNoWait(dialog);
        return false;
    }
    waiting_ = true;
    const bool ok = page::runModal(dialog);
    waiting_ = false;
    return ok;
}

void Program::box(int dialog, TextView text, bool error) {
    if (closingPage_) return;  // nobody is left to read it
    page::messageBox(dialog, kTitle, text, error);
    runModal(dialog);
}

void Program::repaint() {
    const Layout layout = session_.layout();
    const Rect area = repaintArea(layout, painted_, session_.state());
    if (area.empty()) return;
    PageCanvas canvas;
    paintGameWindow(canvas, layout, session_.state(), area);
    painted_ = session_.state();
}

void Program::repaintAll() {
    painted_.reset();
    repaint();
}

void Program::resize(const Layout& layout) {
    // A canvas given a new size is cleared.
    page::setGameSize(layout.width(), layout.height());
    repaintAll();
}

void Program::moveTo(Point place) {
    page::moveGame(place.x, place.y);
}

Point Program::place() {
    return {page::gameLeft(), page::gameTop()};
}

void Program::showGameWindow() {
    page::showGame();
    repaint();
    makeDialogs();
}

void Program::endProgram() {
    runner_.stop();
    countdown_.stop();
    if (!closingPage_) page::ended();
}

std::int64_t Program::screenWidth() {
    return page::viewWidth();
}

std::int64_t Program::screenHeight() {
    return page::viewHeight();
}

std::int64_t Program::largestWindow() {
    // A strip wider than the largest canvas would stay blank.
    return page::largestCanvas();
}

bool Program::onAnyMonitor(const Rect& rect) {
    return !rect.intersect(Rect{0, 0, page::viewWidth(), page::viewHeight()}).empty();
}

void Program::showMessage(TextView text) {
    box(kMessageDialog, text, false);
}

void Program::showError(TextView text) {
    box(kErrorDialog, withFullStop(Text(text)), true);
}

Text Program::askName() {
    makeDialogs();
    runModal(kNameDialog);
    return page::field(kNameDialog);
}

void Program::showTable() {
    makeDialogs();
    const Table& table = session_.table();
    for (int k = 1; k <= kRows; ++k) {
        page::setSlot(kTableDialog, k, table.row(k).name);
        page::setSlot(kTableDialog, kScoreSlot + k, table.row(k).score);
    }
    runModal(kTableDialog);
}

bool Program::askScale() {
    makeDialogs();
    const Text value = formatInt(session_.settingsField());
    page::setField(kSettingsDialog, value, value.size());
    return runModal(kSettingsDialog);
}

void Program::showMenu(Point at) {
    page::clearMenu();
    for (const MenuItem& item : menuItems(session_.game())) {
        page::addMenuItem(static_cast<int>(item.command), item.caption, item.separator);
    }
    page::openMenu(at.x, at.y);
}

void Program::showHelp() {
    makeDialogs();
    page::openModeless(kHelpDialog);
}

}  // namespace pendlik
