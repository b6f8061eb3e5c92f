// The help window: the help text, which the player may edit, the picture,
// the credit line, the e-mail and web links and "Zavřít".
#pragma once

#include <QWidget>

#include "qt/app.h"

class QPlainTextEdit;
class QPushButton;

namespace pendlik {

class LinkLabel;

// A window of its own beside the game window, which either may cover.
class HelpWindow : public QWidget {
public:
    HelpWindow();
    // Shows the window without waiting; an open one is only brought forward.
    void open();

    QPlainTextEdit* text() const { return text_; }
    LinkLabel* mailLink() const { return mail_; }
    LinkLabel* webLink() const { return web_; }
    QPushButton* closeButton() const { return close_; }

private:
    QPlainTextEdit* text_;
    LinkLabel* mail_;
    LinkLabel* web_;
    QPushButton* close_;
    FirstFocus firstFocus_;
};

}  // namespace pendlik
