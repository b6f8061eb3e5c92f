// The name dialog.
#include "qt/name_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>

#include "core/table.h"

namespace pendlik {

namespace {

namespace form = forms::name;

// The field holds one line of at most kNameLength characters, a surrogate
// pair counting as one. A longer text, typed or pasted, is cut at its end, as
// the Windows program cuts it; a line break is refused.
class NameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& cursor) const override {
        if (input.contains(u'\n') || input.contains(u'\r')) return Invalid;
        const Text text = toText(input);
        const Text kept = limitName(text);
        if (kept.size() != text.size()) {
            input = qs(kept);
            cursor = std::min(cursor, static_cast<int>(input.size()));
        }
        return Acceptable;
    }
};

QRect box(const forms::Box& b) {
    return QRect(b.x, b.y, b.width, b.height);
}

}  // namespace

NameDialog::NameDialog(QWidget* parent) : Dialog(parent, form::kCaption, form::kClient) {
    for (const forms::LabelAt& line : form::kPrompt) addLabel(this, line);
    field_ = new QLineEdit(this);
    field_->setGeometry(box(form::kField));
    field_->setValidator(new NameValidator(field_));
    ok_ = new QPushButton(qs(forms::kOk), this);
    ok_->setGeometry(box(form::kOkButton));
    ok_->setDefault(true);  // Enter in the field confirms
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

Text NameDialog::ask() {
    if (!shownBefore_) {
        // The first time the field has the focus with its text selected; later
        // the focus stays where it was when the dialog closed.
        shownBefore_ = true;
        field_->setFocus();
        field_->selectAll();
    }
    run();
    return toText(field_->text());
}

}  // namespace pendlik
