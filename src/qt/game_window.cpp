// The game window: painting, keys, the pointer and the menu.
#include "qt/game_window.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "core/paint.h"
#include "qt/app.h"
#include "qt/program.h"

namespace pendlik {

namespace {

// The game's rectangles stop before their right and bottom edges, while a QRect made from two
// corners includes the second one, hence the 1 taken off: left 0 and right 10 give a width of 10.
// Clamping comes first, so that a 64-bit coordinate fits an int.
QRect toQRect(const Rect& r) {
    return QRect(
        QPoint(clampToInt(r.left, kPixelBounds), clampToInt(r.top, kPixelBounds)),
        QPoint(clampToInt(r.right, kPixelBounds) - 1, clampToInt(r.bottom, kPixelBounds) - 1));
}

// A button other than these three gives nothing, and the press and release handlers then return
// before the session hears of it.
std::optional<PointerButton> pointerButton(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return PointerButton::Left;
        case Qt::RightButton:
            return PointerButton::Right;
        case Qt::MiddleButton:
            return PointerButton::Middle;
        default:
            return std::nullopt;
    }
}

// The game's inks on a QPainter; the button's in the style's colours.
class PainterCanvas : public Canvas {
public:
    // Both arguments are kept by reference, so the painter and the palette must outlive the
    // canvas.
    PainterCanvas(QPainter& painter, const QPalette& palette)
        : painter_(painter), palette_(palette) {}
    void fill(const Rect& rect, Ink ink) override { painter_.fillRect(toQRect(rect), colour(ink)); }
    void caption(const Rect& rect, TextView text, Ink ink) override {
        painter_.setPen(colour(ink));
        painter_.drawText(toQRect(rect), Qt::AlignCenter, qs(text));
    }

private:
    QColor colour(Ink ink) const {
        if (ink == Ink::ButtonFace) return palette_.button().color();
        if (ink == Ink::ButtonText) return palette_.buttonText().color();
        const Rgb c = rgb(ink);
        return QColor(c.red, c.green, c.blue);
    }
    QPainter& painter_;
    const QPalette& palette_;
};

}  // namespace

GameWindow::GameWindow(Program& program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), program_(program) {
    setWindowTitle(qs(forms::kGameCaption));
    // Qt no longer clears the background before a paint, so paintEvent() has to cover every pixel
    // of the area it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the cursor follows what is under it
    setCursor(Qt::SizeAllCursor);
    setFont(dialogFont());
}

// Rounded down rather than towards zero: at a ratio of 1, a pointer at -0.5 is in pixel -1, not in
// pixel 0.
Point GameWindow::toDevice(const QPointF& at) const {
    return {static_cast<std::int64_t>(std::floor(at.x() * ratio())),
            static_cast<std::int64_t>(std::floor(at.y() * ratio()))};
}

std::int64_t GameWindow::toDevice(int logical) const {
    return std::llround(logical * ratio());
}

int GameWindow::toLogical(std::int64_t device) const {
    return clampToInt(std::llround(static_cast<double>(device) / ratio()), kPixelBounds);
}

// Starts from the quotient rounded down and steps up until the length covers the device pixels. At
// a ratio of 1.25, 101 device pixels start at 80, which gives only 100; 81 gives 101.25, rounded
// to 101, and is returned.
int GameWindow::logicalSize(std::int64_t device) const {
    // Qt rounds a window's size times the factor to the nearest device pixel.
    int logical = clampToInt(static_cast<std::int64_t>(std::floor(device / ratio())), kPixelBounds);
    while (toDevice(logical) < device && logical < kPixelBounds.high) ++logical;
    return logical;
}

// Can exceed what was asked for: at a ratio of 1.5, 100 device pixels need 67 Qt pixels, which
// come to 100.5 and round to 101.
std::int64_t GameWindow::shownSize(std::int64_t device) const {
    return std::max(device, toDevice(logicalSize(device)));
}

// The near edges round down and the far edges up, so no changed device pixel is left out. At a
// ratio of 1.5, device pixels 10 to 20 become Qt pixels 6 to 14, the end not included.
QRect GameWindow::toLogical(const Rect& device) const {
    const auto low = [&](std::int64_t v) {
        return clampToInt(static_cast<std::int64_t>(std::floor(v / ratio())), kPixelBounds);
    };
    const auto high = [&](std::int64_t v) {
        return clampToInt(static_cast<std::int64_t>(std::ceil(v / ratio())), kPixelBounds);
    };
    return QRect(QPoint(low(device.left), low(device.top)),
                 QPoint(high(device.right) - 1, high(device.bottom) - 1));
}

// Compares the session's state with painted_, which paintEvent() renews. repaint() paints before
// it returns, where update() would only queue the work.
void GameWindow::repaintChanged() {
    const Session& session = program_.session();
    const Rect area = repaintArea(session.layout(), painted_, session.state());
    if (!area.empty()) repaint(toLogical(area));
}

