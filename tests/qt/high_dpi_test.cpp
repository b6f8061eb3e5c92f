// The game window at a scale factor Qt applies (QT_SCALE_FACTOR, set for
// this class's run): its pixels as the screen gets them, every cell one width
// and the frame one width all round, and its place kept in device pixels.
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support.h"
#include "test_classes.h"

namespace pendlik::test {

namespace {

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0), kBlue(0, 0, 255);

// The runs of one colour along row y of the image: {start, length} for each.
std::vector<std::pair<int, int>> runsOf(const QImage& image, int y, const QColor& colour) {
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) != colour) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == x) {
            ++runs.back().second;
        } else {
            runs.push_back({x, 1});
        }
    }
    return runs;
}

// How many pixels of `colour` there are from (x, y) on, stepping by (dx, dy).
int countFrom(const QImage& image, int x, int y, int dx, int dy, const QColor& colour) {
    int n = 0;
    while (x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
           image.pixelColor(x, y) == colour) {
        ++n;
        x += dx;
        y += dy;
    }
    return n;
}

}  // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
            QSKIP("run with QT_SCALE_FACTOR set (ctest does)");
    }

    void theStripIsEvenInDevicePixels_data() {
        QTest::addColumn<int>("scale");
        for (const int scale : {10, 11, 12, 16, 3}) QTest::addRow("cell size %d", scale) << scale;
    }
    void theStripIsEvenInDevicePixels() {
        QFETCH(int, scale);
        Started run("[nastav]\nlupa=" + QByteArray::number(scale) + "\n");
        GameWindow& window = run.program->gameWindow();
        Session& session = run.program->session();
        const qreal factor = window.devicePixelRatioF();
        QVERIFY(factor > 1);
        const Layout layout = session.layout();
        QCOMPARE(layout.cell(), Layout::scaled(scale, qRound(96 * factor)));
        const QImage image = window.grab().toImage();
        // What the screen shows of the window is the layout, pixel for pixel.
        QCOMPARE(image.size(), QSize(int(layout.width()), int(layout.height())));
        const int frame = int(layout.strip().left);
        const int midX = int(layout.width()) / 2, midY = 2 + frame;
        QCOMPARE(countFrom(image, midX, 0, 0, 1, kBlack), frame);                    // top
        QCOMPARE(countFrom(image, midX, image.height() - 1, 0, -1, kBlack), frame);  // bottom
        QCOMPARE(countFrom(image, 0, midY, 1, 0, kBlack), frame);                    // left
        QCOMPARE(countFrom(image, image.width() - 1, midY, -1, 0, kBlack), frame);   // right
        // The squares, each one cell wide: the runner at cell 0, the red squares apart, then
        // together in the middle; the runner at every cell it passes.
        const int squaresY = int(layout.square(0).top + layout.cell() / 2);
        const int cell = int(layout.cell());
        const auto widths = [&](const QColor& colour) {
            std::vector<int> out;
            for (const auto& [start, length] : runsOf(window.grab().toImage(), squaresY, colour))
                out.push_back(length);
            return out;
        };
        QCOMPARE(widths(kRed), (std::vector<int>{cell, cell}));
        QCOMPARE(widths(kBlue), (std::vector<int>{cell}));
        countDown(session);
        QCOMPARE(widths(kRed), (std::vector<int>{cell}));
        for (int i = 0; i < kCells - 1; ++i) {
            session.runnerTick();
            const auto blue = runsOf(window.grab().toImage(), squaresY, kBlue);
            QCOMPARE(blue.size(), std::size_t{1});
            QCOMPARE(blue.front().second, cell);
            QCOMPARE(blue.front().first, frame + (i + 1) * cell);
        }
    }

    // The place is stored in device pixels: the window starts where a copy at any other
    // factor left it (within the pixel a factor's rounding may take).
    void theStoredPlaceIsInDevicePixels() {
        Started run("[anastav]\nleft=300\ntop=200\n");
        GameWindow& window = run.program->gameWindow();
        const qreal factor = window.devicePixelRatioF();
        QVERIFY(std::abs(window.x() * factor - 300) <= 1);
        QVERIFY(std::abs(window.y() * factor - 200) <= 1);
        const Point place = run.program->place();
        QVERIFY2(std::abs(place.x - 300) <= 1 && std::abs(place.y - 200) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(place.x).arg(place.y)));
    }
};

static Listed<HighDpiTest> listed("high_dpi");

}  // namespace pendlik::test

#include "high_dpi_test.moc"
