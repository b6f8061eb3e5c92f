// The message and error boxes, the settings dialog, the name dialog, the
// table window and the help window on the offscreen platform.
#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "core/help_text.h"
#include "qt/help_window.h"
#include "qt/link_label.h"
#include "qt/name_dialog.h"
#include "qt/settings_dialog.h"
#include "qt/table_window.h"
#include "support.h"
#include "test_classes.h"

namespace pendlik::test {

// Takes the addresses the links hand to the desktop.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Kept in the order of opening and compared as a whole list, so a link that opens twice, or
    // not at all, shows as a difference.
    QStringList urls;
public slots:
    // Qt finds this slot by the name "open" given to setUrlHandler, so its name, its parameter and
    // its place under slots must stay. toString() turns percent-encoded spaces back into plain
    // ones, which is why the expected mail address has a space in its subject.
    void open(const QUrl& url) { urls << url.toString(); }
};

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the rows for
// the slot it is named after. Calls that open a modal dialog return only when it is closed, so the
// callback that drives the dialog is registered before the call, and what it saw is mostly copied
// out and compared afterwards. The class has Q_OBJECT in a .cpp file, so the .moc include at the
// end is needed.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void theTitleComesFromTheExecutable_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed: the first letter as it stands") << "/usr/games/pendlik"
                                                                  << "pendlik";
        // The folders go first, leaving "PENDLIK.bin.old"; the cut at the first dot gives
        // "PENDLIK", and lowering all but the first letter gives "Pendlik". A cut at the last dot
        // would leave "PENDLIK.bin".
        QTest::newRow("cut at the first dot") << "/opt/hra/PENDLIK.bin.old"
                                              << "Pendlik";
        QTest::newRow("dot in a folder only") << "/home/a.b/mojeHra"
                                              << "mojehra";
        // Lowering has to work beyond ASCII: "Ť", "Č" and "Ý" change too, while the first letter
        // "Ž" stays a capital.
        QTest::newRow("accented") << "ŽLUŤOUČKÝ"
                                  << "Žluťoučký";
        QTest::newRow("starts with a dot") << "/x/.pendlik"
                                           << "";
    }
    void theTitleComesFromTheExecutable() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(applicationTitle(path), title);
    }

    void boxesShowTheirTexts_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("icon");
        QTest::newRow("message: CR as a line break")
            << false << "Byly vyčerpány všechny možné kombinace.\rBody: 5"
            << "Byly vyčerpány všechny možné kombinace.\nBody: 5" << int(QMessageBox::NoIcon);
        QTest::newRow("message: CR LF as one line break") << false << "a\r\nb"
                                                          << "a\nb" << int(QMessageBox::NoIcon);
        QTest::newRow("message: no full stop added") << false << "Konec"
                                                     << "Konec" << int(QMessageBox::NoIcon);
        QTest::newRow("error: full stop after a letter")
            << true << "Unable to write to /x/Pendlik.dat"
            << "Unable to write to /x/Pendlik.dat." << int(QMessageBox::Critical);
        QTest::newRow("error: none after a full stop") << true << "Done."
                                                       << "Done." << int(QMessageBox::Critical);
        // The last character is ">", not a full stop, so one is added after the closing tag.
        QTest::newRow("error: tags shown as typed") << true << "<b>x</b>"
                                                    << "<b>x</b>." << int(QMessageBox::Critical);
    }
    void boxesShowTheirTexts() {
        QFETCH(bool, error);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        Box box;
        // Has to come before the box opens: the call below does not return until the box is
        // closed, and the fields of box are read only after that.
        recordNextBox(box);
        error ? errorBox(toText(text)) : messageBox(toText(text));
        QCOMPARE(box.title, applicationTitle());
        QCOMPARE(box.text, shown);
        QCOMPARE(box.icon, icon);
    }

    // A style whose standard buttons carry icons (as some desktops' do) still gives the boxes
    // one plain OK.
    void boxesHaveOnePlainOk() {
        // Changes the one hint that asks for icons on dialog buttons; every other hint goes on to
        // the underlying style.
        class IconButtons : public QProxyStyle {
        public:
            int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* data) const override {
                if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
                return QProxyStyle::styleHint(hint, option, widget, data);
            }
        };
        // The name is kept rather than the pointer, because setStyle() takes ownership of the
        // application's style and deletes the one it replaces.
        const QString before = QApplication::style()->name();
        QApplication::setStyle(new IconButtons);
        for (const bool error : {false, true}) {
            // Start values that fail the checks below, so a callback that never ran cannot pass
            // for one plain button.
            int buttons = -1;
            bool plain = false;
            onNextModal<QMessageBox>([&](QMessageBox* b) {
                buttons = static_cast<int>(b->buttons().size());
                // The count is tested first, so front() is not called on an empty list.
                plain = b->buttons().size() == 1 && b->buttons().front()->icon().isNull();
                // Closes the box, which lets the blocking call below return.
                QTest::keyClick(b, Qt::Key_Return);
            });
            error ? errorBox(u"x") : messageBox(u"x");
            QCOMPARE(buttons, 1);
            QVERIFY(plain);
        }
        QApplication::setStyle(before);
    }

    void theScaleFieldTakesOnlyWhatANumberHolds_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Taken from the default locale, so the separator row holds both where the decimal sign is
        // a comma and where it is a point.
        const QString separator = QLocale().decimalPoint();
        QTest::newRow("digits") << "25"
                                << "25" << 25;
        QTest::newRow("letters and blanks refused") << "1a 2x"
                                                    << "12" << 12;
        // Text and value are checked apart: the characters a number may contain stay in the field
        // as typed, even when together they make no whole number, and the value is then 0.
        QTest::newRow("signs kept, not a number: 0") << "+-3"
                                                     << "+-3" << 0;
        QTest::newRow("separator kept") << "1" + separator + "5"
                                        << "1" + separator + "5" << 0;
        // The text is not corrected while typing; only the value is brought to the bound, so "100"
        // stays visible and counts as 48.
        QTest::newRow("above the bound") << "100"
                                         << "100" << 48;
        QTest::newRow("negative") << "-7"
                                  << "-7" << 0;
    }
    void theScaleFieldTakesOnlyWhatANumberHolds() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, value);
        ScaleField field(nullptr);
        // Emptied first, so that the text compared below holds only what was typed.
        field.lineEdit()->clear();
        QTest::keyClicks(&field, typed);
        QCOMPARE(field.lineEdit()->text(), text);
        QCOMPARE(field.value(), value);
    }

    void theArrowsStepWithinTheBounds_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::newRow("up") << "10" << int(Qt::Key_Up) << "11";
        QTest::newRow("down") << "10" << int(Qt::Key_Down) << "9";
        QTest::newRow("up at 48") << "48" << int(Qt::Key_Up) << "48";
        QTest::newRow("down at 0") << "0" << int(Qt::Key_Down) << "0";
        // A step starts from the field's value, not from its text: "abc" counts as 0, so up gives
        // 1, and in the next row "100" counts as 48, so down gives 47 and not 99.
        QTest::newRow("up from text") << "abc" << int(Qt::Key_Up) << "1";
        QTest::newRow("down from 100") << "100" << int(Qt::Key_Down) << "47";
        QTest::newRow("page up does nothing") << "10" << int(Qt::Key_PageUp) << "10";
    }
    void theArrowsStepWithinTheBounds() {
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, after);
        ScaleField field(nullptr);
        // Set directly, since the field refuses typed letters and "abc" could not get in by keys.
        field.lineEdit()->setText(text);
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(field.lineEdit()->text(), after);
    }

    void settingsOkWritesTheScaleAndRelaysTheWindow() {
        // A stored 100 is above the dialog's bound of 48, yet the window is laid out with it: 21 *
        // 100 + 2 = 2102 wide. Only the dialog shows it reduced.
        Started run("[nastav]\nlupa=100\n");
        auto& program = run.program;
        QCOMPARE(program->gameWindow().width(), 21 * 100 + 2);
        QString shown;
        onNextModal<SettingsDialog>([&](SettingsDialog* dialog) {
            shown = dialog->field()->lineEdit()->text();
            QVERIFY(dialog->field()->hasFocus());
            QCOMPARE(dialog->field()->lineEdit()->selectedText(), shown);
            QTest::keyClicks(dialog->field(), "20");  // replaces the selected text
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        });
        program->session().command(Command::Settings);
        QCOMPARE(shown, QStringLiteral("48"));  // a stored scale out of bounds shows the bound
        // The line end is part of the search, so that a longer number beginning with 20 would not
        // match.
        QVERIFY(TempHome::read(settingsPath()).contains("lupa=20\n"));
        // 21 * 20 + 2 = 422 wide and 20 + 17 = 37 high: the open window is laid out again at once,
        // without a restart.
        QCOMPARE(program->gameWindow().size(), QSize(21 * 20 + 2, 20 + 17));

        // Closed with its close box: nothing changes.
        onNextModal<SettingsDialog>([](SettingsDialog* dialog) {
            // Typed but not confirmed. Had closing stored it, the window would be 21 * 5 + 2 = 107
            // wide in the comparison after the command.
            QTest::keyClicks(dialog->field(), "5");
            QTest::keyClick(dialog, Qt::Key_Escape);  // closes nothing
            QVERIFY(dialog->isVisible());
            dialog->close();
        });
        program->session().command(Command::Settings);
        QCOMPARE(program->gameWindow().size(), QSize(21 * 20 + 2, 20 + 17));
    }

    void aRefusedSettingsWriteKeepsTheDialogOpen() {
        Started run;
        auto& program = run.program;
        QDir().mkpath(settingsPath());  // a folder where the file should go
        Box error;
        bool openAfterError = false;
        onNextModal<SettingsDialog>([&](SettingsDialog* dialog) {
            dialog->field()->lineEdit()->setText("30");
            // Registered from inside the dialog's callback, because the error box opens during the
            // click below, while the settings dialog is itself still open.
            recordNextBox(error);
            dialog->okButton()->click();
            // click() returns only once the error box has been closed, so this tells whether the
            // dialog outlived the refusal. It must be read before the close() below.
            openAfterError = dialog->isVisible();
            dialog->close();
        });
        program->session().command(Command::Settings);
        QCOMPARE(error.text, "Unable to write to " + settingsPath() + ".");
        QCOMPARE(error.icon, int(QMessageBox::Critical));
        QVERIFY(openAfterError);
        // With no settings file the scale starts at 10, and a refused write must leave both the
        // state and the window at it: 21 * 10 + 2 = 212.
        QCOMPARE(program->session().state().scale, 10);
        QCOMPARE(program->gameWindow().width(), 212);
    }

    // Typed character by character (a surrogate pair as one key), or pasted at the end of what
    // the field holds: the field keeps thirteen characters, never half a pair.
    void theNameFieldHoldsThirteenCharacters_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
        QTest::newRow("thirteen typed") << "" << false << "abcdefghijklm"
                                        << "abcdefghijklm";
        QTest::newRow("fourteenth refused") << "" << false << "abcdefghijklmn"
                                            << "abcdefghijklm";
        // "Žluťoučký" is nine characters, the space the tenth and "kůň" the last three, so the "!"
        // is the fourteenth and is refused. Counted in UTF-8 bytes the text would be cut much
        // earlier.
        QTest::newRow("accented") << "" << false << "Žluťoučký kůň!"
                                  << "Žluťoučký kůň";
        // Twelve letters and the pair make thirteen characters but fourteen UTF-16 units, so a
        // limit counted in units would refuse the pair. The "y" after it is the fourteenth
        // character.
        QTest::newRow("a typed pair counts as one")
            << "" << false << QString(12, u'x') + face + "y" << QString(12, u'x') + face;
        QTest::newRow("pasted into an empty field") << "" << true << "abcdefghijklmnopqrstuvwxyz"
                                                    << "abcdefghijklm";
        // "Eva " takes four places, so nine characters of the pasted text fit: "Nováková-".
        QTest::newRow("pasted after a name") << "Eva " << true << "Nováková-Svobodová"
                                             << "Eva Nováková-";
        // A cut after thirteen units would fall in the middle of the first pair; the cut has to
        // come after fourteen units, between the two pairs.
        QTest::newRow("a pasted pair never halved")
            << "" << true << QString(12, u'x') + face + face << QString(12, u'x') + face;
    }
    void theNameFieldHoldsThirteenCharacters() {
        QFETCH(QString, before);
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        NameDialog dialog(nullptr);
        dialog.field()->setText(before);
        // Pasting goes in at the cursor, so it is put at the end, with nothing selected that the
        // paste would replace.
        dialog.field()->end(false);
        if (pasted) {
            QGuiApplication::clipboard()->setText(text);
            dialog.field()->paste();
        } else {
            for (qsizetype i = 0; i < text.size(); ++i) {
                // Both halves of a pair go into one key event, as a keyboard or input method
                // delivers them. With the loop's own ++i, the n - 1 added below moves past the
                // whole character: a pair at 12 is followed by 14.
                const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, n));
                QApplication::sendEvent(dialog.field(), &key);
                i += n - 1;
            }
        }
        QCOMPARE(dialog.field()->text(), kept);
    }

    // Typed or pasted at the start of a full or nearly full field: what was there stays.
    void aFullFieldRefusesWhereItIsTyped() {
        NameDialog dialog(nullptr);
        QTest::keyClicks(dialog.field(), "ABCDEFGHIJKLM");
        QTest::keyClick(dialog.field(), Qt::Key_Home);
        QTest::keyClick(dialog.field(), Qt::Key_Z, Qt::ShiftModifier);
        // The limit must refuse the new letter, not cut the result to thirteen: that would give
        // "ZABCDEFGHIJKL" and lose the "M".
        QCOMPARE(dialog.field()->text(), QStringLiteral("ABCDEFGHIJKLM"));
        QCOMPARE(dialog.field()->cursorPosition(), 0);
        dialog.field()->setText(QStringLiteral("ABCDEFGHIJK"));
        dialog.field()->home(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
        dialog.field()->paste();
        // Eleven letters leave room for two, so "xy" goes in before them and the "z" is dropped.
        // None of the letters already there is pushed out.
        QCOMPARE(dialog.field()->text(), QStringLiteral("xyABCDEFGHIJK"));
    }

    // A screen reader names each dialog's field by the label before it.
    void theFieldsAreNamedByTheirLabels() {
        SettingsDialog settings(nullptr);
        NameDialog name(nullptr);
        const std::pair<QWidget*, QString> fields[] = {
            {settings.field(), QStringLiteral("Měřítko:")},
            {name.field(), QStringLiteral("Dosáhl jste umístění v tabulce nejlepších hráčů. "
                                          "Prosím zadejte své jméno:")}};
        for (const auto& [field, label] : fields) {
            // The interface belongs to Qt's accessibility cache and is not deleted here. It is
            // null when Qt has none for the widget, hence the check before it is used.
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(field);
            QVERIFY(heard);
            QCOMPARE(heard->text(QAccessible::Name), label);
        }
    }

    void theNameDialogKeepsTheNameAndClosesOnlyByOkOrItsBox() {
        // One dialog object is asked twice, because the remembered name lives in its field.
        NameDialog dialog(nullptr);
        onNextModal<NameDialog>([](NameDialog* d) {
            QVERIFY(d->field()->hasFocus());
            QTest::keyClicks(d->field(), "Eva");
            QTest::keyClick(d, Qt::Key_Escape);
            QVERIFY(d->isVisible());
            QTest::keyClick(d->field(), Qt::Key_Return);
        });
        QCOMPARE(qs(dialog.ask()), QStringLiteral("Eva"));
        onNextModal<NameDialog>([](NameDialog* d) {
            QCOMPARE(d->field()->text(), QStringLiteral("Eva"));  // remembered
            d->close();                                           // the close box
        });
        // The close box does not cancel: ask() still returns what the field holds.
        QCOMPARE(qs(dialog.ask()), QStringLiteral("Eva"));
    }

    void theTableClosesOnEnterOrSpaceButNotEsc_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("space") << int(Qt::Key_Space);
    }
    void theTableClosesOnEnterOrSpaceButNotEsc() {
        QFETCH(int, key);
        TableWindow window(nullptr);
        Table table;
        // Into a fresh table 15 points go to the first row, while the tenth still shows the
        // default name "Someone" in Czech, "Někdo". Reading both ends shows that the rows are
        // filled in the table's order.
        table.insert(u"Eva", 15);
        QStringList row1;
        onNextModal<TableWindow>([&](TableWindow* w) {
            row1 = {w->name(1)->text(), w->score(1)->text(), w->name(10)->text()};
            // Esc is tried first, while the window is open; the key under test then has to be what
            // closes it, or showModal() would not return.
            QTest::keyClick(w, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            QVERIFY(w->closeButton()->hasFocus());
            QTest::keyClick(w->closeButton(), Qt::Key(key));
        });
        window.showModal(table);
        QVERIFY(!window.isVisible());
        QCOMPARE(row1, (QStringList{"Eva", "15", "Někdo"}));
    }

    // The longest name and the largest scores are shown whole, each in its column and inside
    // the window.
    void theTableShowsLongNamesAndLargeScoresWhole() {
        TableWindow window(nullptr);
        Table table;
        // Thirteen of a very wide letter, the most the name field accepts, beside the largest
        // 32-bit signed score.
        table.insert(u"WWWWWWWWWWWWW", 2147483647);
        table.insert(u"Eva", 123456789);
        window.fill(table);
        // The two long rows and, third, one of the table's default rows.
        for (int k = 1; k <= 3; ++k) {
            for (QLabel* label : {window.name(k), window.score(k)}) {
                QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                         qPrintable(label->text()));
                // right() is the last column inside the label (x + width - 1), so strictly less
                // than the window's width means that the label ends within it.
                QVERIFY2(label->geometry().right() < window.width(), qPrintable(label->text()));
            }
            QVERIFY(window.name(k)->geometry().right() < window.score(k)->x());
        }
        QCOMPARE(window.score(1)->text(), QStringLiteral("2147483647"));
    }

    void theHelpWindowShowsTheTextAndItsLinks() {
        HelpWindow help;
        help.open();
        QVERIFY(help.isVisible());
        QCOMPARE(help.windowTitle(), QStringLiteral("Nápověda Pendlik 1.0"));
        // The text is stored with CR LF, while toPlainText() separates paragraphs with a bare LF,
        // so the line ends are made equal before comparing.
        QCOMPARE(help.text()->toPlainText(), qs(kHelpText).replace("\r\n", "\n"));
        QCOMPARE(help.text()->document()->blockCount(), 23);
        // All of the text fits the field, which shows no scroll bars; the caret is at its start.
        QCOMPARE(help.text()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(help.text()->textCursor().position(), 0);
        QCOMPARE(help.mailLink()->text(), QStringLiteral("hra@example.org"));
        QCOMPARE(help.webLink()->text(), QStringLiteral("http://pendlik.example.org"));

        UrlRecorder recorder;
        // From here openUrl() calls the recorder for these two schemes instead of starting a mail
        // program or a browser.
        QDesktopServices::setUrlHandler("mailto", &recorder, "open");
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        QTest::mouseClick(help.mailLink(), Qt::LeftButton);
        // A double click: the first press opens, the second arrives as a double click.
        QTest::mouseClick(help.webLink(), Qt::LeftButton);
        QTest::mouseDClick(help.webLink(), Qt::LeftButton);
        QTest::mouseClick(help.webLink(), Qt::RightButton);  // only the left button opens
        // The recorder is a local object, so the handlers are removed before it goes out of scope.
        QDesktopServices::unsetUrlHandler("mailto");
        QDesktopServices::unsetUrlHandler("http");
        // The web link was clicked, double-clicked and right-clicked, yet its address is expected
        // just once.
        QCOMPARE(recorder.urls, (QStringList{"mailto:hra@example.org?Subject=Program Pendlik&Body=",
                                             "http://pendlik.example.org"}));

        // Neither Enter in the text nor Esc closes it; "Zavřít" and its box hide it.
        QTest::keyClick(help.text(), Qt::Key_Escape);
        QVERIFY(help.isVisible());
        QTest::keyClick(help.closeButton(), Qt::Key_Return);
        QVERIFY(!help.isVisible());
        // Moved while hidden: opening it again must show it where it was left and not place it
        // anew.
        help.move(50, 60);
        help.open();
        QCOMPARE(help.pos(), QPoint(50, 60));
        help.close();
        QVERIFY(!help.isVisible());
    }
};

static Listed<DialogsTest> listed("dialogs");

}  // namespace pendlik::test

#include "dialogs_test.moc"
