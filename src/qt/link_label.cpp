// The link label.
#include "qt/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "qt/app.h"

namespace pendlik {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    // QLabel's default format guesses, so a caption that looks like HTML would be rendered as
    // markup.
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setHyperLink(TextView link) {
    props_.setHyperLink(link);
    // The label shows the caption, not the link, so it is set again after props_ takes the new
    // link.
    setText(qs(props_.caption));
}

void LinkLabel::setProperties(const LinkLabelProperties& properties) {
    props_ = properties;
    setText(qs(props_.caption));
}

void LinkLabel::open() const {
    QDesktopServices::openUrl(QUrl(qs(linkTarget(props_.link))));
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    open();
}

void LinkLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // QWidget's default handler calls mousePressEvent, so without this override a double click
    // would open the link twice.
    event->accept();
}

}  // namespace pendlik
