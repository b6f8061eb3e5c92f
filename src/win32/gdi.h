// Small owners of GDI and USER objects: each releases what it holds.
#pragma once

#include <windows.h>

#include <algorithm>

namespace pendlik::ui {

// A handle released by `release` when its owner goes; null holds nothing.
template <class Handle, auto release>
class Owned {
public:
    explicit Owned(Handle handle = nullptr) : handle_(handle) {}
    ~Owned() {
        if (handle_) release(handle_);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    operator Handle() const { return handle_; }

private:
    Handle handle_;
};

// A solid brush.
struct Brush : Owned<HBRUSH, DeleteObject> {
    explicit Brush(COLORREF colour) : Owned(CreateSolidBrush(colour)) {}
};

// A popup menu.
struct Menu : Owned<HMENU, DestroyMenu> {
    Menu() : Owned(CreatePopupMenu()) {}
};

// A bitmap.
using Bitmap = Owned<HBITMAP, DeleteObject>;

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
