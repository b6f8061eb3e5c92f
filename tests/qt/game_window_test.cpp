// The game window on the offscreen platform: where it starts, what it paints,
// its keys, menu, dragging, the "?" button, darkening and the end of a game.
#include <sys/stat.h>
#include <unistd.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <thread>

#include "core/error.h"
#include "core/forms.h"
#include "qt/help_window.h"
#include "qt/name_dialog.h"
#include "qt/table_window.h"
#include "support.h"
#include "test_classes.h"

namespace pendlik::test {

namespace {

// Pixels are compared with these by exact equality, so the drawing must use the pure colours, and
// a sample point must not fall on a blended edge.
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0), kRed(255, 0, 0), kBlue(0, 0, 255),
    kGreen(0, 255, 0);

// The colour in the middle of a cell's square, from the window's pixels.
QColor cellColour(GameWindow& window, int cell, int scale) {
    // grab() renders the widget afresh into a pixmap, so the test sees the current state without
    // waiting for a paint event.
    const QImage image = window.grab().toImage();
    // One pixel of frame lies to the left and the squares begin at y 16. Cell 7 at scale 10 is
    // sampled at x = 1 + 70 + 5 = 76 and y = 16 + 5 = 21, the middle of its square.
    return image.pixelColor(1 + cell * scale + scale / 2, 16 + scale / 2);
}

// Samples a point right of the "?" button and above the squares. The drag and menu tests grab the
// window at the same point.
QColor stripColour(GameWindow& window) {
    return window.grab().toImage().pixelColor(20, 8);
}

// Presses and releases a mouse button with the pointer moving between, as a
// drag does; the points are the window's.
void drag(QWidget& window, Qt::MouseButton button, QPoint from, QPoint to) {
    // Taken before any event is sent: the window may move during the drag, and the same local
    // point would then map to another place on the screen.
    const QPoint globalFrom = window.mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, globalFrom, button, button, {});
    QApplication::sendEvent(&window, &press);
    // The target is worked out from the starting global point, so it stays fixed however the
    // window follows the pointer.
    const QPoint globalTo = globalFrom + (to - from);
    // Qt's convention for a move: no button caused the event, while the set of held buttons still
    // contains the one pressed.
    QMouseEvent move(QEvent::MouseMove, window.mapFromGlobal(globalTo), globalTo, Qt::NoButton,
                     button, {});
    QApplication::sendEvent(&window, &move);
    // The local point is mapped again because the move may have shifted the window. With the
    // window at (100, 100), a drag from (20, 8) to (30, 18) ends at global (130, 118); once the
    // window is at (110, 110) that is local (20, 8) again.
    QMouseEvent release(QEvent::MouseButtonRelease, window.mapFromGlobal(globalTo), globalTo,
                        button, {}, {});
    QApplication::sendEvent(&window, &release);
}

// The captions of the context menu, read while it is open, and the one chosen.
QStringList menuCaptions(GameWindow& window, const QString& choose) {
    QStringList captions;
    // Queued before openMenu, which holds control while the menu is open; the menu's own event
    // loop runs the lambda. Set afterwards, it would come too late to read or close the menu.
    // Capturing by reference works because captions outlives the call.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu->actions()) {
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == choose) menu->setActiveAction(action);
        }
        // Return triggers the action made active above. With nothing to choose, Escape closes the
        // menu without running a line.
        QTest::keyClick(menu, choose.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    window.openMenu(window.mapToGlobal(QPoint(20, 8)));
    return captions;
}

// Takes away the right to read a file for as long as it lives: mode 000, and
// as root, whom no mode stops, the process acts as the user nobody meanwhile
// (the folders above the file opened to others for it).
class Unreadable {
public:
    explicit Unreadable(const QString& file, const QStringList& folders) : file_(file) {
        ::chmod(QFile::encodeName(file_), 0);
        if (::geteuid() == 0) {
            for (const QString& folder : folders) ::chmod(QFile::encodeName(folder), 0755);
            asNobody_ = ::seteuid(65534) == 0;
        }
    }
    ~Unreadable() {
        if (asNobody_) (void)!::seteuid(0);
        ::chmod(QFile::encodeName(file_), 0644);
    }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

