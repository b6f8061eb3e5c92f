// The settings dialog: "Měřítko:", a whole-number field with arrows, OK.
#pragma once

#include <QAbstractSpinBox>

#include "core/text.h"
#include "qt/app.h"

class QPushButton;

namespace pendlik {

class Program;

// The cell-size field: digits, signs and the decimal separator may be typed
// (anything else beeps); the arrows, Up and Down step within 0 … 48.
class ScaleField : public QAbstractSpinBox {
public:
    explicit ScaleField(QWidget* parent);
    using QAbstractSpinBox::lineEdit;
    Text text() const;
    void setValue(std::int32_t value);
    // Its value: text that is not an integer counts as 0, within 0 … 48.
    std::int32_t value() const;
    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

class SettingsDialog : public Dialog {
public:
    SettingsDialog(QWidget* parent, Program& program);
    // Shows the dialog with this value; true when it closed through OK, after
    // the session took the value.
    bool ask(std::int32_t value);

    ScaleField* field() const { return field_; }
    QPushButton* okButton() const { return ok_; }

private:
    void confirm();

    Program& program_;
    ScaleField* field_;
    QPushButton* ok_;
    bool shownBefore_ = false;
};

}  // namespace pendlik
