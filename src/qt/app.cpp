// Text conversion, the title, fonts, message and error boxes, modal dialogs.
#include "qt/app.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QWindow>
#include <algorithm>

#include "core/error.h"
#include "core/title.h"

namespace pendlik {

QString applicationTitle(const QString& executablePath) {
    return qs(applicationTitle(toText(QFileInfo(executablePath).fileName()),
                               [](TextView text) { return toText(qs(text).toLower()); }));
}

QString applicationTitle() {
    return qs(forms::kGameCaption);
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

namespace {

// Where a window of this size is centred in the screen's free area, its top
// left corner on the screen.
QPoint centredIn(const QRect& room, const QSize& size) {
    return {room.x() + std::max(0, (room.width() - size.width()) / 2),
            room.y() + std::max(0, (room.height() - size.height()) / 2)};
}

// A window manager's title bar shows the caption between the window's icon
// and its buttons (three of them on a dialog under openbox, whatever the
// dialog asks for): a window whose caption would be cut there is widened,
// its controls kept in the middle. About five title bar heights go to the
// icon, the buttons and their margins.
void fitCaption(QWidget* window, const QMargins& frame) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const int needed =
        QFontMetrics(font).horizontalAdvance(window->windowTitle()) + 5 * frame.top();
    const int extra = needed - window->width();
    if (extra <= 0 || window->minimumWidth() != window->maximumWidth()) return;
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->move(child->x() + extra / 2, child->y());
    window->setFixedWidth(window->width() + extra);
}

// Once a window manager has framed a window (the frame is known only then):
// its caption is given room, and it is centred again, frame and all.
class FirstFraming : public QObject {
public:
    explicit FirstFraming(QWidget* window) : QObject(window), window_(window) {
        window->winId();  // the platform window, to watch
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && window_->isVisible()) {
            const QMargins frame = window_->windowHandle()->frameMargins();
            const QScreen* screen = QGuiApplication::primaryScreen();
            if (!frame.isNull() && screen) {
                if (qobject_cast<QDialog*>(window_)) fitCaption(window_, frame);
                const QSize whole = window_->size().grownBy(frame);
                window_->move(centredIn(screen->availableGeometry(), whole));
            }
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

}  // namespace

void centreOnScreen(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window->move(centredIn(screen->availableGeometry(), window->size()));
        if (!window->isWindow() || window->isVisible()) return;
        const QObjectList& children = window->children();
        const bool watched = std::any_of(children.begin(), children.end(), [](QObject* child) {
            return dynamic_cast<FirstFraming*>(child) != nullptr;
        });
        if (!watched) new FirstFraming(window);
    }
}

void fitToScreen(QWidget* window, QWidget* kept) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QSize whole = window->size();
    if (whole.width() <= room.width() && whole.height() <= room.height()) return;
    auto* page = new QWidget;
    page->setFixedSize(whole);
    for (QWidget* child : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != kept) child->setParent(page);
    }
    const QSize fitted(std::min(whole.width(), room.width()),
                       std::min(whole.height(), room.height()));
    window->setFixedSize(fitted);
    const int bar = whole.height() - kept->y();  // the button and the margin under it
    auto* area = new QScrollArea(window);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    area->setGeometry(0, 0, fitted.width(), std::max(0, fitted.height() - bar));
    kept->move(fitted.width() - (whole.width() - kept->x()), fitted.height() - bar);
    // The control with the focus is scrolled into view.
    QObject::connect(qApp, &QApplication::focusChanged, area, [area, page](QWidget*, QWidget* now) {
        if (now && page->isAncestorOf(now)) area->ensureWidgetVisible(now);
    });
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
    // Centred on the screen, as the program's other windows are, at its final size.
    box.adjustSize();
    centreOnScreen(&box);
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
