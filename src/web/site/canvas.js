// The game window: an element of the page holding the canvas the game paints
// on, placed in the page as a window on the screen.
'use strict';

Pendlik.canvas = (() => {
    const C = {};
    const win = document.getElementById('game');
    const strip = document.getElementById('strip');
    const ctx = strip.getContext('2d', {alpha: false});
    let cssWidth = 0, cssHeight = 0;
    C.window = win;
    C.strip = strip;

    // The canvas is the window's size in CSS pixels, its backing store that
    // size in the display's pixels, so that the cells stay crisp at any zoom.
    function sizeCanvas() {
        const ratio = window.devicePixelRatio || 1;
        strip.style.width = cssWidth + 'px';
        strip.style.height = cssHeight + 'px';
        strip.width = Math.max(1, Math.round(cssWidth * ratio));
        strip.height = Math.max(1, Math.round(cssHeight * ratio));
    }
    // Called by the program: the window is `width` × `height` CSS pixels. The
    // canvas is made anew, blank; the program paints it all next.
    C.setSize = (width, height) => {
        cssWidth = width;
        cssHeight = height;
        win.style.width = width + 'px';
        win.style.height = height + 'px';
        sizeCanvas();
    };
    // A new zoom or display: the canvas is made for its pixels and painted again.
    function watchPixelRatio() {
        const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
        query.addEventListener('change', () => {
            if (cssWidth) {
                sizeCanvas();
                Pendlik.game('repaint_all');
            }
            watchPixelRatio();
        }, {once: true});
    }
    watchPixelRatio();
    // A smaller page must not leave the game out of reach.
    window.addEventListener('resize', () => {
        if (cssWidth) Pendlik.game('view_resized');
    });

    // Called by the program while it paints: the rectangle of the window from
    // (left, top) to (right, bottom), CSS pixels with right and bottom
    // excluded, filled with `colour` (a CSS colour), its edges on whole
    // display pixels.
    C.fill = (left, top, right, bottom, colour) => {
        const ratio = strip.width / Math.max(1, cssWidth);
        const x0 = Math.round(left * ratio), y0 = Math.round(top * ratio);
        const x1 = Math.round(right * ratio), y1 = Math.round(bottom * ratio);
        ctx.fillStyle = colour;
        ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
    };
    // Called by the program while it paints: `text` centred in the rectangle
    // (as fill() takes it) in `colour`, cut to the rectangle.
    C.caption = (left, top, right, bottom, text, colour) => {
        const ratio = strip.width / Math.max(1, cssWidth);
        ctx.save();
        ctx.beginPath();
        ctx.rect(left * ratio, top * ratio, (right - left) * ratio, (bottom - top) * ratio);
        ctx.clip();
        ctx.fillStyle = colour;
        ctx.font = `${Math.round(11 * ratio)}px sans-serif`;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        ctx.fillText(text, (left + right) / 2 * ratio, (top + bottom) / 2 * ratio);
        ctx.restore();
    };
    // Called by the program at any time: the window's top left corner goes to
    // (x, y), CSS pixels of the page.
    C.move = (x, y) => {
        win.style.left = x + 'px';
        win.style.top = y + 'px';
    };
    // Called by the program at any time: where the window's top left corner
    // is in the page (CSS pixels).
    C.left = () => parseFloat(win.style.left) || 0;
    C.top = () => parseFloat(win.style.top) || 0;
    // Called by the program once it has placed the window: it shows, with
    // the keyboard's focus.
    C.show = () => {
        win.hidden = false;
        strip.focus();
    };
    C.hide = () => {
        win.hidden = true;
    };
    C.shown = () => !win.hidden;
    C.focus = () => strip.focus();
    // Called by the program at any time: the widest and tallest canvas the
    // browser can back at this pixel ratio, in CSS pixels (a larger one stays
    // blank).
    C.largest = () => {
        const probe = document.createElement('canvas');
        for (const side of [65535, 32767, 16384, 8192, 4096]) {
            probe.width = side;
            probe.height = 1;
            const c = probe.getContext('2d');
            if (!c) continue;
            c.fillStyle = '#fff';
            c.fillRect(side - 1, 0, 1, 1);
            if (c.getImageData(side - 1, 0, 1, 1).data[3] === 255) {
                probe.width = probe.height = 0;
                return Math.floor(side / (window.devicePixelRatio || 1));
            }
        }
        return 4096;
    };
    // Called by the program at any time: the page's size in CSS pixels, the
    // screen the window lives on.
    C.viewWidth = () => document.documentElement.clientWidth;
    C.viewHeight = () => document.documentElement.clientHeight;
    return C;
})();
