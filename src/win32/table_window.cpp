// The table of the ten best games: three labels a row and a close button.
#include "win32/table_window.h"

#include "win32/app.h"

namespace pendlik {

namespace {

constexpr int kClose = 100;

}  // namespace

TableWindow::TableWindow(HWND owner)
    : ui::Form(ui::dialogOptions(L"TForm4", L"Tabulka  nejlepších hráčů", 224, 214, owner)) {
    addLabel(L"Pozice", 8, 8, ui::App::boldFont());
    addLabel(L"Jméno", 64, 8, ui::App::boldFont());
    addLabel(L"Body", 184, 8, ui::App::boldFont());
    for (int k = 1; k <= kRows; ++k) {
        const int y = 8 + 16 * k;
        addLabel(std::to_wstring(k) + L".", 8, y);
        names_[k - 1] = addLabel(L"", 64, y);
        scores_[k - 1] = addLabel(L"", 184, y);
    }
    // The only control that takes the focus: Enter or space close the table.
    setFirstFocus(addButton(L"Zavřít", 144, 184, 75, 25, kClose));
    refresh();
}

void TableWindow::refresh() {
    for (int k = 1; k <= kRows; ++k) {
        setLabel(names_[k - 1], ui::wide(table_.row(k).name));
        setLabel(scores_[k - 1], ui::wide(table_.row(k).score));
    }
}

void TableWindow::onCommand(int id, int) {
    if (id == kClose) setModalResult(ui::kModalCancel);
}

}  // namespace pendlik
