// What every window of the Qt front end shares: text conversion, the
// application's title, the dialog font, the message and error boxes, and the
// modal dialog the program's dialogs are made from.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <vector>

#include "core/forms.h"
#include "core/text.h"

class QLabel;

namespace pendlik {

inline QString qs(TextView text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline Text toText(const QString& text) {
    return Text(reinterpret_cast<const char16_t*>(text.utf16()),
                static_cast<std::size_t>(text.size()));
}

// The title for an executable, by the core's rule on its file name: the
// installed "pendlik" gives "pendlik", "Pendlik.bin" gives "Pendlik".
QString applicationTitle(const QString& executablePath);
// This program's title, which heads its boxes: on Linux the name players see
// for it everywhere else, its desktop entry's and its window's "Pendlik",
// whatever the executable is called.
QString applicationTitle();

// The windows' font: 11 pixels high, the size the dialogs were designed for.
QFont dialogFont();
// Narrows a label's font, when its text is wider than width, until it fits.
void fitToWidth(QLabel* label, int width);
// A label at its place, sized to its text.
QLabel* addLabel(QWidget* parent, const forms::LabelAt& at, bool bold = false);
// A field named by the labels before it, as a screen reader names it: one label is its buddy,
// the lines of a prompt together are its accessible name.
void nameByLabels(QWidget* field, const std::vector<QLabel*>& labels);

// Puts a window in the middle of the primary screen's free area; one larger
// than that area keeps its top left corner on the screen. Under a window
// manager, a window not shown yet is centred again with its frame once framed,
// and a dialog is widened where its caption would be cut.
void centreOnScreen(QWidget* window);
// On a screen smaller than the window, the window takes the screen's size,
// the control kept (its closing button) stays where it was from the lower
// right corner, and the rest of the window scrolls.
void fitToScreen(QWidget* window, QWidget* kept);

// The plain message box: the text (its \r as line breaks), OK, no icon,
// titled with the application's title; returns when it is closed.
void messageBox(TextView text);
// The error box: as the message box, with the critical icon and the error
// text after the full-stop rule.
void errorBox(TextView text);

// The control a window gives the focus the first time it shows, with its
// text selected; later the focus stays where it was when the window closed.
class FirstFocus {
public:
    void set(QWidget* control) { control_ = control; }
    // Before each show.
    void beforeShow();

private:
    QWidget* control_ = nullptr;
    bool shownBefore_ = false;
};

// A modal dialog of the program: a fixed client size, centred on the screen
// the first time and where it was left afterwards; Esc closes nothing.
class Dialog : public QDialog {
public:
    Dialog(QWidget* parent, TextView caption, forms::Size client);
    // Shows it and returns when it closes (QDialog::Accepted when confirmed);
    // the window that was active before becomes active again.
    int run();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void setFirstFocus(QWidget* control) { firstFocus_.set(control); }

private:
    FirstFocus firstFocus_;
};

}  // namespace pendlik
