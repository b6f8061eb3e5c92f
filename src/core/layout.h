// Where the game window's pieces are for a cell size: the window, its frame,
// the strip, the three squares and the "?" button, and what a point is on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/game.h"

namespace pendlik {

// The range a 64-bit value is narrowed into.
struct IntBounds {
    std::int32_t low, high;
};
// A value kept in a store: the whole 32-bit range.
inline constexpr IntBounds kStoredIntBounds{std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()};
// A coordinate or size handed to a toolkit: a quarter of the range, so that
// the toolkit's own sums of them (a right edge, a width) cannot overflow.
inline constexpr IntBounds kPixelBounds{kStoredIntBounds.low / 4, kStoredIntBounds.high / 4};

constexpr std::int32_t clampToInt(std::int64_t value, IntBounds bounds) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, bounds.low, bounds.high));
}

// A rectangle in pixels, right and bottom excluded; 64-bit, so that no stored
// cell size can overflow it.
struct Rect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    Rect offset(std::int64_t dx, std::int64_t dy) const {
        return {left + dx, top + dy, right + dx, bottom + dy};
    }
    Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.empty() ? Rect{} : r;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Point {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// How much of the strip's width stays in a view the window is moved in.
constexpr std::int64_t kGrabbable = 48;

// What a point of the game window lies on.
enum class Spot { Frame, Strip, Square, HelpButton };

// The game window's pieces for a cell size, drawn at a display's dots per inch:
// every size of the design (a cell of the cell size, the 15 rows above the
// squares, the 9 × 15 "?" button) is its 96-dpi size times dpi / 96, rounded;
// the frame stays a whole number of pixels, 1 up to twice the design's dpi, so
// that it stays a crisp line. At 96 dpi the window is 21 × scale + 2 by
// scale + 17.
class Layout {
public:
    static constexpr int kDesignDpi = 96;

    explicit Layout(std::int32_t scale, int dpi = kDesignDpi)
        : scale_(scale),
          cell_(scaled(scale, dpi)),
          frame_(std::max(1, dpi / kDesignDpi)),
          squareTop_(scaled(15, dpi)),
          helpWidth_(scaled(9, dpi)),
          helpHeight_(scaled(15, dpi)) {}

    // A design size at a display's dots per inch, rounded half away from 0.
    static std::int64_t scaled(std::int64_t size, int dpi) {
        const std::int64_t n = size * dpi;
        return n >= 0 ? (n + kDesignDpi / 2) / kDesignDpi : -((-n + kDesignDpi / 2) / kDesignDpi);
    }

    std::int32_t scale() const { return scale_; }
    // One cell on the screen.
    std::int64_t cell() const { return cell_; }
    // The whole window, frame included.
    std::int64_t width() const { return std::int64_t{kCells} * cell_ + 2 * frame_ + extraWidth_; }
    std::int64_t height() const { return cell_ + squareTop_ + 2 * frame_; }
    Rect window() const { return {0, 0, width(), height()}; }
    Rect strip() const { return {frame_, frame_, width() - frame_, height() - frame_}; }
    // The square whose left edge the game keeps `left` pixels (of its cell
    // size) from the strip's left edge, in window coordinates.
    Rect square(std::int64_t left) const {
        const std::int64_t x = frame_ + (cell_ == scale_ ? left : left / scale_ * cell_);
        const std::int64_t y = frame_ + squareTop_;
        return {x, y, x + cell_, y + cell_};
    }
    // The "?" button keeps its size at every scale but lies inside the strip,
    // so a strip too small for it cuts it off (at cell size 0, whole).
    Rect helpButton() const {
        return Rect{frame_, frame_, frame_ + helpWidth_, frame_ + helpHeight_}.intersect(strip());
    }
    // What the point (x, y) of the window lies on, with the squares where the
    // game has them.
    Spot spotAt(std::int64_t x, std::int64_t y, const GameState& state) const;

    // The same pieces in a window the windowing system makes a little larger
    // (a toolkit that scales by a fraction gives only some sizes in pixels):
    // the extra columns widen the strip at its right end, the extra rows lie
    // above the squares; the cells and the frame stay as they are.
    Layout grownTo(std::int64_t width, std::int64_t height) const {
        Layout grown = *this;
        grown.extraWidth_ += std::max<std::int64_t>(0, width - this->width());
        grown.squareTop_ += std::max<std::int64_t>(0, height - this->height());
        return grown;
    }

    // The window's place centred on a screen of the given size; the halves
    // truncate toward zero.
    Point centredOn(std::int64_t screenWidth, std::int64_t screenHeight) const {
        return {(screenWidth - width()) / 2, (screenHeight - height()) / 2};
    }
    // What must be on a monitor for the window at `place` to be in reach: the
    // strip, or the window where the strip has no area.
    Rect reachableAt(Point place) const {
        const Rect r = strip().empty() ? window() : strip();
        return r.offset(place.x, place.y);
    }
    // Whether the window at `place` leaves enough of that on the monitor for
    // the player to take hold of it: a piece kGrabbable pixels wide (all of a
    // narrower one) and at least half as high as the whole. A sliver a few
    // pixels high at a screen's edge is not.
    bool grabbableOn(Point place, const Rect& monitor) const {
        const Rect r = reachableAt(place);
        const Rect on = r.intersect(monitor);
        return !on.empty() && on.width() >= std::min(kGrabbable, r.width()) &&
               on.height() * 2 >= r.height();
    }

    // Where a window that the player moves to `place` stays, in a view (a
    // browser's page) that no window manager keeps it inside: as little moved
    // as keeps the strip's whole height and kGrabbable of its width (all of a
    // narrower one) in the view, so that it can be grabbed again. In a view
    // lower than the strip its top edge stays at the view's top.
    Point keptInView(Point place, std::int64_t viewWidth, std::int64_t viewHeight) const;

private:
    std::int32_t scale_;
    std::int64_t cell_, frame_, squareTop_, helpWidth_, helpHeight_;
    std::int64_t extraWidth_ = 0;
};

// What must be painted again to go from the state last painted to `now`, at
// this layout: nothing, the old and new cells of the squares that moved or
// changed colour (one rectangle round them all), or, when nothing is painted
// yet or the strip's colour or the cell size changed, the whole window.
Rect repaintArea(const Layout& layout, const std::optional<GameState>& painted,
                 const GameState& now);

}  // namespace pendlik
