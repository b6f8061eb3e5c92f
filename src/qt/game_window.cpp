// The game window: painting, keys, dragging, the "?" button and the menu.
#include "qt/game_window.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <climits>

#include "qt/app.h"
#include "qt/program.h"

namespace pendlik {

namespace {

// Keeps pixel arithmetic in range whatever cell size was stored.
int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN / 4, INT_MAX / 4));
}

QRect toQRect(const Rect& r) {
    return QRect(QPoint(clampToInt(r.left), clampToInt(r.top)),
                 QPoint(clampToInt(r.right) - 1, clampToInt(r.bottom) - 1));
}

}  // namespace

GameWindow::GameWindow(Program& program)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), program_(program) {
    setWindowTitle(qs(forms::kGameCaption));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // the cursor follows what is under it
    setCursor(Qt::SizeAllCursor);
    setFont(dialogFont());
}

Spot GameWindow::spotAt(const QPoint& point) {
    return program_.session().layout().spotAt(point.x(), point.y(), program_.session().state());
}

void GameWindow::repaintChanged() {
    const Session& session = program_.session();
    const Layout layout = session.layout();
    const Rect area = repaintArea(layout, painted_, session.state());
    if (!area.empty()) repaint(toQRect(area));
}

void GameWindow::paintEvent(QPaintEvent* event) {
    const bool first = !painted_;
    const Session& session = program_.session();
    const GameState& state = session.state();
    const Layout layout = session.layout();
    QPainter p(this);
    // The frame, then the strip inside it.
    p.fillRect(rect(), Qt::black);
    p.fillRect(toQRect(layout.strip()), state.strip == StripColour::White ? Qt::white : Qt::black);
    // The squares; the runner over the red ones.
    p.fillRect(toQRect(layout.square(state.redB)), QColor(255, 0, 0));
    p.fillRect(toQRect(layout.square(state.redA)), QColor(255, 0, 0));
    p.fillRect(toQRect(layout.square(state.runner)),
               state.runnerColour == RunnerColour::Green ? QColor(0, 255, 0) : QColor(0, 0, 255));
    // The "?" button, the same size at every scale.
    const Rect help = layout.helpButton();
    if (!help.empty() && event->rect().intersects(toQRect(help))) {
        const QRect button = toQRect(help);
        p.fillRect(button, palette().button());
        if (captionShown_) {
            p.setPen(palette().buttonText().color());
            p.drawText(button, Qt::AlignCenter, qs(forms::kHelpButtonCaption));
        }
    }
    // The first text drawn loads the fonts, which takes longer than the rest of the start-up's
    // paint: the strip goes on the screen first, its caption one turn of the event loop later.
    if (first && !captionShown_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                captionShown_ = true;
                update(toQRect(program_.session().layout().helpButton()));
            },
            Qt::QueuedConnection);
    }
    painted_ = state;
    program_.painted();
}

void GameWindow::keyPressEvent(QKeyEvent* event) {
    char16_t key = 0;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = kEnter;
            break;
        case Qt::Key_Escape:
            key = kEscape;
            break;
        default:
            if (!event->text().isEmpty()) key = event->text().at(0).unicode();
    }
    if (key) program_.guarded([&] { program_.session().keyPress(key); });
}

void GameWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && spotAt(at) == Spot::HelpButton) {
        helpPressed_ = true;
        return;
    }
    // Any button on the strip itself starts a move.
    Session& session = program_.session();
    if (session.beginDrag(at.x(), at.y()) && !program_.canPlace()) {
        // Where a program cannot place its window, the compositor moves it.
        session.endDrag();
        windowHandle()->startSystemMove();
    }
}

void GameWindow::mouseMoveEvent(QMouseEvent* event) {
    Session& session = program_.session();
    if (session.dragging()) {
        const QPoint pointer = event->globalPosition().toPoint();
        const Point place = session.dragTo({pointer.x(), pointer.y()});
        program_.moveTo(place);
        return;
    }
    const Spot spot = spotAt(event->position().toPoint());
    setCursor(spot == Spot::Strip || spot == Spot::Frame ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void GameWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && helpPressed_) {
        helpPressed_ = false;
        if (spotAt(event->position().toPoint()) == Spot::HelpButton) {
            program_.guarded([&] { program_.session().helpButton(); });
        }
        return;
    }
    program_.session().endDrag();
    // The menu opens when the right button comes up, after any move it made.
    if (event->button() == Qt::RightButton) openMenu(event->globalPosition().toPoint());
}

void GameWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The mouse's menu opens on the release; the keyboard's at the bottom left.
    if (event->reason() == QContextMenuEvent::Mouse) return;
    openMenu(mapToGlobal(QPoint(0, height())));
}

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

void GameWindow::closeEvent(QCloseEvent* event) {
    // The session ends the program, after writing the place.
    event->ignore();
    program_.guarded([&] { program_.session().close(); });
}

}  // namespace pendlik
