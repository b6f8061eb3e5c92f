// The page's side of the game: the game window on a canvas, the dialogs, the
// context menu and the timers (the stores are in storage.js). The game itself
// is the core, compiled to WebAssembly (pendlik.js and pendlik.wasm), which
// calls in here.
'use strict';

const Pendlik = (() => {
    const P = {};
    const gameEl = document.getElementById('game');
    const canvas = document.getElementById('strip');
    const ctx = canvas.getContext('2d', {alpha: false});
    const dialogs = new Map();  // id → {el, client, field, slots, resolve, result}
    const timers = new Map();
    let cssWidth = 0, cssHeight = 0;

    // --- into the game ----------------------------------------------------------------
    // Every call of the page into the game passes here. While a modal window of the
    // game is open, or its modal call still waits to go on (the module is suspended
    // until the dialog closes), only the timers' ticks, the activation reports, the
    // page going away and the open dialog's own calls enter it; the rest changes
    // nothing. After the page went away nothing enters.
    const modals = [];  // the open modal dialogs, top last
    let waiting = 0;    // modal calls of the game suspended
    let gone = false;   // the session was closed as the page went away
    const duringModal = new Set(['timer', 'window_activated', 'page_active', 'page_closing',
                                 'repaint_all', 'settings_ok', 'scale_accepts', 'scale_step',
                                 'name_edited']);
    const modalOpen = () => modals.length > 0 || waiting > 0;
    function game(name, ...args) {
        if (gone || (modalOpen() && !duringModal.has(name))) return undefined;
        return Module['_pendlik_' + name](...args);
    }
    P.modalOpen = modalOpen;

    // --- timers -------------------------------------------------------------------
    P.startTimer = (id, ms) => {
        clearInterval(timers.get(id));
        timers.set(id, setInterval(() => game('timer', id), ms));
    };
    P.stopTimer = (id) => {
        clearInterval(timers.get(id));
        timers.delete(id);
    };

    // --- the game window ------------------------------------------------------------
    // The canvas is the window's size in CSS pixels, its backing store that size in
    // the display's pixels, so that the cells stay crisp at any zoom.
    function sizeCanvas() {
        const ratio = window.devicePixelRatio || 1;
        canvas.style.width = cssWidth + 'px';
        canvas.style.height = cssHeight + 'px';
        canvas.width = Math.max(1, Math.round(cssWidth * ratio));
        canvas.height = Math.max(1, Math.round(cssHeight * ratio));
    }
    P.setGameSize = (width, height) => {
        cssWidth = width;
        cssHeight = height;
        gameEl.style.width = width + 'px';
        gameEl.style.height = height + 'px';
        sizeCanvas();
    };
    // A new zoom or display: the canvas is made for its pixels and painted again.
    function watchPixelRatio() {
        const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
        query.addEventListener('change', () => {
            if (cssWidth) {
                sizeCanvas();
                game('repaint_all');
            }
            watchPixelRatio();
        }, {once: true});
    }
    watchPixelRatio();
    // A rectangle of the window (CSS pixels, right and bottom excluded) in a colour,
    // its edges on whole display pixels.
    P.fill = (left, top, right, bottom, colour) => {
        const ratio = canvas.width / Math.max(1, cssWidth);
        const x0 = Math.round(left * ratio), y0 = Math.round(top * ratio);
        const x1 = Math.round(right * ratio), y1 = Math.round(bottom * ratio);
        ctx.fillStyle = colour;
        ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
    };
    P.caption = (left, top, right, bottom, text, colour) => {
        const ratio = canvas.width / Math.max(1, cssWidth);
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
    P.moveGame = (x, y) => {
        gameEl.style.left = x + 'px';
        gameEl.style.top = y + 'px';
    };
    P.gameLeft = () => parseFloat(gameEl.style.left) || 0;
    P.gameTop = () => parseFloat(gameEl.style.top) || 0;
    P.showGame = () => {
        gameEl.hidden = false;
        canvas.focus();
    };
    // The widest and tallest canvas the browser can back at this pixel ratio, in CSS
    // pixels: a larger one stays blank.
    P.largestCanvas = () => {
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
    P.viewWidth = () => document.documentElement.clientWidth;
    P.viewHeight = () => document.documentElement.clientHeight;
    P.ended = () => {
        for (const id of timers.keys()) P.stopTimer(id);
        for (const d of dialogs.values()) if (d.el.open) d.el.close();
        closeMenu(false);
        gameEl.hidden = true;
        document.getElementById('ended').hidden = false;
        document.getElementById('again').focus();
    };

    // --- texts across to the game -----------------------------------------------------
    // A string as UTF-16 in the game's memory, for it to free; null as 0.
    P.toHeap = (text) => {
        if (text === null || text === undefined) return 0;
        const at = Module._malloc((text.length + 1) * 2);
        const heap = Module.HEAPU16;
        for (let i = 0; i < text.length; ++i) heap[(at >> 1) + i] = text.charCodeAt(i);
        heap[(at >> 1) + text.length] = 0;
        return at;
    };

    // --- dialogs ------------------------------------------------------------------------
    function place(el, x, y, width, height) {
        el.style.left = x + 'px';
        el.style.top = y + 'px';
        if (width !== undefined) el.style.width = width + 'px';
        if (height !== undefined) el.style.height = height + 'px';
    }
    // A dialog closes: its modal call is answered at once, not with the close event
    // that the browser sends with the next frame, so that what the game does next
    // (a name saved) is done before the page can go away.
    function settle(d) {
        const at = modals.indexOf(d);
        if (at >= 0) modals.splice(at, 1);
        const resolve = d.resolve;
        d.resolve = null;
        if (resolve) resolve(d.result ? 1 : 0);
    }
    function finish(d, result) {
        d.result = result;
        if (d.el.open) d.el.close();
        settle(d);
    }
    P.makeDialog = (id, caption, width, height) => {
        const el = document.createElement('dialog');
        el.className = 'window';
        el.dataset.window = id;
        const bar = document.createElement('div');
        bar.className = 'caption';
        const title = document.createElement('span');
        title.textContent = caption;
        const close = document.createElement('button');
        close.className = 'close';
        close.tabIndex = -1;
        close.setAttribute('aria-label', 'Zavřít');
        close.textContent = '×';
        bar.append(title, close);
        const client = document.createElement('div');
        client.className = 'client';
        client.style.width = width + 'px';
        client.style.height = height + 'px';
        el.append(bar, client);
        document.body.append(el);
        const d = {el, client, title, field: null, slots: new Map(), resolve: null,
                   result: false, escapeCloses: false, shown: false};
        dialogs.set(id, d);
        close.addEventListener('click', () => finish(d, false));
        // Esc presses a box's OK and leaves the dialogs open, at every press: the key
        // is handled here, so that the browser's own close request never comes.
        el.addEventListener('keydown', (e) => {
            if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                if (d.escapeCloses && !e.repeat) finish(d, true);
            } else if (e.key === 'Tab') {
                e.preventDefault();
                e.stopPropagation();
                cycleFocus(d, e.shiftKey ? -1 : 1);
            }
        });
        el.addEventListener('cancel', (e) => {
            if (!d.escapeCloses) e.preventDefault();
        });
        el.addEventListener('close', () => settle(d));
        dragByCaption(el, bar);
    };
    P.addLabel = (id, text, x, y, bold) => {
        const label = document.createElement('span');
        label.className = bold ? 'label bold' : 'label';
        label.textContent = text;
        place(label, x, y);
        dialogs.get(id).client.append(label);
    };
    P.addSlot = (id, slot, x, y) => {
        const label = document.createElement('span');
        label.className = 'label';
        place(label, x, y);
        const d = dialogs.get(id);
        d.slots.set(slot, label);
        d.client.append(label);
    };
    P.setSlot = (id, slot, text) => {
        dialogs.get(id).slots.get(slot).textContent = text;
    };
    P.addButton = (id, caption, x, y, width, height, closes) => {
        const d = dialogs.get(id);
        const button = document.createElement('button');
        button.textContent = caption;
        button.className = 'button';
        place(button, x, y, width, height);
        button.addEventListener('click', () => {
            if (closes || game('settings_ok')) finish(d, true);
        });
        d.defaultButton = button;
        d.client.append(button);
    };
    P.addField = (id, x, y, width, height, spinner) => {
        const d = dialogs.get(id);
        const field = document.createElement('input');
        field.type = 'text';
        field.className = 'field';
        field.spellcheck = false;
        field.autocomplete = 'off';
        place(field, x, y, width, height);
        d.field = field;
        d.client.append(field);
        field.addEventListener('keydown', (e) => {
            if (e.key === 'Enter') {
                // Enter confirms this dialog and reaches nothing else.
                e.preventDefault();
                e.stopPropagation();
                if (!e.repeat) d.defaultButton.click();
            }
        });
        if (spinner) {
            makeSpinner(d, field, x, y, width, height);
        } else {
            makeNameField(field);
        }
    };
    // The name field: the game keeps it to its length after each edit. What an input
    // method composes counts once it is committed, whole or not at all: a composition
    // that the length would cut leaves the field as it was before it. A NUL cannot be
    // part of a name, so the field never shows one.
    function makeNameField(field) {
        let before = null;  // the field as the composition found it
        const edited = () => {
            if (field.value.includes('\0')) {
                const cursor = field.value.slice(0, field.selectionEnd).replace(/\0/g, '').length;
                field.value = field.value.replace(/\0/g, '');
                field.setSelectionRange(cursor, cursor);
            }
            game('name_edited', field.selectionEnd);
        };
        field.addEventListener('compositionstart', () => {
            before = {value: field.value, start: field.selectionStart, end: field.selectionEnd};
        });
        field.addEventListener('compositionend', () => {
            const was = before;
            before = null;
            if (!was) return;
            const composed = field.value.replace(/\0/g, '');
            edited();
            if (field.value !== composed) {
                field.value = was.value;
                field.setSelectionRange(was.start, was.end);
            }
        });
        field.addEventListener('input', (e) => {
            if (!e.isComposing && !before) edited();
        });
    }
    // The cell-size field: only the characters the game takes, and arrows that step.
    function makeSpinner(d, field, x, y, width, height) {
        const separator = (1.5).toLocaleString().charCodeAt(1) || 46;
        field.addEventListener('beforeinput', (e) => {
            if (!e.data) return;
            for (const c of e.data) {
                if (!game('scale_accepts', c.charCodeAt(0), separator)) {
                    e.preventDefault();
                    return;
                }
            }
        });
        const step = (delta) => {
            game('scale_step', delta);
            field.select();
        };
        field.addEventListener('keydown', (e) => {
            if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
                e.preventDefault();
                step(e.key === 'ArrowUp' ? 1 : -1);
            }
        });
        const arrows = document.createElement('div');
        arrows.className = 'arrows';
        const arrowWidth = 15;
        place(arrows, x + width - arrowWidth - 2, y + 2, arrowWidth, height - 4);
        field.style.paddingRight = arrowWidth + 'px';
        for (const [text, delta] of [['▲', 1], ['▼', -1]]) {
            const arrow = document.createElement('button');
            arrow.tabIndex = -1;
            arrow.textContent = text;
            arrow.addEventListener('click', () => step(delta));
            arrows.append(arrow);
        }
        d.client.append(arrows);
    }
    P.addText = (id, text, x, y, width, height) => {
        const area = document.createElement('textarea');
        area.className = 'text';
        area.value = text.replace(/\r\n/g, '\n');
        area.spellcheck = false;
        place(area, x, y, width, height);
        dialogs.get(id).client.append(area);
    };
    P.addPicture = (id, source, x, y, width, height) => {
        const picture = document.createElement('img');
        picture.src = source;
        picture.alt = '';
        picture.className = 'picture';
        place(picture, x, y, width, height);
        dialogs.get(id).client.append(picture);
    };
    P.addLink = (id, caption, target, x, y, width, height) => {
        const link = document.createElement('a');
        link.className = 'link';
        link.textContent = caption;
        link.href = target;
        if (!target.startsWith('mailto:')) {
            link.target = '_blank';
            link.rel = 'noopener';
        }
        place(link, x, y, width, height);
        dialogs.get(id).client.append(link);
    };
    P.setField = (id, text, cursor) => {
        const field = dialogs.get(id).field;
        field.value = text;
        field.setSelectionRange(cursor, cursor);
    };
    P.field = (id) => dialogs.get(id).field.value;

    // Opens a dialog modally; the promise gives 1 when it closed through its OK. The
    // menu closes and a press in hand (a drag, a long touch) ends.
    P.runModal = (id) => {
        const d = dialogs.get(id);
        if (d.el.open) return Promise.resolve(0);
        closeMenu(false);
        endPresses();
        d.result = false;
        const closed = new Promise((resolve) => { d.resolve = resolve; });
        modals.push(d);
        d.el.showModal();
        focusOnOpen(d);
        return closed;
    };
    // The game's modal call: suspended until the dialog closes.
    P.modalCall = async (id) => {
        ++waiting;
        try {
            return await P.runModal(id);
        } finally {
            --waiting;
        }
    };
    // Tab and Shift+Tab go round a dialog's controls, as in a desktop dialog.
    function cycleFocus(d, step) {
        const controls = [...d.client.querySelectorAll('button, input, textarea, a[href]')]
            .filter((c) => c.tabIndex >= 0 && !c.disabled);
        if (!controls.length) return;
        const at = controls.indexOf(document.activeElement);
        const next = at < 0 ? (step > 0 ? 0 : controls.length - 1)
                            : (at + step + controls.length) % controls.length;
        controls[next].focus();
        if (controls[next] === d.field) d.field.select();
    }
    // While a modal dialog is open, a key with the focus anywhere else reaches
    // nothing (Tab brings the focus back into the dialog), and the focus cannot
    // stay outside it.
    const topModal = () => modals[modals.length - 1];
    document.addEventListener('keydown', (e) => {
        const d = topModal();
        if (!d || d.el.contains(e.target)) return;
        // A chord is the browser's (Ctrl+F, the zoom keys): no window of the game uses it.
        if (e.ctrlKey || e.altKey || e.metaKey) return;
        e.preventDefault();
        e.stopImmediatePropagation();
        if (e.key === 'Tab') cycleFocus(d, e.shiftKey ? -1 : 1);
    }, true);
    document.addEventListener('focusin', (e) => {
        const d = topModal();
        if (d && !d.el.contains(e.target)) focusOnOpen(d);
    });
    P.openModeless = (id) => {
        const d = dialogs.get(id);
        if (!d.el.open) d.el.show();
        focusOnOpen(d);
    };
    // The first time a dialog opens its field (or first control) has the focus, its
    // text selected; later the focus is where it was when the dialog closed.
    function focusOnOpen(d) {
        let target = d.shown && d.lastFocus;
        d.shown = true;
        if (!target) target = d.field || d.client.querySelector('textarea') || d.defaultButton;
        if (target) target.focus();
        if (target && target === d.field) d.field.select();
        // A text is read from its start: the caret before its first line, that
        // line at the top (a value set puts the caret after the last one).
        if (target && target.tagName === 'TEXTAREA' && target !== d.lastFocus) {
            target.setSelectionRange(0, 0);
            target.scrollTop = 0;
        }
    }
    document.addEventListener('focusout', (e) => {
        const dialog = e.target.closest && e.target.closest('dialog.window');
        if (dialog && e.target.tabIndex >= 0) {
            dialogs.get(Number(dialog.dataset.window)).lastFocus = e.target;
        }
    });

    // The message and error boxes: the text, and OK.
    P.messageBox = (id, caption, text, error) => {
        let d = dialogs.get(id);
        if (!d) {
            P.makeDialog(id, caption, 0, 0);
            d = dialogs.get(id);
            d.escapeCloses = true;
            d.el.classList.add('box');
            if (error) d.el.classList.add('error');
            d.client.style.width = d.client.style.height = '';
            const message = document.createElement('p');
            message.className = 'message';
            const ok = document.createElement('button');
            ok.className = 'button';
            ok.textContent = 'OK';
            ok.addEventListener('click', () => finish(d, true));
            d.message = message;
            d.defaultButton = ok;
            d.client.append(message, ok);
        }
        d.title.textContent = caption;
        d.message.textContent = text.replace(/\r\n?/g, '\n');
        d.shown = false;
    };

    // Moving a dialog by its caption.
    function dragByCaption(el, bar) {
        bar.addEventListener('pointerdown', (e) => {
            if (e.button !== 0 || e.target.closest('button')) return;
            const r = el.getBoundingClientRect();
            const dx = e.clientX - r.left, dy = e.clientY - r.top;
            bar.setPointerCapture(e.pointerId);
            const move = (m) => {
                el.style.margin = '0';
                el.style.left = (m.clientX - dx) + 'px';
                el.style.top = (m.clientY - dy) + 'px';
            };
            const up = () => {
                bar.removeEventListener('pointermove', move);
                bar.removeEventListener('pointerup', up);
            };
            bar.addEventListener('pointermove', move);
            bar.addEventListener('pointerup', up);
        });
    }

    // --- the context menu ---------------------------------------------------------------
    const menu = document.getElementById('menu');
    P.clearMenu = () => { menu.replaceChildren(); };
    P.addMenuItem = (command, caption, separator) => {
        const item = document.createElement(separator ? 'hr' : 'div');
        if (!separator) {
            item.className = 'item';
            item.textContent = caption;
            item.tabIndex = -1;
            item.dataset.command = command;
            item.addEventListener('click', () => choose(item));
            item.addEventListener('pointerenter', () => item.focus());
        }
        menu.append(item);
    };
    P.openMenu = (x, y) => {
        menu.hidden = false;
        const width = menu.offsetWidth, height = menu.offsetHeight;
        // Inside the page, as a menu stays on the screen.
        menu.style.left = Math.max(0, Math.min(x, P.viewWidth() - width)) + 'px';
        menu.style.top = Math.max(0, Math.min(y, P.viewHeight() - height)) + 'px';
        menu.focus();
    };
    function closeMenu(refocus) {
        if (menu.hidden) return;
        menu.hidden = true;
        if (refocus) canvas.focus();
    }
    function choose(item) {
        closeMenu(true);
        game('command', Number(item.dataset.command));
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
            closeMenu(true);
        } else {
            return;
        }
        e.preventDefault();
        e.stopPropagation();
    });
    menu.addEventListener('contextmenu', (e) => e.preventDefault());
    document.addEventListener('pointerdown', (e) => {
        if (!menu.hidden && !menu.contains(e.target)) closeMenu(false);
    }, true);
    // As a desktop menu goes when its program is left.
    window.addEventListener('blur', () => closeMenu(false));
    document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'hidden') closeMenu(false);
    });

    // --- the game window's input --------------------------------------------------------
    const inDialog = (el) => el && el.closest && el.closest('dialog.window');
    // The game's keys: those pressed with the focus on the strip (or nowhere in
    // particular) and used by nothing else.
    document.addEventListener('keydown', (e) => {
        if (e.defaultPrevented || !menu.hidden || gameEl.hidden) return;
        if (e.target !== canvas && e.target !== document.body && e.target !== document) return;
        // The key's name, and its text's first character. Only a key the game
        // uses is taken from the browser; Ctrl, Alt and Meta chords stay its own.
        const name = e.key === 'Enter' ? 1 : e.key === 'Escape' ? 2
            : e.key === 'ContextMenu' || (e.key === 'F10' && e.shiftKey) ? 3 : 0;
        const text = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
        if (!name && !text) return;
        const chord = [name, text, e.ctrlKey, e.altKey, e.metaKey];
        if (!game('takes_key', ...chord)) return;
        e.preventDefault();
        game('key', ...chord, e.timeStamp);
    });
    gameEl.addEventListener('contextmenu', (e) => e.preventDefault());
    // The pointer's events, in CSS pixels of the window and of the page; a press in hand
    // keeps them coming from outside the window. A release counts only for a press made
    // on the strip since the last modal window opened. (The page reports the first
    // button down and the last one up of a chord.)
    let held = null;  // the pointer of the press in hand
    canvas.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'touch') return;
        e.preventDefault();
        if (modalOpen()) return;
        canvas.focus();
        held = e.pointerId;
        canvas.setPointerCapture(e.pointerId);
        game('pointer_press', e.button, e.offsetX, e.offsetY);
    });
    canvas.addEventListener('pointermove', (e) => {
        if (e.pointerType === 'touch') return;
        const shape = game('pointer_move', e.offsetX, e.offsetY, e.clientX, e.clientY);
        canvas.style.cursor = shape === 0 ? 'move' : 'default';
    });
    canvas.addEventListener('pointerup', (e) => {
        if (e.pointerType === 'touch' || held !== e.pointerId) return;
        held = null;
        game('pointer_release', e.button, e.offsetX, e.offsetY, e.clientX, e.clientY);
    });
    canvas.addEventListener('pointercancel', () => {
        held = null;
        game('pointer_lost');
    });
    canvas.addEventListener('lostpointercapture', (e) => {
        if (e.buttons) {
            held = null;
            game('pointer_lost');
        }
    });

    // On a touch screen a tap on the strip is Enter and a long press opens the menu
    // there, as the right button's release does.
    const LONG_PRESS_MS = 500;
    let touch = null;
    canvas.addEventListener('pointerdown', (e) => {
        if (e.pointerType !== 'touch' || touch || modalOpen()) return;
        canvas.focus();
        const at = {id: e.pointerId, x: e.offsetX, y: e.offsetY, cx: e.clientX, cy: e.clientY};
        at.timer = setTimeout(() => {
            touch = null;
            // The right button's press and release where the finger is.
            game('pointer_press', 2, at.x, at.y);
            game('pointer_release', 2, at.x, at.y, at.cx, at.cy);
        }, LONG_PRESS_MS);
        touch = at;
        e.preventDefault();
    });
    canvas.addEventListener('pointerup', (e) => {
        if (!touch || e.pointerId !== touch.id) return;
        clearTimeout(touch.timer);
        touch = null;
        game('key', 1, 13, 0, 0, 0, e.timeStamp);
    });
    canvas.addEventListener('pointercancel', (e) => {
        if (!touch || e.pointerId !== touch.id) return;
        clearTimeout(touch.timer);
        touch = null;
    });
    // A modal window opens: the press in hand ends without effect.
    function endPresses() {
        if (touch) clearTimeout(touch.timer);
        touch = null;
        if (held !== null && canvas.hasPointerCapture(held)) canvas.releasePointerCapture(held);
        held = null;
    }

    // --- activation ------------------------------------------------------------------------
    // The game window is active while the focus is on it (or nowhere in particular);
    // a dialog of the game while the focus is in it. The page as a whole is active while
    // it has the focus and is shown, reported after the window of the same switch.
    let activeWindow = -1;
    let pageActive = null;
    function reportWindow() {
        if (gameEl.hidden) return;
        const dialog = inDialog(document.activeElement);
        const window = dialog ? Number(dialog.dataset.window) : 0;
        if (window === activeWindow) return;
        activeWindow = window;
        game('window_activated', window);
    }
    function reportPage() {
        const active = document.hasFocus() && document.visibilityState === 'visible';
        if (active === pageActive || gameEl.hidden) return;
        pageActive = active;
        game('page_active', active ? 1 : 0);
    }
    document.addEventListener('focusin', () => {
        reportWindow();
        setTimeout(reportPage);
    });
    // The focus leaving a dialog for nothing (it closed) goes back to the game.
    document.addEventListener('focusout', (e) => {
        setTimeout(() => {
            if (document.activeElement === document.body && !gameEl.hidden) canvas.focus();
            reportWindow();
        });
    });
    window.addEventListener('blur', () => setTimeout(reportPage));
    window.addEventListener('focus', () => setTimeout(reportPage));
    document.addEventListener('visibilitychange', () => setTimeout(reportPage));
    P.started = () => {
        reportWindow();
        reportPage();
    };

    // The page goes away, or into the browser's back/forward cache, which may drop it
    // later without a word: the game closes as any close does, its place written. A
    // page brought back from that cache starts afresh, as the game started again.
    window.addEventListener('pagehide', () => {
        closeMenu(false);
        if (gameEl.hidden) return;
        game('page_closing');
        gone = true;
        gameEl.hidden = true;  // a page brought back shows no frozen strip meanwhile
    });
    window.addEventListener('pageshow', (e) => {
        if (e.persisted && gone) location.reload();
    });
    document.getElementById('again').addEventListener('click', () => location.reload());

    // The module could not load or start (or stopped): the page says so.
    P.failed = () => {
        if (gone) return;
        gone = true;
        for (const id of timers.keys()) P.stopTimer(id);
        for (const d of dialogs.values()) if (d.el.open) d.el.close();
        modals.length = 0;
        closeMenu(false);
        gameEl.hidden = true;
        document.getElementById('ended').hidden = true;
        document.getElementById('failed').hidden = false;
    };
    window.addEventListener('error', (e) => {
        if (e.target instanceof HTMLScriptElement) P.failed();
    }, true);

    return P;
})();

// Installed as an app and played offline.
if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => {
        navigator.serviceWorker.register('sw.js').catch(() => {});
    });
}

var Module = {
    postRun: [() => Pendlik.started()],
    onAbort: () => Pendlik.failed(),
};
