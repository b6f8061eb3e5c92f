// The table of the ten best games: three labels a row and a close button.
#pragma once

#include <array>

#include "core/table.h"
#include "qt/app.h"

class QLabel;
class QPushButton;

namespace pendlik {

class TableWindow : public Dialog {
public:
    explicit TableWindow(QWidget* parent);
    // Shows the rows and returns when the window closes.
    void showModal(const Table& table);
    // The rows as the labels show them.
    void fill(const Table& table);
    QLabel* name(int k) const { return names_.at(static_cast<std::size_t>(k - 1)); }
    QLabel* score(int k) const { return scores_.at(static_cast<std::size_t>(k - 1)); }
    QPushButton* closeButton() const { return close_; }

private:
    std::array<QLabel*, kRows> names_{};
    std::array<QLabel*, kRows> scores_{};
    QPushButton* close_;
};

}  // namespace pendlik
