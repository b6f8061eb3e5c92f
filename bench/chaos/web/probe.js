// The probe the random player installs in every document of the page: what the page shows.
'use strict';

// Installed in every document: the strip's cells and background from the canvas's pixels, and
// the open modal windows.
function probe() {
    const pixel = (canvas, x, y) => {
        const ratio = canvas.width / Math.max(1, parseFloat(canvas.style.width) || 1);
        const d = canvas.getContext('2d')
                      .getImageData(Math.floor(x * ratio), Math.floor(y * ratio), 1, 1)
                      .data;
        return { '0,0,0': 'K', '255,255,255': 'W', '255,0,0': 'R', '0,0,255': 'B', '0,255,0': 'G' }
        [[d[0], d[1], d[2]].join()] || '?';
    };
    window.__chaos = {
        // The game's window on the page, or null while it is not shown.
        game() {
            const game = document.getElementById('game');
            const canvas = document.getElementById('strip');
            if (!game || game.hidden || !canvas) return null;
            const width = parseFloat(canvas.style.width) || 0;
            const scale = (width - 2) / 21;
            let cells = '';
            if (scale >= 1) {
                for (let k = 0; k < 21; ++k)
                    cells += pixel(canvas, 1 + k * scale + scale / 2, 16 + scale / 2);
            }
            // The strip's own colour: its top right, clear of the squares and the "?" button.
            const background = width > 14 ? pixel(canvas, width - 3, 3) : '?';
            const r = game.getBoundingClientRect();
            return {
                cells,
                background,
                box: {left: r.left, top: r.top, width: r.width, height: r.height}
            };
        },
        modals() {
            return [...document.querySelectorAll('dialog:modal')].map(
                (d) => ({
                    caption: (d.querySelector('.caption span') || {}).textContent || '',
                    box: d.classList.contains('box'),
                    error: d.classList.contains('error'),
                }));
        },
        open() {
            return [...document.querySelectorAll('dialog[open]')].map(
                (d) => (d.querySelector('.caption span') || {}).textContent || '');
        },
        menuOpen() {
            const menu = document.getElementById('menu');
            return !!menu && !menu.hidden;
        },
        ended() {
            const ended = document.getElementById('ended');
            return !!ended && !ended.hidden;
        },
        // The table window's rows, when it is open.
        table() {
            const table = [...document.querySelectorAll('dialog[open]')].find(
                (d) => /^Tabulka/.test((d.querySelector('.caption span') || {}).textContent));
            if (!table) return null;
            const labels = [...table.querySelectorAll('.client .label')];
            const rows = [];
            labels.forEach((label, i) => {
                if (/^\d+\.$/.test(label.textContent) && labels[i + 2]) {
                    rows.push({
                        name: labels[i + 1].textContent,
                        score: Number(labels[i + 2].textContent)
                    });
                }
            });
            return rows;
        },
        // The table as stored, decoded as the game decodes it: rows 1 to 10.
        async stored() {
            const values = await new Promise((resolve, reject) => {
                const r = indexedDB.open('pendlik');
                // No database yet: none is made here, the page makes its own.
                r.onupgradeneeded = () => r.transaction.abort();
                r.onerror = () =>
                    (r.error && r.error.name === 'AbortError' ? resolve({}) : reject(r.error));
                r.onsuccess = () => {
                    const db = r.result;
                    const out = {};
                    if (!db.objectStoreNames.contains('values')) {
                        db.close();
                        resolve(out);
                        return;
                    }
                    const store = db.transaction('values', 'readonly').objectStore('values');
                    const c = store.openCursor();
                    c.onsuccess = () => {
                        if (!c.result) {
                            db.close();
                            resolve(out);
                            return;
                        }
                        if (typeof c.result.key === 'string' && typeof c.result.value === 'string')
                            out[c.result.key] = c.result.value;
                        c.result.continue();
                    };
                    c.onerror = () => reject(c.error);
                };
            });
            const name = (text) => {
                if (text === undefined || text === '') return 'Někdo';
                const chars = Array.from(text);
                if (chars.length === 1 && chars[0] === 'x') return '';
                return chars.filter((_, i) => i % 2 === 1).join('');
            };
            const score = (text) =>
                (text !== undefined && /^[+-]?\d+$/.test(text.trim()) ? (Number(text) - 473) | 0 :
                                                                        0);
            const rows = [];
            for (let k = 1; k <= 10; ++k) {
                rows.push({
                    name: name(values[`pendlik.table.n${k % 10}`]),
                    score: score(values[`pendlik.table.b${k % 10}`])
                });
            }
            return {
                rows,
                count: Object.keys(values).filter((k) => /^pendlik\.table\./.test(k)).length
            };
        },
        // Changes the stored table from outside, holding the table's lock as a tab does:
        // `set` maps keys to text, null removes a key; every table key when `clear`.
        async change(set, clear) {
            await navigator.locks.request(
                'pendlik.table',
                () => new Promise((resolve, reject) => {
                    const r = indexedDB.open('pendlik');
                    r.onupgradeneeded = () => r.transaction.abort();
                    r.onerror = () =>
                        (r.error && r.error.name === 'AbortError' ? resolve() : reject(r.error));
                    r.onsuccess = () => {
                        const db = r.result;
                        if (!db.objectStoreNames.contains('values')) {
                            db.close();
                            resolve();
                            return;
                        }
                        const tx = db.transaction('values', 'readwrite');
                        const store = tx.objectStore('values');
                        if (clear) {
                            for (const kind of ['n', 'b'])
                                for (let k = 0; k < 10; ++k)
                                    store.delete(`pendlik.table.${kind}${k}`);
                        }
                        for (const [key, value] of Object.entries(set || {})) {
                            if (value === null)
                                store.delete(key);
                            else
                                store.put(value, key);
                        }
                        tx.oncomplete = () => {
                            db.close();
                            resolve();
                        };
                        tx.onabort = () => reject(tx.error);
                    };
                }));
        },
        // Rectangles of what can be clicked on the open dialogs and the menu.
        targets() {
            const all = [...document.querySelectorAll(
                'dialog[open] button, dialog[open] input, dialog[open] textarea, ' +
                'dialog[open] a, dialog[open] .caption, #menu:not([hidden]) .item, #again')];
            return all.map((el) => el.getBoundingClientRect())
                .filter((r) => r.width > 0 && r.height > 0)
                .map((r) => ({left: r.left, top: r.top, width: r.width, height: r.height}));
        },
    };
}

module.exports = {probe};
