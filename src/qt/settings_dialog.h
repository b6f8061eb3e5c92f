// The settings dialog: "Měřítko:", a whole-number field with arrows, OK.
#pragma once

#include <QAbstractSpinBox>

#include "core/text.h"
#include "qt/app.h"

class QPushButton;

namespace pendlik {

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
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent);
    // Shows the dialog with this value; true when it was accepted.
    bool ask(std::int32_t value);

    ScaleField* field() const { return field_; }
    QPushButton* okButton() const { return ok_; }

signals:
    // OK with the field's value: the receiver accepts the dialog when it
    // takes the value, or leaves it open.
    void confirmed(std::int32_t value);

private:
    ScaleField* field_;
    QPushButton* ok_;
};

}  // namespace pendlik
