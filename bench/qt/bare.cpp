// bare_qt: the bare Qt window the robot measures pendlik against. A frameless 212 x 27 window at
// (20, 20), painted as the game paints its strip, whose blue square steps one cell at each tick
// (every 10 ms unless the first argument says otherwise), bouncing at both ends; Enter puts it
// back on cell 0. It ticks on the game's own timer, or with a second argument "qtimer" on a
// precise QTimer. With the argument "caption" anywhere it also draws the "?" button's caption, as
// the game does: the price of drawing any text at all, for comparing the memory.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstring>

#include "qt/tick_timer.h"

namespace {

class Bare : public QWidget {
public:
    Bare(int interval, bool onQTimer, bool caption)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
          caption_(caption),
          tickTimer_(static_cast<std::uint32_t>(interval), [this] { step(); }) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(212, 27);
        move(20, 20);
        if (onQTimer) {
            qTimer_.setTimerType(Qt::PreciseTimer);
            connect(&qTimer_, &QTimer::timeout, this, [this] { step(); });
            qTimer_.start(interval);
        } else {
            tickTimer_.start();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.fillRect(1, 1, 210, 25, Qt::white);
        p.fillRect(1 + cell_ * 10, 16, 10, 10, QColor(0, 0, 255));
        const QRect button(1, 1, 14, 14);
        p.fillRect(button, palette().button());
        if (caption_) p.drawText(button, Qt::AlignCenter, QStringLiteral("?"));
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
        // Back to cell 0 at once, as the game does on a hit.
        cell_ = 0;
        direction_ = 1;
        if (qTimer_.isActive()) {
            qTimer_.start();
        } else {
            tickTimer_.stop();
            tickTimer_.start();
        }
        repaint();
    }

private:
    void step() {
        cell_ += direction_;
        if (cell_ == 0 || cell_ == 20) direction_ = -direction_;
        repaint();
    }

    bool caption_;
    QTimer qTimer_;
    pendlik::TickTimer tickTimer_;
    int cell_ = 0;
    int direction_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    bool qtimer = false, caption = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "qtimer")) qtimer = true;
        if (!std::strcmp(argv[i], "caption")) caption = true;
    }
    Bare bare(argc > 1 ? std::atoi(argv[1]) : 10, qtimer, caption);
    bare.show();
    return QApplication::exec();
}
