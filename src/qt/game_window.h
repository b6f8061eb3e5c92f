// The game window: the borderless strip painted in one widget, its keys, and
// the pointer and the menu handed to the session.
#pragma once

#include <QWidget>
#include <optional>

#include "core/session.h"

namespace pendlik {

class Program;

class GameWindow : public QWidget {
public:
    explicit GameWindow(Program& program);

    // The context menu at a point of the screen, and the command chosen in it.
    void openMenu(const QPoint& at);
    // Paints now what changed since the last paint, if anything.
    void repaintChanged();

    // The game lays the window out in device pixels, whatever the scale
    // factor Qt applies: every cell one width and the frame even. Device
    // pixels per Qt pixel, and the conversions.
    qreal ratio() const { return devicePixelRatioF(); }
    Point toDevice(const QPointF& at) const;
    std::int64_t toDevice(int logical) const;
    int toLogical(std::int64_t device) const;
    // The least Qt length that covers `device` pixels; Qt makes it the size
    // that shownSize() gives.
    int logicalSize(std::int64_t device) const;
    std::int64_t shownSize(std::int64_t device) const;
    // The Qt pixels that cover a rectangle of device pixels.
    QRect toLogical(const Rect& device) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Program& program_;
    // What the screen shows, to paint only what changed.
    std::optional<GameState> painted_;
    bool captionShown_ = false;
};

}  // namespace pendlik
