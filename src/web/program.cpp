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
        pendlik_page_fill(r.left, r.top, r.right, r.bottom, colour(ink));
    }
    void caption(const Rect& r, TextView text, Ink ink) override {
        pendlik_page_caption(r.left, r.top, r.right, r.bottom, Text(text).c_str(), colour(ink));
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
    pendlik_page_start_timer(id_, interval_);
}

void PageTimer::stop() {
    if (!running_) return;
    running_ = false;
    pendlik_page_stop_timer(id_);
}

void PageTimer::setInterval(std::uint32_t ms) {
    interval_ = ms;
    if (running_) pendlik_page_start_timer(id_, interval_);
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
    if (kept.text != text) {
        pendlik_page_set_field(kNameDialog, kept.text.c_str(), static_cast<int>(kept.cursor));
    }
}

void Program::makeDialogs() {
    if (dialogsMade_) return;
    dialogsMade_ = true;
    const auto label = [](int dialog, const forms::LabelAt& at, bool bold = false) {
        pendlik_page_add_label(dialog, at.text, at.x, at.y, bold);
    };
    const auto button = [](int dialog, const char16_t* caption, const forms::Box& b, bool closes) {
        pendlik_page_add_button(dialog, caption, b.x, b.y, b.width, b.height, closes);
    };
    {
        namespace form = forms::settings;
        pendlik_page_make_dialog(kSettingsDialog, form::kCaption, forms::kClose,
                                 form::kClient.width, form::kClient.height);
        label(kSettingsDialog, form::kLabel);
        const forms::Box f = form::kField;
        pendlik_page_add_field(kSettingsDialog, f.x, f.y, f.width, f.height, /*spinner=*/true);
        label(kSettingsDialog, form::kRatio);
        // Its OK confirms through pendlik_settings_ok, which closes it.
        button(kSettingsDialog, forms::kOk, form::kOkButton, /*closes=*/false);
    }
    {
        namespace form = forms::table;
        pendlik_page_make_dialog(kTableDialog, form::kCaption, forms::kClose, form::kClient.width,
                                 form::kClient.height);
        for (const forms::LabelAt& h : form::kHeadings) label(kTableDialog, h, /*bold=*/true);
        for (int k = 1; k <= kRows; ++k) {
            const Text place = formatInt(k) + u".";
            pendlik_page_add_label(kTableDialog, place.c_str(), form::kPlaceX, form::rowY(k),
                                   false);
            pendlik_page_add_slot(kTableDialog, k, form::kNameX, form::rowY(k));
            pendlik_page_add_slot(kTableDialog, kScoreSlot + k, form::kScoreX, form::rowY(k));
        }
        button(kTableDialog, forms::kClose, form::kCloseButton, true);
    }
    {
        namespace form = forms::name;
        pendlik_page_make_dialog(kNameDialog, form::kCaption, forms::kClose, form::kClient.width,
                                 form::kClient.height);
        for (const forms::LabelAt& line : form::kPrompt) label(kNameDialog, line);
        const forms::Box f = form::kField;
        pendlik_page_add_field(kNameDialog, f.x, f.y, f.width, f.height, /*spinner=*/false);
        button(kNameDialog, forms::kOk, form::kOkButton, true);
    }
    {
        namespace form = forms::help;
        pendlik_page_make_dialog(kHelpDialog, form::caption().c_str(), forms::kClose,
                                 form::kClient.width, form::kClient.height);
        const forms::Box t = form::kText;
        pendlik_page_add_text(kHelpDialog, kHelpText, t.x, t.y, t.width, t.height);
        const forms::Box p = form::kPicture;
        pendlik_page_add_picture(kHelpDialog, "help.bmp", p.x, p.y, p.width, p.height);
        const forms::Box c = form::kCredit;
        pendlik_page_add_label(kHelpDialog, form::credit().c_str(), c.x, c.y, false);
        for (const auto& [link, box] : {std::pair{form::mailLink(), form::kMailLink},
                                        std::pair{form::webLink(), form::kWebLink}}) {
            pendlik_page_add_link(kHelpDialog, link.caption.c_str(), linkTarget(link.link).c_str(),
                                  box.x, box.y, box.width, box.height);
        }
        button(kHelpDialog, forms::kClose, form::kCloseButton, true);
    }
}

