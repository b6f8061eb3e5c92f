// The table of the ten best games.
#pragma once

#include <array>

#include "core/table.h"
#include "win32/form.h"

namespace pendlik {

class TableWindow : public ui::Form {
public:
    // Shows the rows of table, as they stand each time it is shown.
    TableWindow(HWND owner, const Table& table);
    // Shows the rows as they now stand.
    void refresh();

private:
    void onShow() override { refresh(); }
    void onCommand(int id, int code) override;

    const Table& table_;
    std::array<HWND, kRows> names_{};
    std::array<HWND, kRows> scores_{};
};

}  // namespace pendlik
