// The table window.
#include "qt/table_window.h"

#include <QLabel>
#include <QPushButton>

namespace pendlik {

namespace {

namespace form = forms::table;

}  // namespace

TableWindow::TableWindow(QWidget* parent) : Dialog(parent, form::kCaption, form::kClient) {
    for (const forms::LabelAt& heading : form::kHeadings) addLabel(this, heading, /*bold=*/true);
    for (int k = 1; k <= kRows; ++k) {
        const Text place = formatInt(k) + u".";
        addLabel(this, {place.c_str(), form::kPlaceX, form::rowY(k)});
        auto label = [&](int x) {
            auto* l = new QLabel(this);
            l->setTextFormat(Qt::PlainText);
            l->move(x, form::rowY(k));
            return l;
        };
        names_[static_cast<std::size_t>(k - 1)] = label(form::kNameX);
        scores_[static_cast<std::size_t>(k - 1)] = label(form::kScoreX);
    }
    // The only control that takes the focus: Enter or space close the table.
    const forms::Box b = form::kCloseButton;
    close_ = new QPushButton(qs(forms::kClose), this);
    close_->setGeometry(b.x, b.y, b.width, b.height);
    close_->setDefault(true);
    close_->setFocus();
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

void TableWindow::fill(const Table& table) {
    for (int k = 1; k <= kRows; ++k) {
        name(k)->setText(qs(table.row(k).name));
        name(k)->adjustSize();
        score(k)->setText(qs(table.row(k).score));
        score(k)->adjustSize();
    }
}

void TableWindow::showModal(const Table& table) {
    fill(table);
    run();
}

}  // namespace pendlik
