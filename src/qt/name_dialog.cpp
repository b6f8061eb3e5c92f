// The name dialog.
#include "qt/name_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>
#include <vector>

#include "core/table.h"

namespace pendlik {

namespace {

namespace form = forms::name;

// The field holds one line of at most kNameLength characters, a surrogate
// pair counting as one: a character typed into a full field is refused, a
// paste inserts what fits; a line break is refused.
class NameValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& cursor) const override {
        if (input.contains(u'\n') || input.contains(u'\r')) return Invalid;
        const FieldText kept = keepWithinLimit(
            toText(input), static_cast<std::size_t>(std::max(cursor, 0)), std::size_t{kNameLength});
        if (kept.text.size() != static_cast<std::size_t>(input.size())) {
            input = qs(kept.text);
            cursor = static_cast<int>(kept.cursor);
        }
        return Acceptable;
    }
};

QRect box(const forms::Box& b) {
    return QRect(b.x, b.y, b.width, b.height);
}

}  // namespace

NameDialog::NameDialog(QWidget* parent) : Dialog(parent, form::kCaption, form::kClient) {
    std::vector<QLabel*> prompt;
    for (const forms::LabelAt& line : form::kPrompt) prompt.push_back(addLabel(this, line));
    field_ = new QLineEdit(this);
    nameByLabels(field_, prompt);
    field_->setGeometry(box(form::kField));
    field_->setValidator(new NameValidator(field_));
    ok_ = new QPushButton(qs(forms::kOk), this);
    ok_->setGeometry(box(form::kOkButton));
    ok_->setDefault(true);  // Enter in the field confirms
    setFirstFocus(field_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

Text NameDialog::ask() {
    run();
    return toText(field_->text());
}

}  // namespace pendlik
