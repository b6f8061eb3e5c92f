// The game's dialogs and boxes: windows of the page (<dialog> elements) made
// once by id from what the program gives (a caption, a client area, controls
// at their places), opened modally or not, moved by their captions.
'use strict';

Pendlik.dialogs = (() => {
    const D = {};
    const dialogs = new Map();  // id → {el, client, field, slots, resolve, result, …}
    const modals = [];          // the open modal dialogs, top last
    let waiting = 0;            // modal calls of the game suspended

    // Whether a modal window of the game is open or its call still waits.
    D.modalOpen = () => modals.length > 0 || waiting > 0;
    // The program's id of the dialog holding `el`, or undefined.
    D.windowOf = (el) => {
        const dialog = el && el.closest && el.closest('dialog.window');
        return dialog ? Number(dialog.dataset.window) : undefined;
    };

    function place(el, x, y, width, height) {
        el.style.left = x + 'px';
        el.style.top = y + 'px';
        if (width !== undefined) el.style.width = width + 'px';
        if (height !== undefined) el.style.height = height + 'px';
    }
    // A dialog closes: its modal call is answered at once, not with the close
    // event that the browser sends with the next frame, so that what the game
    // does next (a name saved) is done before the page can go away.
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

    // Called by the program once per id, before anything else of that dialog:
    // a closed window `id` (a small integer, also the window's id in the
    // activation reports) with `caption`, a close button named `closeLabel`
    // and a client area of `width` × `height` CSS pixels (0 × 0: as its
    // contents need).
    D.make = (id, caption, closeLabel, width, height) => {
        const el = document.createElement('dialog');
        el.className = 'window';
        el.dataset.window = id;
        const bar = document.createElement('div');
        bar.className = 'caption';
        const title = document.createElement('span');
        title.textContent = caption;
        // Named by its caption, as a window by its title.
        title.id = `dialog-${id}-caption`;
        el.setAttribute('aria-labelledby', title.id);
        const close = document.createElement('button');
        close.className = 'close';
        close.tabIndex = -1;
        close.setAttribute('aria-label', closeLabel);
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
        // A key held down acts only in the window it was first pressed in, and
        // only while no window opened or closed since (the game decides): an
        // Enter held to close one window never closes the next. Asked before
        // any control of the dialog sees the key.
        el.addEventListener('keydown', (e) => {
            if (!Pendlik.game('window_key', id, e.keyCode, e.repeat ? 1 : 0)) {
                e.preventDefault();
                e.stopImmediatePropagation();
            }
        }, true);
        // Esc presses a box's OK and leaves the dialogs open, at every press:
        // the key is handled here, so that the browser's own close request
        // never comes.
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
        // The browser's close event comes a task later; by then the game may have
        // opened the dialog again (a box after the key that came meanwhile), and
        // that call is answered by the player, not by the close before it.
        el.addEventListener('close', () => {
            if (!el.open) settle(d);
        });
        // A press on what is not a control (a label, the caption, a link) leaves
        // the focus where it is, as a desktop dialog's text does, so that Enter
        // still presses its default button; it brings a window not in use to the
        // front with its focus. Nothing of it is selected as text.
        el.addEventListener('mousedown', (e) => {
            if (e.target.closest('button, input, textarea')) return;
            e.preventDefault();
            if (!el.contains(document.activeElement) || document.activeElement === el) {
                focusOnOpen(d);
            }
        });
        dragByCaption(el, bar);
        return d;
    };

    // The controls, each called by the program after make(id, …), at (x, y)
    // of the client area in CSS pixels.
    // A line of `text`, bold or not.
    D.addLabel = (id, text, x, y, bold) => {
        const label = document.createElement('span');
        label.className = bold ? 'label bold' : 'label';
        label.textContent = text;
        place(label, x, y);
        const d = dialogs.get(id);
        label.id = `dialog-${id}-label-${d.client.children.length}`;
        d.client.append(label);
    };
    // A line whose text setSlot(id, slot, …) gives later; `slot` is the
    // program's number for it.
    D.addSlot = (id, slot, x, y) => {
        const label = document.createElement('span');
        label.className = 'label';
        place(label, x, y);
        const d = dialogs.get(id);
        d.slots.set(slot, label);
        d.client.append(label);
    };
    // Called by the program at any time after addSlot(id, slot, …): the line
    // reads `text`.
    D.setSlot = (id, slot, text) => {
        const d = dialogs.get(id);
        d.slots.get(slot).textContent = text;
        if (d.el.open) fitLines(d);
    };

    // Every line of a dialog fits where it is placed, in whatever font the
    // page has (its sizes are the desktop's, made for Tahoma): a line wider
    // than its room, up to the next control on its row or else the dialog's
    // edge, is narrowed to it. Called whenever the dialog shows.
    const GAP = 4;
    function fitLines(d) {
        const others = [...d.client.children];
        for (const line of d.client.querySelectorAll('.label')) {
            line.style.transform = '';
            const left = line.offsetLeft, top = line.offsetTop;
            const bottom = top + line.offsetHeight;
            let right = d.client.clientWidth;
            for (const other of others) {
                const otherBottom = other.offsetTop + Math.max(other.offsetHeight, 1);
                if (other !== line && other.offsetLeft > left && other.offsetTop < bottom &&
                    otherBottom > top) {
                    right = Math.min(right, other.offsetLeft);
                }
            }
            const room = right - GAP - left, width = line.scrollWidth;
            if (width > room) line.style.transform = `scaleX(${room / width})`;
        }
        for (const text of d.client.querySelectorAll('.text')) fitText(text);
    }
    // A text of many lines fits its field the same way: it is narrowed, in
    // steps of 5 % down to NARROWEST, until its wrapped lines fit the field's
    // height. A text that would need narrower letters keeps its own and
    // scrolls.
    const NARROWEST = 60;
    function fitText(text) {
        const width = Number(text.dataset.width);
        text.classList.remove('scrolls');
        for (let percent = 100; percent >= NARROWEST; percent -= 5) {
            text.style.width = (width * 100) / percent + 'px';
            text.style.transform = percent < 100 ? `scaleX(${percent / 100})` : '';
            if (text.scrollHeight <= text.clientHeight) return;
        }
        text.style.width = width + 'px';
        text.style.transform = '';
        text.classList.add('scrolls');
    }
    // The dialog's default button, `width` × `height`: with `closes` it closes
    // the dialog as OK; else it asks the game (pendlik_settings_ok) whether
    // the dialog may close, which it does once the cell size the game wrote
    // has landed; a write the browser refuses as it commits leaves it open
    // with the game's error box (pendlik_settings_refused).
    D.addButton = (id, caption, x, y, width, height, closes) => {
        const d = dialogs.get(id);
        const button = document.createElement('button');
        button.textContent = caption;
        button.className = 'button';
        place(button, x, y, width, height);
        button.addEventListener('click', async () => {
            if (closes) {
                finish(d, true);
                return;
            }
            if (!Pendlik.game('settings_ok')) return;
            const opened = d.resolve;
            const landed = await PendlikStorage.settled();
            if (d.resolve !== opened) return;  // closed meanwhile
            if (landed) {
                finish(d, true);
            } else {
                Pendlik.game('settings_refused');
            }
        });
        d.defaultButton = button;
        d.client.append(button);
    };
    // The dialog's one text field, `width` × `height`: the cell size's with
    // arrows that step it (`spinner`), else the name's, which the game keeps
    // to its length (pendlik_name_edited). Enter in it presses the default
    // button.
    D.addField = (id, x, y, width, height, spinner) => {
        const d = dialogs.get(id);
        const field = document.createElement('input');
        field.type = 'text';
        field.className = 'field';
        field.spellcheck = false;
        field.autocomplete = 'off';
        place(field, x, y, width, height);
        // Named by the lines before it, as a desktop field by its label.
        const labels = [...d.client.querySelectorAll('.label[id]')].map((label) => label.id);
        if (labels.length) field.setAttribute('aria-labelledby', labels.join(' '));
        d.field = field;
        d.client.append(field);
        field.addEventListener('keydown', (e) => {
            // Enter while an input method composes is the input method's: it
            // commits the text, which the player sees before confirming it.
            if (e.isComposing || e.keyCode === 229) return;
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
    // The name field: the game keeps it to its length after each edit. What
    // an input method composes counts once it is committed, whole or not at
    // all: a composition that the length would cut leaves the field as it was
    // before it. A NUL cannot be part of a name, so the field never shows one.
    function makeNameField(field) {
        let before = null;  // the field as the composition found it
        const edited = () => {
            if (field.value.includes('\0')) {
                const cursor = field.value.slice(0, field.selectionEnd).replace(/\0/g, '').length;
                field.value = field.value.replace(/\0/g, '');
                field.setSelectionRange(cursor, cursor);
            }
            Pendlik.game('name_edited', field.selectionEnd);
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
    // The cell-size field: only the characters the game takes, and arrows
    // that step.
    function makeSpinner(d, field, x, y, width, height) {
        const separator = (1.5).toLocaleString().charCodeAt(1) || 46;
        field.addEventListener('beforeinput', (e) => {
            if (!e.data) return;
            for (const c of e.data) {
                if (!Pendlik.game('scale_accepts', c.charCodeAt(0), separator)) {
                    e.preventDefault();
                    return;
                }
            }
        });
        const step = (delta) => {
            Pendlik.game('scale_step', delta);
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
    // A text of many lines (CR LF or LF between them), `width` × `height`,
    // that the player may edit.
    D.addText = (id, text, x, y, width, height) => {
        const area = document.createElement('textarea');
        area.className = 'text';
        area.value = text.replace(/\r\n/g, '\n');
        area.spellcheck = false;
        area.dataset.width = width;
        place(area, x, y, width, height);
        dialogs.get(id).client.append(area);
    };
    // The picture at `source` (an address of the page's own) shown at
    // `width` × `height`.
    D.addPicture = (id, source, x, y, width, height) => {
        const picture = document.createElement('img');
        picture.src = source;
        picture.alt = '';
        picture.className = 'picture';
        place(picture, x, y, width, height);
        dialogs.get(id).client.append(picture);
    };
    // A link reading `caption` to `target` (a mailto: address opens in its
    // program, any other in a new tab), in a box of `width` × `height`. As a
    // desktop link label it is no stop of Tab, and a double click opens it
    // once, with the middle button too (which the browser would otherwise
    // follow twice, and refuse the second mailto: with an error).
    D.addLink = (id, caption, target, x, y, width, height) => {
        const link = document.createElement('a');
        link.className = 'link';
        link.textContent = caption;
        link.href = target;
        link.tabIndex = -1;
        const once = (e) => {
            if (e.detail > 1) e.preventDefault();
        };
        link.addEventListener('click', once);
        link.addEventListener('auxclick', once);
        if (!target.startsWith('mailto:')) {
            link.target = '_blank';
            link.rel = 'noopener';
        }
        place(link, x, y, width, height);
        dialogs.get(id).client.append(link);
    };
    // Called by the program for a dialog with a field: its text becomes
    // `text`, the cursor at `cursor` (UTF-16 units).
    D.setField = (id, text, cursor) => {
        const field = dialogs.get(id).field;
        field.value = text;
        field.setSelectionRange(cursor, cursor);
    };
    // Called by the program for a dialog with a field: the field's text.
    D.field = (id) => dialogs.get(id).field.value;

    // Called by the program (without waiting, for a box that opens while
    // another modal call waits): dialog `id` opens modally; the promise
    // gives 1 when it closed through its OK, else 0 (at once when it is open
    // already). The menu closes and a press in hand (a drag, a long touch)
    // ends.
    D.runModal = (id) => {
        const d = dialogs.get(id);
        if (d.el.open) return Promise.resolve(0);
        Pendlik.menu.close(false);
        Pendlik.input.endPresses();
        d.result = false;
        const closed = new Promise((resolve) => { d.resolve = resolve; });
        modals.push(d);
        d.el.showModal();
        fitLines(d);
        fitPage(d);
        focusOnOpen(d);
        return closed;
    };
    // Called by the program as its modal call, which is suspended until the
    // dialog closes: as runModal(id). One such call waits at a time.
    D.modalCall = async (id) => {
        ++waiting;
        try {
            return await D.runModal(id);
        } finally {
            --waiting;
        }
    };
    // Called by the program at any time: dialog `id` opens without holding
    // the game (or comes to the front with the focus, when open).
    D.openModeless = (id) => {
        const d = dialogs.get(id);
        if (!d.el.open) d.el.show();
        fitLines(d);
        fitPage(d);
        focusOnOpen(d);
    };

    // A dialog larger than the page (a phone's) is shown smaller, whole, so
    // that its close button and controls stay in reach; again when the page
    // changes its size.
    const MARGIN = 4;
    function fitPage(d) {
        d.el.style.zoom = '';
        const page = document.documentElement;
        const r = d.el.getBoundingClientRect();
        const zoom = Math.min(1, (page.clientWidth - MARGIN) / r.width,
                              (page.clientHeight - MARGIN) / r.height);
        if (zoom < 1) {
            // Centred again, wherever a drag had left it.
            d.el.style.left = d.el.style.top = d.el.style.margin = '';
            d.el.style.zoom = String(zoom);
        }
    }
    window.addEventListener('resize', () => {
        for (const d of dialogs.values()) if (d.el.open) fitPage(d);
    });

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
    // nothing (Tab brings the focus back into the dialog), and the focus
    // cannot stay outside it.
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
    // The first time a dialog opens its field (or first control) has the
    // focus, its text selected; later the focus is where it was when the
    // dialog closed.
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
        const id = D.windowOf(e.target);
        if (id !== undefined && e.target.tabIndex >= 0) dialogs.get(id).lastFocus = e.target;
    });

    // Called by the program before it opens a message or error box (`error`)
    // with runModal(id): box `id` (made here the first time, its close button
    // named `closeLabel`) shows `caption`, `text` (lines apart by CR LF, CR or
    // LF) and one button, `ok`.
    D.messageBox = (id, caption, text, ok, closeLabel, error) => {
        let d = dialogs.get(id);
        if (!d) {
            d = D.make(id, caption, closeLabel, 0, 0);
            d.escapeCloses = true;
            // A box says something that wants an answer: heard as an alert, its text with it.
            d.el.setAttribute('role', 'alertdialog');
            d.el.classList.add('box');
            if (error) d.el.classList.add('error');
            d.client.style.width = d.client.style.height = '';
            const message = document.createElement('p');
            message.className = 'message';
            message.id = `dialog-${id}-message`;
            d.el.setAttribute('aria-describedby', message.id);
            const button = document.createElement('button');
            button.className = 'button';
            button.addEventListener('click', () => finish(d, true));
            d.message = message;
            d.defaultButton = button;
            d.client.append(message, button);
        }
        d.defaultButton.textContent = ok;
        d.title.textContent = caption;
        d.message.textContent = text.replace(/\r\n?/g, '\n');
        d.shown = false;
    };

    // A refused key's beep, as the desktop's: a short tone, quiet (a tenth of
    // full loudness), fading out. The page's sound starts with the first one
    // (a key press lets a page play sound); a page that cannot play any
    // stays silent.
    const BEEP_HZ = 880, BEEP_S = 0.08, BEEP_GAIN = 0.1;
    let audio = null;
    D.beep = () => {
        try {
            if (!audio) audio = new AudioContext();
            if (audio.state === 'suspended') audio.resume().catch(() => {});
            const tone = audio.createOscillator();
            const loudness = audio.createGain();
            const now = audio.currentTime;
            tone.frequency.value = BEEP_HZ;
            loudness.gain.setValueAtTime(BEEP_GAIN, now);
            loudness.gain.exponentialRampToValueAtTime(BEEP_GAIN / 100, now + BEEP_S);
            tone.connect(loudness).connect(audio.destination);
            tone.start(now);
            tone.stop(now + BEEP_S);
        } catch (e) {
            // no sound here
        }
    };

    // Every dialog closes, unanswered: the game has ended.
    D.closeAll = () => {
        for (const d of dialogs.values()) if (d.el.open) d.el.close();
        modals.length = 0;
    };

    // Moving a dialog by its caption. As a window manager keeps a title bar in
    // reach, the caption stays inside the page from top to bottom, and at
    // least KEEP pixels of it (all of a narrower one) from left to right.
    const KEEP = 48;
    function dragByCaption(el, bar) {
        bar.addEventListener('pointerdown', (e) => {
            if (e.button !== 0 || e.target.closest('button')) return;
            const r = el.getBoundingClientRect();
            const dx = e.clientX - r.left, dy = e.clientY - r.top;
            bar.setPointerCapture(e.pointerId);
            const keep = Math.min(KEEP, r.width);
            const barBottom = bar.getBoundingClientRect().bottom - r.top;
            // A dialog shown smaller (fitPage) takes its place in its own scale.
            const zoom = parseFloat(el.style.zoom) || 1;
            const move = (m) => {
                const page = document.documentElement;
                const left = Math.min(m.clientX - dx, page.clientWidth - keep);
                const top = Math.min(m.clientY - dy, page.clientHeight - barBottom);
                el.style.margin = '0';
                el.style.left = Math.max(left, keep - r.width) / zoom + 'px';
                el.style.top = Math.max(top, 0) / zoom + 'px';
            };
            const up = () => {
                bar.removeEventListener('pointermove', move);
                bar.removeEventListener('pointerup', up);
            };
            bar.addEventListener('pointermove', move);
            bar.addEventListener('pointerup', up);
        });
    }
    return D;
})();
