// The table of the ten best games: three labels a row and a close button.
#include "win32/table_window.h"

#include "core/forms.h"
#include "win32/app.h"
#include "win32/ids.h"

namespace pendlik {

namespace design = forms::table;

TableWindow::TableWindow(HWND owner, const Table& table)
    : ui::Form(ui::dialogOptions(ids::kTableClass, ui::wide(design::kCaption),
                                 design::kClient.width, design::kClient.height, owner)),
      table_(table) {
    for (const forms::LabelAt& heading : design::kHeadings) {
        addLabel(ui::wide(heading.text), heading.x, heading.y, FontRole::Bold);
    }
    for (int k = 1; k <= kRows; ++k) {
        const int y = design::rowY(k);
        addLabel(std::to_wstring(k) + L".", design::kPlaceX, y);
        names_[k - 1] = addLabel(L"", design::kNameX, y);
        scores_[k - 1] = addLabel(L"", design::kScoreX, y);
    }
    // The only control that takes the focus: Enter or space close the table.
    const forms::Box& close = design::kCloseButton;
    setFirstFocus(addButton(ui::wide(forms::kClose), close.x, close.y, close.width, close.height,
                            ids::kCloseButton));
    refresh();
}

void TableWindow::refresh() {
    for (int k = 1; k <= kRows; ++k) {
        setLabel(names_[k - 1], ui::wide(table_.row(k).name));
        setLabel(scores_[k - 1], ui::wide(table_.row(k).score));
    }
}

void TableWindow::onCommand(int id, int) {
    if (id == ids::kCloseButton) setModalResult(ui::kModalCancel);
}

}  // namespace pendlik