void GameWindow::paintEvent(QPaintEvent* event) {
    const Session& session = program_.session();
    const QRect r = event->rect();
    QPainter painter(this);
    // Painted in device pixels, as the layout gives them.
    const qreal f = ratio();
    // Undoes the factor Qt puts on the painter, so that one unit is one device pixel.
    painter.scale(1 / f, 1 / f);
    QFont font = dialogFont();
    // The scaling above would shrink the text too, so the font grows by the factor: 11 pixels at
    // 1.5 become 17. The size must stay above zero for Qt to take it.
    font.setPixelSize(std::max(1, qRound(font.pixelSize() * f)));
    painter.setFont(font);
    PainterCanvas canvas(painter, palette());
    const Point from = toDevice(QPointF(r.topLeft()));
    // QRect's right and bottom are the last pixels inside, so 1 is added to reach the edge. The
    // further 1 in the call below keeps a device pixel that the edge only partly covers, since
    // toDevice() rounds down.
    const Point to = toDevice(QPointF(r.right() + 1, r.bottom() + 1));
    paintGameWindow(canvas, session.layout(), session.state(), {from.x, from.y, to.x + 1, to.y + 1},
                    captionShown_);
    painted_ = session.state();
}

void GameWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first text drawn loads the fonts, which takes longer than the rest
    // of the start-up's paint: the strip goes on the screen first, and the
    // caption follows once it has been exposed.
    if (!captionShown_ && windowHandle()) windowHandle()->installEventFilter(this);
}

// Acts once: the filter comes off at the first exposure, and the event still goes on to be handled
// as usual. Only the button that holds the caption is painted again.
bool GameWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose && !captionShown_) {
        watched->removeEventFilter(this);
        // Queued, so that it runs after this exposure has been painted.
        QMetaObject::invokeMethod(
            this,
            [this] {
                captionShown_ = true;
                update(toLogical(program_.session().layout().helpButton()));
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void GameWindow::keyPressEvent(QKeyEvent* event) {
    NamedKey named = NamedKey::Other;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            named = NamedKey::Enter;
            break;
        case Qt::Key_Escape:
            named = NamedKey::Escape;
            break;
    }
    const QString text = event->text();
    // Only the first UTF-16 unit of the text is passed on, or 0 for a key without text; a result
    // of 0 means the session is told nothing.
    const char16_t key = typedCharacter(named, text.isEmpty() ? char16_t{0} : text.at(0).unicode(),
                                        event->modifiers().testFlag(Qt::ControlModifier),
                                        event->modifiers().testFlag(Qt::AltModifier),
                                        event->modifiers().testFlag(Qt::MetaModifier));
    if (key) {
        const KeyTime pressedAt = program_.keyTime(event->timestamp());
        program_.guarded(
            [&] { program_.session().keyPress(key, pressedAt, event->isAutoRepeat()); });
    }
}

void GameWindow::mousePressEvent(QMouseEvent* event) {
    const std::optional<PointerButton> button = pointerButton(event->button());
    if (!button) return;
    Session& session = program_.session();
    program_.guarded([&] { session.pointerPress(*button, toDevice(event->position())); });
    if (session.dragging() && !program_.canPlace()) {
        // Where a program cannot place its window, the compositor moves it.
        session.pointerLost();
        windowHandle()->startSystemMove();
    }
}

void GameWindow::mouseMoveEvent(QMouseEvent* event) {
    Session& session = program_.session();
    if (session.pointerHeld()) {
        // Screen coordinates, because a drag moves the window itself: a position relative to the
        // window would shift with each move.
        program_.guarded([&] { session.pointerMove(toDevice(event->globalPosition())); });
        return;
    }
    const PointerShape shape = session.pointerShape(toDevice(event->position()));
    setCursor(shape == PointerShape::Move ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void GameWindow::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<PointerButton> button = pointerButton(event->button());
    if (!button) return;
    program_.guarded([&] {
        program_.session().pointerRelease(*button, toDevice(event->position()),
                                          toDevice(event->globalPosition()));
    });
}

void GameWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse's menu opens on the release.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    program_.guarded([&] { program_.session().menuKey(); });
}

// Waits in the menu's own event loop until it closes. Each action carries its command as an int,
// read back while the menu that owns the action still exists; a menu dismissed without a choice
// gives null and runs nothing.
void GameWindow::openMenu(const QPoint& at) {
    QMenu menu;
    for (const MenuItem& item : menuItems(program_.session().game())) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(qs(item.caption));
        action->setData(static_cast<int>(item.command));
    }
    const QAction* chosen = menu.exec(at);
    if (!chosen) return;
    const auto command = static_cast<Command>(chosen->data().toInt());
    program_.guarded([&] { program_.session().command(command); });
}

// The event is refused each time, since accepting it would let Qt hide the window on its own.
void GameWindow::closeEvent(QCloseEvent* event) {
    // The session ends the program, after writing the place.
    event->ignore();
    program_.closeFromOutside();
}

}  // namespace pendlik
