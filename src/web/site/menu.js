// The game's context menu: its lines as the program gives them, opened at a
// point of the page, chosen with the pointer or the keys.
'use strict';

Pendlik.menu = (() => {
    const M = {};
    const menu = document.getElementById('menu');

    // Called by the program before it adds the lines of a menu about to open:
    // the menu has no line.
    M.clear = () => {
        menu.replaceChildren();
    };
    // Called by the program after clear(): a line at the end, `caption`
    // reaching the game as `command` when chosen, or (when `separator`) a
    // separator.
    M.addItem = (command, caption, separator) => {
        const item = document.createElement(separator ? 'hr' : 'div');
        if (!separator) {
            item.className = 'item';
            item.setAttribute('role', 'menuitem');
            item.textContent = caption;
            item.tabIndex = -1;
            item.dataset.command = command;
            item.addEventListener('click', () => choose(item));
            item.addEventListener('pointerenter', () => item.focus());
        }
        menu.append(item);
    };
    // Called by the program once the lines are there: the menu opens at (x,
    // y) of the page (display pixels), moved as far as needed to stay inside
    // it, as a menu stays on the screen. It has the focus.
    M.open = (x, y) => {
        menu.hidden = false;
        const width = menu.offsetWidth, height = menu.offsetHeight;
        const C = Pendlik.canvas;
        menu.style.left = Math.max(0, Math.min(C.toCss(x), C.cssViewWidth() - width)) + 'px';
        menu.style.top = Math.max(0, Math.min(C.toCss(y), C.cssViewHeight() - height)) + 'px';
        menu.focus();
    };
    // The menu closes; with `refocus` the game window takes the focus back.
    M.close = (refocus) => {
        if (menu.hidden) return;
        menu.hidden = true;
        if (refocus) Pendlik.canvas.focus();
    };
    M.isOpen = () => !menu.hidden;
    function choose(item) {
        M.close(true);
        Pendlik.game('command', Number(item.dataset.command));
    }
    menu.addEventListener('keydown', (e) => {
        const items = [...menu.querySelectorAll('.item')];
        const at = items.indexOf(document.activeElement);
        if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
            const next = e.key === 'ArrowDown' ? at + 1 : (at < 0 ? items.length : at) - 1;
            items[(next + items.length) % items.length].focus();
        } else if (e.key === 'Enter' || e.key === ' ') {
            if (at >= 0) choose(items[at]);
        } else if (e.key === 'Escape' || e.key === 'Tab') {
            M.close(true);
        } else {
            return;
        }
        e.preventDefault();
        e.stopPropagation();
    });
    menu.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('pointerdown', (e) => {
        if (!menu.hidden && !menu.contains(e.target)) M.close(false);
    }, true);
    // As a desktop menu goes when its program is left.
    window.addEventListener('blur', () => M.close(false));
    document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'hidden') M.close(false);
    });
    return M;
})();
