// The help window.
#include "qt/help_window.h"

#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>

#include "core/forms.h"
#include "core/help_text.h"
#include "qt/app.h"
#include "qt/link_label.h"

namespace pendlik {

namespace {

namespace form = forms::help;

QRect box(const forms::Box& b) {
    return QRect(b.x, b.y, b.width, b.height);
}

// The help text in the field's font, narrowed until its wrapped lines fit the field's height.
QFont fittingFont(const QString& text, QFont font, const QRect& field, qreal margin) {
    QTextDocument document;
    document.setPlainText(text);
    document.setDocumentMargin(margin);
    document.setTextWidth(field.width());
    for (int stretch = 100; stretch >= 60; stretch -= 5) {
        font.setStretch(stretch);
        document.setDefaultFont(font);
        if (document.size().height() <= field.height()) break;
    }
    return font;
}

// The help text's field. It takes what is pasted into it, by the keys or by the middle button
// from the X selection, as plain text: Qt 6.4's own paste of a mime source crashes on a middle
// click when no program holds the selection.
class HelpText : public QPlainTextEdit {
public:
    HelpText(const QString& text, QWidget* parent) : QPlainTextEdit(text, parent) {}

protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText()) insertPlainText(source->text());
    }
};

}  // namespace

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
    setWindowTitle(qs(form::caption()));
    setFont(dialogFont());
    setFixedSize(form::kClient.width, form::kClient.height);

    // The text can be edited; what the player types lasts until the program ends.
    const QString help = qs(kHelpText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_ = new HelpText(help, this);
    text_->setGeometry(box(form::kText));
    text_->setFrameShape(QFrame::NoFrame);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setTabChangesFocus(true);
    QPalette p = text_->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    text_->setPalette(p);
    // A narrow margin, as the Windows text field has: the text's 23 lines then fit its height.
    text_->document()->setDocumentMargin(2);
    text_->setFont(fittingFont(help, font(), box(form::kText), 2));

    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/pendlik/help.bmp")));
    picture->setGeometry(box(form::kPicture));

    auto* credit = new QLabel(qs(form::credit()), this);
    credit->setTextFormat(Qt::PlainText);
    credit->setGeometry(box(form::kCredit));

    mail_ = new LinkLabel(this);
    mail_->setGeometry(box(form::kMailLink));
    mail_->setProperties(form::mailLink());

    web_ = new LinkLabel(this);
    web_->setGeometry(box(form::kWebLink));
    web_->setProperties(form::webLink());

    close_ = new QPushButton(qs(forms::kClose), this);
    close_->setGeometry(box(form::kCloseButton));
    close_->setAutoDefault(true);  // Enter presses it when it has the focus
    connect(close_, &QPushButton::clicked, this, &QWidget::hide);
    setTabOrder(text_, close_);
    firstFocus_.set(text_);

    fitToScreen(this, close_);
    centreOnScreen(this);
}

void HelpWindow::open() {
    firstFocus_.beforeShow();
    show();
    raise();
    activateWindow();
}

}  // namespace pendlik
