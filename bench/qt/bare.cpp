// bare_qt: the bare Qt window the robot measures pendlik against. A frameless 212 x 27 window at
// (20, 20), painted as the game paints its strip, whose blue square steps one cell at each tick
// of a precise QTimer (10 ms unless the first argument says otherwise), bouncing at both ends.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Bare : public QWidget {
public:
    explicit Bare(int interval) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(212, 27);
        move(20, 20);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            cell_ += direction_;
            if (cell_ == 0 || cell_ == 20) direction_ = -direction_;
            repaint();
        });
        timer_.start(interval);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.fillRect(1, 1, 210, 25, Qt::white);
        p.fillRect(1 + cell_ * 10, 16, 10, 10, QColor(0, 0, 255));
    }

private:
    QTimer timer_;
    int cell_ = 0;
    int direction_ = 1;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Bare bare(argc > 1 ? std::atoi(argv[1]) : 10);
    bare.show();
    return QApplication::exec();
}