bool Program::runModal(int dialog) {
    if (waiting_) {
        pendlik_page_open_modal_no_wait(dialog);
        return false;
    }
    waiting_ = true;
    const bool ok = pendlik_page_run_modal(dialog) != 0;
    waiting_ = false;
    return ok;
}

void Program::box(int dialog, TextView text, bool error) {
    if (closingPage_) return;  // nobody is left to read it
    pendlik_page_message_box(dialog, kTitle, Text(text).c_str(), forms::kOk, forms::kClose, error);
    runModal(dialog);
}

void Program::repaint() {
    // The canvas's words follow what it shows, the score at the end of each round.
    Text words = stateWords(session_.state());
    if (words != described_) {
        described_ = std::move(words);
        pendlik_page_describe_game(described_.c_str());
    }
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
    pendlik_page_set_game_size(layout.width(), layout.height());
    repaintAll();
}

void Program::moveTo(Point place) {
    // No window manager keeps the game in the page: enough of it stays to grab.
    const Point kept = session_.layout().keptInView(place, screenWidth(), screenHeight());
    pendlik_page_move_game(static_cast<double>(kept.x), static_cast<double>(kept.y));
}

Point Program::place() {
    return {static_cast<std::int64_t>(pendlik_page_game_left()),
            static_cast<std::int64_t>(pendlik_page_game_top())};
}

void Program::showGameWindow() {
    pendlik_page_show_game();
    repaint();
    makeDialogs();
}

void Program::endProgram() {
    // The session has stopped the timers.
    if (!closingPage_) pendlik_page_ended(forms::ended::kText, forms::ended::kAgain);
}

std::int64_t Program::screenWidth() {
    return static_cast<std::int64_t>(pendlik_page_view_width());
}

std::int64_t Program::screenHeight() {
    return static_cast<std::int64_t>(pendlik_page_view_height());
}

int Program::dpi() {
    // The page's CSS pixel is the design's; the zoom and the display make it
    // this many of the display's, which the game lays itself out in.
    return static_cast<int>(std::lround(Layout::kDesignDpi * pendlik_page_pixel_ratio()));
}

std::int64_t Program::largestWindow() {
    // A strip wider than the largest canvas would stay blank.
    return static_cast<std::int64_t>(pendlik_page_largest_canvas());
}

bool Program::onAnyMonitor(const Rect& rect) {
    // The page is the one screen. A strip counts as on it where its middle
    // is: a page smaller than the one it was left on (a phone's) shows its
    // middle cell, not an edge, when the game starts or takes a new size.
    return Rect{0, 0, screenWidth(), screenHeight()}.contains((rect.left + rect.right) / 2,
                                                              (rect.top + rect.bottom) / 2);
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
        pendlik_page_set_slot(kTableDialog, k, table.row(k).name.c_str());
        pendlik_page_set_slot(kTableDialog, kScoreSlot + k, table.row(k).score.c_str());
    }
    runModal(kTableDialog);
}

bool Program::askScale() {
    makeDialogs();
    const Text value = formatInt(session_.settingsField());
    pendlik_page_set_field(kSettingsDialog, value.c_str(), static_cast<int>(value.size()));
    return runModal(kSettingsDialog);
}

void Program::callAfterEvents() {
    pendlik_page_call_after_events();
}

void Program::showMenu(Point at) {
    pendlik_page_clear_menu();
    for (const MenuItem& item : menuItems(session_.game())) {
        pendlik_page_add_menu_item(static_cast<int>(item.command), item.caption, item.separator);
    }
    pendlik_page_open_menu(at.x, at.y);
}

void Program::showHelp() {
    makeDialogs();
    pendlik_page_open_modeless(kHelpDialog);
}

}  // namespace pendlik