    bool holds() const { return !QFile(file_).open(QIODevice::ReadOnly); }

private:
    QString file_;
    bool asNobody_ = false;
};

}  // namespace

class GameWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The size follows from the scale: 21 squares and a frame pixel at each side give the width,
    // 21 * scale + 2, and the height is scale + 17.
    void startsWithTheStoredSizeAndPlace_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("stored") << QByteArray("[nastav]\nlupa=12\n[anastav]\nleft=30\ntop=40\n")
                                << QSize(21 * 12 + 2, 12 + 17) << false << QPoint(30, 40);
        // At left -100 a window 212 wide still shows 112 pixels, so the stored place is kept as it
        // is, negative values included.
        QTest::newRow("partly off the screen") << QByteArray("[anastav]\nleft=-100\ntop=-5\n")
                                               << QSize(212, 27) << false << QPoint(-100, -5);
        QTest::newRow("missing file: scale 10, centred")
            << QByteArray() << QSize(212, 27) << true << QPoint();
        // The whole stored place is dropped, not just the coordinate that is out of range: top=40
        // alone would fit the screen.
        QTest::newRow("wholly off the screen: centred")
            << QByteArray("[anastav]\nleft=30000\ntop=40\n") << QSize(212, 27) << true << QPoint();
        QTest::newRow("damaged file: defaults")
            << QByteArray("\x01\x02lupa=zz\xff[nastav\n") << QSize(212, 27) << true << QPoint();
        // Zero is taken as a valid scale and not replaced by the default 10. What remains is 21 *
        // 0 + 2 = 2 by 0 + 17 = 17.
        QTest::newRow("scale 0") << QByteArray("[nastav]\nlupa=0\n") << QSize(2, 17) << true
                                 << QPoint();
    }
    void startsWithTheStoredSizeAndPlace() {
        QFETCH(QByteArray, settings);
        QFETCH(QSize, size);
        QFETCH(bool, centred);
        QFETCH(QPoint, place);
        Started run(settings);
        GameWindow& window = run.program->gameWindow();
        QVERIFY(window.isVisible());
        QCOMPARE(window.size(), size);
        // The full geometry, not the area left free by panels, is the base for centring. On a
        // screen of 800 by 600 the default window would stand at ((800 - 212) / 2, (600 - 27) / 2)
        // = (294, 286), the second value rounded down.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (centred)
            place = {(screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2};
        QCOMPARE(window.pos(), place);
    }

    // Checks TickTimer by itself, with no program running. The limits on remaining() are wide, so
    // that a slow machine does not fail the test.
    void theGameTimersKeepThePlatformsRules() {
        int ticks = 0;
        TickTimer timer(1000, [&] { ++ticks; });
        QVERIFY(!timer.running());
        QCOMPARE(timer.remaining(), -1);
        timer.start();
        QVERIFY(timer.running());
        // Lets at least 200 ms of the period pass, so that a restart by the next start() would
        // show as a value near 1000 again.
        QTRY_VERIFY_WITH_TIMEOUT(timer.remaining() < 800, 5000);
        timer.start();  // a running timer keeps its period
        QVERIFY(timer.remaining() < 800);
        timer.setInterval(5000);  // a new interval restarts the period
        QVERIFY(timer.running());
        QCOMPARE(timer.interval(), 5000u);
        // What was left of the old period was below 800, so a value above 4000 can only come from
        // a fresh period of 5000.
        QVERIFY(timer.remaining() > 4000);
        timer.stop();
        QVERIFY(!timer.running());
        timer.setInterval(20);  // a stopped timer stays stopped
        QVERIFY(!timer.running());
        timer.start();
        // Two ticks after a single start() show that the timer repeats.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
        QCOMPARE(timer.interval(), 20u);

        // Periods that passed while the program was busy give one tick, and a timer stopped
        // meanwhile gives none.
        ticks = 0;
        // Sleeping blocks the event loop for more than three periods of 20 ms, yet a single tick
        // is expected when the events are processed.
        std::this_thread::sleep_for(std::chrono::milliseconds(70));
        QCoreApplication::processEvents();
        QCOMPARE(ticks, 1);
        // The period runs out during the sleep, but stop() comes before the events are processed,
        // so the overdue tick must be dropped and the count stays at 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        timer.stop();
        QCoreApplication::processEvents();
        QCOMPARE(ticks, 1);
    }

    void paintsFrameStripSquaresAndButton() {
        Started run;
        auto& program = run.program;
        GameWindow& window = program->gameWindow();
        Session& session = program->session();
        // At the default scale 10 the image is 212 by 27, which makes (211, 26) its last pixel, in
        // the bottom right corner.
        const QImage image = window.grab().toImage();
        QCOMPARE(image.pixelColor(0, 0), kBlack);  // the frame
        QCOMPARE(image.pixelColor(211, 26), kBlack);
        QCOMPARE(image.pixelColor(20, 8), kWhite);                            // the strip
        QCOMPARE(image.pixelColor(2, 2), window.palette().button().color());  // "?"
        // Its caption, drawn in the text colour.
        const Rect help = session.layout().helpButton();
        // Counts the pixels inside the button that differ from its background. A new picture is
        // taken on each call, so the retrying check below sees later repaints too.
        const auto captionPixels = [&] {
            const QImage shot = window.grab().toImage();
            int count = 0;
            // The bottom and right edges are exclusive: the loops stop one pixel before them.
            for (int y = int(help.top); y < help.bottom; ++y)
                for (int x = int(help.left); x < help.right; ++x)
                    count += shot.pixelColor(x, y) != window.palette().button().color();
            return count;
        };
        QTRY_VERIFY(captionPixels() > 0);
        // Before the countdown the red squares stand apart at cells 7 and 13, three cells either
        // side of the target cell 10, and the runner waits at cell 0.
        QCOMPARE(cellColour(window, 7, 10), kRed);
        QCOMPARE(cellColour(window, 13, 10), kRed);
        QCOMPARE(cellColour(window, 0, 10), kBlue);
        QCOMPARE(cellColour(window, 10, 10), kWhite);

        countDown(session);
        QCOMPARE(cellColour(window, 10, 10), kRed);  // the red squares are together
        // One tick moves the runner one cell, so three ticks take it from cell 0 to cell 3.
        for (int i = 0; i < 3; ++i) session.runnerTick();
        QCOMPARE(cellColour(window, 3, 10), kBlue);

        // The bonus rounds of the first series show a green runner.
        for (int i = 3; i < kTargetCell; ++i) session.runnerTick();
        session.keyPress(kEnter);
        // Together with the Enter just pressed on the target, the fifteen passes make 16 hits at
        // one point each, which the score check below confirms.
        for (int round = 1; round < 16; ++round) hit(session);
        countDown(session);
        // The runner starts again from cell 0 in the new round, so one tick puts it on cell 1,
        // where the colour is sampled.
        session.runnerTick();
        QCOMPARE(session.state().score, 16);
        QCOMPARE(cellColour(window, 1, 10), kGreen);
    }

    // A key's auto-repeat acts only after its first press went to the game window (and while
    // no window opened since): one that starts as a repeat here was pressed elsewhere.
    void aKeysAutoRepeatActsOnlyAfterItsFirstPressHere() {
        Started run;
        GameWindow& window = run.program->gameWindow();
        Session& session = run.program->session();
        countDown(session);
        const auto repeat = [&] {
            QKeyEvent held(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, QStringLiteral("p"), true);
            QApplication::sendEvent(&window, &held);
        };
        repeat();
        QVERIFY(!session.state().paused);
        QTest::keyClick(&window, Qt::Key_P);
        QVERIFY(session.state().paused);
        repeat();
        QVERIFY(!session.state().paused);
    }

    void keysDriveTheGame() {
        Started run;
        auto& program = run.program;
        GameWindow& window = program->gameWindow();
        Session& session = program->session();
        countDown(session);
        // Both keys toggle: the first press pauses and stops the runner's timer, and the same key
        // again resumes.
        for (const auto key : {Qt::Key_P, Qt::Key_Space}) {
            QTest::keyClick(&window, key);
            QVERIFY(session.state().paused);
            QVERIFY(!session.game().runnerTimer().running());
            QTest::keyClick(&window, key);
            QVERIFY(!session.state().paused);
        }
        // With Shift the key gives a capital letter, which has to pause just as the small one
        // does.
        QTest::keyClick(&window, Qt::Key_P, Qt::ShiftModifier);  // "P"
        QVERIFY(session.state().paused);
        QTest::keyClick(&window, Qt::Key_Return);  // Enter resumes a paused game
        QVERIFY(!session.state().paused);
        QTest::keyClick(&window, Qt::Key_A);  // other keys do nothing
        // The runner's timer still going shows that the key neither paused nor ended the game.
        QVERIFY(session.game().runnerTimer().running());
        // Only plain characters reach the game: Alt's keys are the menu's, and Ctrl+Enter is
        // no Enter. On the target, Enter would score.
        while (session.state().runner != session.state().targetRed) session.runnerTick();
        QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_Return, Qt::AltModifier);
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        // The keypad's Enter has a key code of its own in Qt, so it is tried separately from
        // Return.
        QTest::keyClick(&window, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(!session.state().paused);
        QCOMPARE(session.state().score, 0);
        QVERIFY(session.game().runnerTimer().running());
        // Plain Return scores from the very same position. This proves the runner was on the
        // target, so the unchanged score above was due to the modifiers.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(session.state().score, 1);

        // Esc closes: the place is written and the program ends.
        window.move(33, 44);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(program->ended());
        QVERIFY(!window.isVisible());
        // Read after the program has ended, since closing is what writes the place set by the move
        // above.
        const QByteArray file = TempHome::read(settingsPath());
        QVERIFY2(file.contains("[anastav]\nleft=33\ntop=44\n"), file.constData());
    }

    void theMenuHasItsSevenLinesAndRunsThem() {
        Started run;
        auto& program = run.program;
        GameWindow& window = program->gameWindow();
        Session& session = program->session();
        // The game has to be running for the first line to read "Pause"; once paused, the same
        // line offers to resume.
        countDown(session);
        const QStringList expected{"Pause",       "Nová hra", "Nastavení...", "Tabulka...",
                                   "Nápověda...", "-",        "Konec"};
        QCOMPARE(menuCaptions(window, {}), expected);
        menuCaptions(window, "Pause");
        QVERIFY(session.state().paused);
        QStringList resumed = expected;
        resumed[0] = "Pokračovat";
        // The captions are collected before the choice takes effect, so this one call both checks
        // the changed first line and then resumes the game.
        QCOMPARE(menuCaptions(window, "Pokračovat"), resumed);
        QVERIFY(!session.state().paused);

        menuCaptions(window, "Nápověda...");
        QVERIFY(program->helpWindow().isVisible());

        // Must be set before the menu line is chosen: the table is modal, and menuCaptions does
        // not return until it has been closed.
        onNextModal<TableWindow>(
            [](TableWindow* t) { QTest::keyClick(t->closeButton(), Qt::Key_Return); });
        menuCaptions(window, "Tabulka...");
        QVERIFY(!program->tableWindow().isVisible());

        menuCaptions(window, "Konec");
        QVERIFY(program->ended());
    }

    void dragsWithAnyButtonOnTheStripOnly_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("grab");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left on the strip") << int(Qt::LeftButton) << QPoint(20, 8) << true;
        // At y 20 the point lies in the row of squares, in cell (205 - 1) / 10 = 20, the last one.
        // An empty white square can thus be grabbed like the strip above it.
        QTest::newRow("near the right end") << int(Qt::LeftButton) << QPoint(205, 20) << true;
        QTest::newRow("middle button") << int(Qt::MiddleButton) << QPoint(50, 5) << true;
        // x 75 falls in cell (75 - 1) / 10 = 7, which is red before the countdown and cannot be
        // grabbed.
        QTest::newRow("on a red square") << int(Qt::LeftButton) << QPoint(75, 20) << false;
        QTest::newRow("on the ? button") << int(Qt::LeftButton) << QPoint(4, 4) << false;
        QTest::newRow("on the frame") << int(Qt::LeftButton) << QPoint(0, 10) << false;
    }
    void dragsWithAnyButtonOnTheStripOnly() {
        QFETCH(int, button);
        QFETCH(QPoint, grab);
        QFETCH(bool, moves);
        Started run("[anastav]\nleft=100\ntop=100\n");
        auto& program = run.program;
        GameWindow& window = program->gameWindow();
        // A drag by (37, -21) takes the window from (100, 100) to (137, 79); where grabbing is
        // refused, it stays at its stored place.
        drag(window, Qt::MouseButton(button), grab, grab + QPoint(37, -21));
        // The grabbed point stays under the pointer.
        QCOMPARE(window.pos(), moves ? QPoint(137, 79) : QPoint(100, 100));
        // Holds for every row: after the release no drag may be left open, whether or not the
        // window moved.
        QVERIFY(!program->session().dragging());
    }

    void theRightButtonOpensTheMenuAfterItsMove() {
        Started run("[anastav]\nleft=100\ntop=100\n");
        auto& program = run.program;
        GameWindow& window = program->gameWindow();
        bool menuOpened = false;
        QPoint placeWhenOpened;
        // Queued before the drag because the menu opens while the release is being handled, and
        // the drag does not return until the menu is closed.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            menuOpened = true;
            // The place is noted while the menu is open, which shows that the move was carried out
            // first. Checked after the drag, it would not tell the order.
            placeWhenOpened = window.pos();
            QApplication::activePopupWidget()->close();
        });
        drag(window, Qt::RightButton, QPoint(20, 8), QPoint(30, 18));
        QVERIFY(menuOpened);
        QCOMPARE(placeWhenOpened, QPoint(110, 110));
    }

    void theMenuKeyOpensTheMenuAtTheBottomLeft() {
        Started run("[anastav]\nleft=100\ntop=100\n");
        GameWindow& window = run.program->gameWindow();
        // The mouse's request, which X11 makes on the press, opens nothing by itself.
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(20, 8), QPoint(120, 108));
        QApplication::sendEvent(&window, &mouse);
        QVERIFY(!QApplication::activePopupWidget());
        QPoint openedAt;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activePopupWidget());
            openedAt = QApplication::activePopupWidget()->pos();
            QApplication::activePopupWidget()->close();
        });
        // The position carried by the event, the window's corner at (100, 100), is not where the
        // menu goes. It opens at (100 + 1, 100 + 26), inside the left frame and on the last of the
        // 27 pixel rows.
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(100, 100));
        QApplication::sendEvent(&window, &keyboard);
        QCOMPARE(openedAt, QPoint(101, 126));  // the strip's bottom left
    }

    void theQuestionMarkOpensHelpOnRelease() {
        Started run;
        auto& program = run.program;
        GameWindow& window = program->gameWindow();
        // Pressed on "?" but released elsewhere: nothing.
        QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(4, 4));
        // The press was on the button, but the release at x 40 is off it, so the click is given
        // up.
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(40, 4));
        QVERIFY(!program->helpWindow().isVisible());
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(program->helpWindow().isVisible());
        // A window of its own, which the strip may cover: no parent, not transient for the strip.
        QVERIFY(!program->helpWindow().parentWidget());
        QVERIFY(program->helpWindow().isWindow());
        QVERIFY(!program->helpWindow().windowHandle()->transientParent());
    }

    // The platform's reports, in the order Qt gives them (the program's state
    // first, then the focus window), and the strip after the queued handling.
    void darkensWheneverTheGameWindowIsNotActive_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QColor>("strip");
        // g: the game window takes the focus, h: the help window does, o: another
        // program does, G/H: the program comes back through the game or help window.
        QTest::newRow("game active") << "g" << kWhite;
        QTest::newRow("help takes the focus") << "gh" << kBlack;
        QTest::newRow("back to the game") << "ghg" << kWhite;
        QTest::newRow("another program") << "go" << kBlack;
        QTest::newRow("back through the game") << "goG" << kWhite;
        // Coming back through the help window restores the colour the strip had when the program
        // was left. It was white here, so it stays white although help has the focus; in the next
        // row it was black and returns black.
        QTest::newRow("left white, back through help") << "goH" << kWhite;
        QTest::newRow("left from help, back through help") << "ghoH" << kBlack;
        QTest::newRow("left from help, back through the game") << "ghoG" << kWhite;
    }
    void darkensWheneverTheGameWindowIsNotActive() {
        QFETCH(QString, steps);
        QFETCH(QColor, strip);
        Started run;
        auto& program = run.program;
        // The help window must have been opened so that windowHandle() gives a native window to
        // report as focused.
        program->helpWindow().open();
        QWindow* game = program->gameWindow().windowHandle();
        QWindow* help = program->helpWindow().windowHandle();
        program->applicationStateChanged(Qt::ApplicationActive);
        for (const QChar step : steps) {
            switch (step.unicode()) {
                case 'g':
                case 'h':
                    program->focusWindowChanged(step == u'g' ? game : help);
                    break;
                case 'o':
                    // The state is reported before the focus is lost, so the program can tell
                    // leaving for another program from a change between its own windows.
                    program->applicationStateChanged(Qt::ApplicationInactive);
                    program->focusWindowChanged(nullptr);
                    break;
                case 'G':
                case 'H':
                    program->applicationStateChanged(Qt::ApplicationActive);
                    program->focusWindowChanged(step == u'G' ? game : help);
                    break;
            }
            // Runs the queued handling after each step. Without it the reports of several steps
            // would pile up and be judged together, not one after another.
            QCoreApplication::sendPostedEvents();
        }
        QCOMPARE(stripColour(program->gameWindow()), strip);
    }

    void aDialogKeepsTheStripBlackAcrossASwitch() {
        Started run;
        auto& program = run.program;
        QColor during;
        // Runs while the table is open, inside the command() call below. It plays a switch to
        // another program and back, with the table focused before and after.
        onNextModal<TableWindow>([&](TableWindow* table) {
            program->focusWindowChanged(table->windowHandle());
            program->applicationStateChanged(Qt::ApplicationInactive);
            program->focusWindowChanged(nullptr);
            QCoreApplication::sendPostedEvents();
            program->applicationStateChanged(Qt::ApplicationActive);
            program->focusWindowChanged(table->windowHandle());
            QCoreApplication::sendPostedEvents();
            // Sampled before reject(), because closing the table turns the strip white again.
            during = stripColour(program->gameWindow());
            table->reject();
        });
        program->session().command(Command::Table);
        QCOMPARE(during, kBlack);
        QCOMPARE(stripColour(program->gameWindow()), kWhite);
    }

    void aGoodGameEndsWithTheNameAndTheTable() {
        Started run;
        auto& program = run.program;
        Session& session = program->session();
        hit(session);
        hit(session);
        countDown(session);
        session.runnerTick();

        Box box;
        recordNextBox(box);
        QColor stripUnderBox;
        QString typed;
        QStringList row1;
        onNextModal<NameDialog>([&](NameDialog* dialog) {
            stripUnderBox = stripColour(program->gameWindow());
            QTest::keyClicks(dialog->field(), "Eva");
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            onNextModal<TableWindow>([&](TableWindow* table) {
                row1 = {table->name(1)->text(), table->score(1)->text(), table->name(2)->text()};
                QTest::keyClick(table->closeButton(), Qt::Key_Return);
            });
        });
        QTest::keyClick(&program->gameWindow(), Qt::Key_Return);  // a miss

        QCOMPARE(box.title, QStringLiteral("Pendlik"));
        QCOMPARE(box.text, QStringLiteral("Konec.\nTvůj dosažený interval: 190 ms\nBody: 2\n"
                                          "To znamená, že dokážeš zareagovat na 190 ms přesně."));
        QCOMPARE(box.icon, int(QMessageBox::NoIcon));
        QCOMPARE(stripUnderBox, kBlack);
        QCOMPARE(row1, (QStringList{"Eva", "2", "Někdo"}));
        QVERIFY(TempHome::read(tablePath()).startsWith("[pendlik]\nn1=xExvxa\nb1=475\n"));
        QCOMPARE(stripColour(program->gameWindow()), kWhite);

        // The next run loads what this one saved.
        program.reset();
        auto next = makeProgram();
        next->start();
        QCOMPARE(qs(next->session().table().row(1).name), QStringLiteral("Eva"));
    }

    // A table the player's rights do not let the game read: the start says so in the error
    // box and waits for Enter, and the file is never written over with default rows.
    void aTableThatCannotBeReadIsSaidSoAndKept() {
        TempHome home;
        const QByteArray stored = "[pendlik]\nn1=xExvxa\nb1=475\n";
        home.put(QStringLiteral("data/pendlik/table.ini"), stored);
        {
            const Unreadable unreadable(
                tablePath(), {home.path(QString()), home.path("data"), home.path("data/pendlik")});
            QVERIFY(unreadable.holds());
            Box error;
            recordNextBox(error);
            auto program = makeProgram();
            program->start();
            QCOMPARE(error.text, QStringLiteral("Failed to get data for 'n1'"));
            QCOMPARE(error.icon, int(QMessageBox::Critical));
            QVERIFY(!program->session().game().countdownTimer().running());
            TableFile store(tablePath());
            QVERIFY_THROWS_EXCEPTION(Error, saveTable(program->session().table(), store));
        }
        QCOMPARE(TempHome::read(tablePath()), stored);
    }

    void aRefusedTableWriteShowsTheErrorBoxAndNoTable() {
        Started run;
        auto& program = run.program;
        QDir().mkpath(tablePath());  // a folder where the file should go
        Session& session = program->session();
        // One hit is enough for the name to be asked. The runner is then one cell from the start,
        // so Enter ends the game.
        hit(session);
        countDown(session);
        session.runnerTick();
        Box message, error;
        recordNextBox(message);
        bool tableShown = false;
        // The table's handler is expected not to run, and it refers to tableShown. watch is passed
        // along with it and, being declared after tableShown, is destroyed before it at the end of
        // the test.
        QObject watch;
        onNextModal<NameDialog>([&](NameDialog* dialog) {
            // Set once the name dialog is open. By then the end message has been recorded in
            // message, so the next box is the one about the failed write.
            recordNextBox(error);
            onNextModal<TableWindow>(
                [&](TableWindow* table) {
                    tableShown = true;
                    table->reject();
                },
                &watch);
            dialog->accept();
        });
        QTest::keyClick(&program->gameWindow(), Qt::Key_Return);
        // No full stop after a quote, whose code is below the full stop's.
        QTRY_COMPARE(error.text, QStringLiteral("Failed to set data for 'n1'"));
        QCOMPARE(error.icon, int(QMessageBox::Critical));
        QVERIFY(!tableShown);
        QCOMPARE(qs(session.table().row(1).score), QStringLiteral("1"));  // kept for this run
        // A table that cannot be written is reported to the player but does not end the program.
        QVERIFY(!program->ended());
    }
};

// A static object enters the class in the list of tests under this name before main runs; nothing
// else here refers to it. The moc file included at the end is needed because a Q_OBJECT class is
// defined in a source file.
static Listed<GameWindowTest> listed("game_window");

}  // namespace pendlik::test

#include "game_window_test.moc"
