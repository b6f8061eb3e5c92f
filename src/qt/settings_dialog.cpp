// The settings dialog and its cell-size field.
#include "qt/settings_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "core/settings.h"

namespace pendlik {

namespace {

namespace form = forms::settings;

}  // namespace

ScaleField::ScaleField(QWidget* parent) : QAbstractSpinBox(parent) {
    setValue(kDefaultScale);
}

Text ScaleField::text() const {
    return toText(lineEdit()->text());
}

// The line edit's text is the field's only state. The number is written as given, and the limits
// apply when value() reads it back.
void ScaleField::setValue(std::int32_t value) {
    lineEdit()->setText(qs(formatInt(value)));
}

std::int32_t ScaleField::value() const {
    return scaleFieldValue(text());
}

// Steps from the text as it stands, even half typed; selecting the result lets the next typed
// digit replace it.
void ScaleField::stepBy(int steps) {
    setValue(stepScaleField(text(), steps));
    selectAll();
}

void ScaleField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The base class would step by ten on these keys.
            return;  // only the arrows step
    }
    const QString typed = event->text();
    const QString separator = QLocale().decimalPoint();
    // Keys that carry no text, such as the arrows, skip this check and reach the base class.
    if (!typed.isEmpty() &&
        !scaleFieldAccepts(typed.at(0).unicode(),
                           separator.isEmpty() ? u'.' : separator.at(0).unicode())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void ScaleField::wheelEvent(QWheelEvent* event) {
    // Left to the parent, so scrolling over the field never changes the value.
    event->ignore();
}

SettingsDialog::SettingsDialog(QWidget* parent) : Dialog(parent, form::kCaption, form::kClient) {
    QLabel* label = addLabel(this, form::kLabel);
    field_ = new ScaleField(this);
    nameByLabels(field_, {label});
    field_->setGeometry(form::kField.x, form::kField.y, form::kField.width, form::kField.height);
    addLabel(this, form::kRatio);
    ok_ = new QPushButton(qs(forms::kOk), this);
    ok_->setGeometry(form::kOkButton.x, form::kOkButton.y, form::kOkButton.width,
                     form::kOkButton.height);
    ok_->setDefault(true);  // Enter in the field confirms
    setFirstFocus(field_);
    // A click does not close the dialog: Program::confirmScale does that, and only if the session
    // takes the value.
    connect(ok_, &QPushButton::clicked, this, [this] { emit confirmed(field_->value()); });
}

bool SettingsDialog::ask(std::int32_t value) {
    // The dialog is reused, so this replaces whatever an earlier showing left in the field.
    field_->setValue(value);
    return run() == QDialog::Accepted;
}

}  // namespace pendlik
