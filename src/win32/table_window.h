// The table of the ten best games.
#pragma once

#include <array>

#include "core/table.h"
#include "win32/form.h"

namespace pendlik {

class TableWindow : public ui::Form {
public:
    explicit TableWindow(HWND owner);
    Table& table() { return table_; }
    // Shows the rows as they now stand.
    void refresh();

private:
    void onCommand(int id, int code) override;

    Table table_;
    std::array<HWND, kRows> names_{};
    std::array<HWND, kRows> scores_{};
};

}  // namespace pendlik
