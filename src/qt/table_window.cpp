// The table window.
#include "qt/table_window.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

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
    fitToScreen(this, close_);
    centreOnScreen(this);
}

void TableWindow::fill(const Table& table) {
    // Each text whole in its column: a long name or a large score is narrowed
    // to fit, and a score still too wide ends at the window's edge instead.
    constexpr int kGap = 4;
    const int width = form::kClient.width;
    // How far the rows were moved right in a window widened for its caption.
    const int shift = name(1)->x() - form::kNameX;
    for (int k = 1; k <= kRows; ++k) {
        name(k)->setText(qs(table.row(k).name));
        fitToWidth(name(k), form::kScoreX - form::kNameX - kGap);
        QLabel* points = score(k);
        points->setText(qs(table.row(k).score));
        fitToWidth(points, width - form::kScoreX - kGap);
        points->move(shift + std::min(form::kScoreX, width - kGap - points->width()),
                     form::rowY(k));
    }
}

void TableWindow::showModal(const Table& table) {
    fill(table);
    run();
}

}  // namespace pendlik
