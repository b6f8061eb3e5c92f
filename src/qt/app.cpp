// Text conversion, the title, fonts, message and error boxes, modal dialogs.
#include "qt/app.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include "core/error.h"
#include "core/title.h"

namespace pendlik {

QString applicationTitle(const QString& executablePath) {
    return qs(applicationTitle(toText(QFileInfo(executablePath).fileName()),
                               [](TextView text) { return toText(qs(text).toLower()); }));
}

QString applicationTitle() {
    return applicationTitle(QCoreApplication::applicationFilePath());
}

QFont dialogFont() {
    QFont font = QApplication::font();
    font.setPixelSize(11);
    return font;
}

void fitToWidth(QLabel* label, int width) {
    QFont font = label->font();
    for (int stretch = 100; stretch >= 50; stretch -= 5) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(label->text()) <= width) break;
    }
    label->setFont(font);
    label->adjustSize();
}

QLabel* addLabel(QWidget* parent, const forms::LabelAt& at, bool bold) {
    auto* label = new QLabel(qs(at.text), parent);
    label->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(at.x, at.y);
    // Room up to the window's right edge, less the dialogs' margin of 8 pixels.
    fitToWidth(label, parent->width() - at.x - 8);
    return label;
}

void nameByLabels(QWidget* field, const std::vector<QLabel*>& labels) {
    if (labels.size() == 1) {
        labels.front()->setBuddy(field);
        return;
    }
    QStringList lines;
    for (const QLabel* label : labels) lines << label->text();
    field->setAccessibleName(lines.join(u' '));
}

void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        window->move(desktop.x() + (desktop.width() - window->width()) / 2,
                     desktop.y() + (desktop.height() - window->height()) / 2);
    }
}

namespace {

// Runs a modal window; the window that was active before it is active again
// after it.
int runModal(QDialog& dialog) {
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const int result = dialog.exec();
    if (previous && previous->isVisible()) previous->activateWindow();
    return result;
}

// Message boxes show a carriage return, alone or before a line feed, as one line break.
QString withLineBreaks(TextView text) {
    QString out = qs(text);
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

void box(QMessageBox::Icon icon, TextView text) {
    QMessageBox box(icon, applicationTitle(), withLineBreaks(text), QMessageBox::Ok);
    // One plain OK, whatever the style puts on its standard buttons.
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    runModal(box);
}

}  // namespace

void messageBox(TextView text) {
    box(QMessageBox::NoIcon, text);
}

void errorBox(TextView text) {
    box(QMessageBox::Critical, withFullStop(Text(text)));
}

Dialog::Dialog(QWidget* parent, TextView caption, forms::Size client) : QDialog(parent) {
    setWindowTitle(qs(caption));
    setFont(dialogFont());
    setFixedSize(client.width, client.height);
    centreOnScreen(this);
}

void FirstFocus::beforeShow() {
    if (shownBefore_ || !control_) return;
    shownBefore_ = true;
    control_->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control_)) edit->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(control_)) spin->selectAll();
}

int Dialog::run() {
    firstFocus_.beforeShow();
    return runModal(*this);
}

void Dialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace pendlik
