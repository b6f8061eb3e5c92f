// A text label that hands its link to the desktop when the left button goes
// down on it: blue, underlined, with the hand cursor.
#pragma once

#include <QLabel>

#include "core/link.h"

namespace pendlik {

class LinkLabel : public QLabel {
public:
    explicit LinkLabel(QWidget* parent);
    LinkLabelProperties& properties() { return props_; }
    void setProperties(const LinkLabelProperties& properties);
    // An empty caption becomes the link's text.
    void setHyperLink(TextView link);
    // Hands the link's target to the desktop; its answer is not looked at.
    void open() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click opens nothing.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    LinkLabelProperties props_;
};

}  // namespace pendlik
