// Small owners of GDI and USER objects: each releases what it holds.
#pragma once

#include <windows.h>

#include <algorithm>

namespace pendlik::ui {

// A solid brush.
class Brush {
public:
    explicit Brush(COLORREF colour) : brush_(CreateSolidBrush(colour)) {}
    ~Brush() {
        if (brush_) DeleteObject(brush_);
    }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    operator HBRUSH() const { return brush_; }

private:
    HBRUSH brush_;
};

// A popup menu.
class Menu {
public:
    Menu() : menu_(CreatePopupMenu()) {}
    ~Menu() {
        if (menu_) DestroyMenu(menu_);
    }
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    operator HMENU() const { return menu_; }

private:
    HMENU menu_;
};

// A memory DC with a bitmap of at least a given size, made again only when
// it must grow.
class BackBuffer {
public:
    BackBuffer() = default;
    ~BackBuffer() { release(); }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // A DC compatible with dc holding at least width × height pixels; null
    // when the bitmap cannot be made.
    HDC get(HDC dc, int width, int height) {
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (dc_ && width <= size_.cx && height <= size_.cy) return dc_;
        release();
        dc_ = CreateCompatibleDC(dc);
        bitmap_ = dc_ ? CreateCompatibleBitmap(dc, width, height) : nullptr;
        if (!bitmap_) {
            release();
            return nullptr;
        }
        old_ = SelectObject(dc_, bitmap_);
        size_ = {width, height};
        return dc_;
    }

private:
    void release() {
        if (dc_ && old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
        dc_ = nullptr;
        bitmap_ = nullptr;
        old_ = nullptr;
        size_ = {0, 0};
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    SIZE size_{0, 0};
};

}  // namespace pendlik::ui
