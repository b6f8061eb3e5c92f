// The name dialog: three lines of text, the name field and OK.
#pragma once

#include "core/text.h"
#include "qt/app.h"

class QLineEdit;
class QPushButton;

namespace pendlik {

class NameDialog : public Dialog {
public:
    explicit NameDialog(QWidget* parent);
    // Shows the dialog and returns the field's text however it was closed.
    // The field keeps the name for the next time.
    Text ask();

    QLineEdit* field() const { return field_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLineEdit* field_;
    QPushButton* ok_;
};

}  // namespace pendlik
