// The settings dialog and its cell-size field.
#include "qt/settings_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "core/settings.h"
#include "qt/program.h"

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

void ScaleField::setValue(std::int32_t value) {
    lineEdit()->setText(qs(formatInt(value)));
}

std::int32_t ScaleField::value() const {
    return scaleFieldValue(text());
}

void ScaleField::stepBy(int steps) {
    setValue(stepScaleField(text(), steps));
    selectAll();
}

void ScaleField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return;  // only the arrows step
    }
    const QString typed = event->text();
    const QString separator = QLocale().decimalPoint();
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
    event->ignore();
}

SettingsDialog::SettingsDialog(QWidget* parent, Program& program)
    : Dialog(parent, form::kCaption, form::kClient), program_(program) {
    addLabel(this, form::kLabel);
    field_ = new ScaleField(this);
    field_->setGeometry(form::kField.x, form::kField.y, form::kField.width, form::kField.height);
    addLabel(this, form::kRatio);
    ok_ = new QPushButton(qs(forms::kOk), this);
    ok_->setGeometry(form::kOkButton.x, form::kOkButton.y, form::kOkButton.width,
                     form::kOkButton.height);
    ok_->setDefault(true);  // Enter in the field confirms
    connect(ok_, &QPushButton::clicked, this, &SettingsDialog::confirm);
}

bool SettingsDialog::ask(std::int32_t value) {
    field_->setValue(value);
    if (!shownBefore_) {
        shownBefore_ = true;
        field_->setFocus();
        field_->selectAll();
    }
    return run() == QDialog::Accepted;
}

void SettingsDialog::confirm() {
    try {
        program_.session().confirmScale(field_->value());
    } catch (const Error& e) {
        // The write was refused: the dialog stays open.
        program_.showError(e.text());
        return;
    }
    accept();
}

}  // namespace pendlik
