// The random player in the browser: seeded, replayable choices of keys with and without
// modifiers, clicks and drags anywhere on the page and on the dialogs, menu lines, typing and
// pasting into the fields, reloads, Back and Forward, a second tab, and games played to a name in
// the table. It holds the page to the game's promises and stops at the first broken one:
//   - no uncaught error and no error on the console;
//   - no input passes an open modal window: one key or click closes the window or reaches the
//     game, never both, and behind an open one the game neither ends, nor opens its menu or help,
//     nor starts or stops its runner;
//   - the strip black while a modal window of the game is open;
//   - never two modal windows at once, but for an error box on the settings dialog;
//   - no row lost from the table: a row counts as saved once the table showed after its name,
//     and only higher scores may push it out;
//   - the page's memory flat after its first part.
// Most of its games are played through to a name; each named row is then looked up in the
// table the page shows and in the browser's store, with the score the game made. When the
// stored table is full of higher scores, the player lowers it from outside first (in the
// table's own lock, as another tab would) and reloads the page.
//   node player.js --site DIR [--seconds N] [--seed N] [--out DIR] [--report BENCHMARKS.md]
//                  [--trace]
// With --report, its figures go into BENCHMARKS.md between the markers of its section.
'use strict';
const fs = require('fs');
const path = require('path');
const {start} = require('../../../tools/web/chromium');

const options = {site: null, seconds: 60, seed: Date.now() % 100000, out: null, report: null,
                 trace: false};
for (let i = 2; i < process.argv.length; ++i) {
    const name = process.argv[i].replace(/^--/, '');
    if (name === 'trace') options.trace = true;
    else options[name] = ['site', 'out', 'report'].includes(name) ? process.argv[++i]
                                                                  : Number(process.argv[++i]);
}
if (!options.site) {
    console.error('usage: player.js --site DIR [--seconds N] [--seed N] [--out DIR] ' +
                  '[--report BENCHMARKS.md] [--trace]');
    process.exit(2);
}

// --- dice ------------------------------------------------------------------------------------
// mulberry32: small, fast and the same on every machine for a seed.
function dice(seed) {
    let a = seed >>> 0;
    const next = () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    return {
        next,
        below: (n) => Math.floor(next() * n),
        pick: (list) => list[Math.floor(next() * list.length)],
        chance: (p) => next() < p,
        weighted(table) {
            let r = next() * table.reduce((sum, row) => sum + row.weight, 0);
            for (const row of table) if ((r -= row.weight) < 0) return row;
            return table[table.length - 1];
        },
    };
}

class Broken extends Error {}

// --- what the page shows ---------------------------------------------------------------------
// Installed in every document: the strip's cells and background from the canvas's pixels, and
// the open modal windows.
function probe() {
    const pixel = (canvas, x, y) => {
        const ratio = canvas.width / Math.max(1, parseFloat(canvas.style.width) || 1);
        const d = canvas.getContext('2d').getImageData(Math.floor(x * ratio),
                                                       Math.floor(y * ratio), 1, 1).data;
        return {'0,0,0': 'K', '255,255,255': 'W', '255,0,0': 'R', '0,0,255': 'B',
                '0,255,0': 'G'}[[d[0], d[1], d[2]].join()] || '?';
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
                for (let k = 0; k < 21; ++k) cells += pixel(canvas, 1 + k * scale + scale / 2,
                                                            16 + scale / 2);
            }
            // The strip's own colour: its top right, clear of the squares and the "?" button.
            const background = width > 14 ? pixel(canvas, width - 3, 3) : '?';
            const r = game.getBoundingClientRect();
            return {cells, background, box: {left: r.left, top: r.top, width: r.width,
                                              height: r.height}};
        },
        modals() {
            return [...document.querySelectorAll('dialog:modal')].map((d) => ({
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
                    rows.push({name: labels[i + 1].textContent,
                               score: Number(labels[i + 2].textContent)});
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
                r.onerror = () => (r.error && r.error.name === 'AbortError' ? resolve({})
                                                                            : reject(r.error));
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
                (text !== undefined && /^[+-]?\d+$/.test(text.trim()) ? (Number(text) - 473) | 0 : 0);
            const rows = [];
            for (let k = 1; k <= 10; ++k) {
                rows.push({name: name(values[`pendlik.table.n${k % 10}`]),
                           score: score(values[`pendlik.table.b${k % 10}`])});
            }
            return {rows, count: Object.keys(values).filter((k) => /^pendlik\.table\./.test(k)).length};
        },
        // Changes the stored table from outside, holding the table's lock as a tab does:
        // `set` maps keys to text, null removes a key; every table key when `clear`.
        async change(set, clear) {
            await navigator.locks.request('pendlik.table', () => new Promise((resolve, reject) => {
                const r = indexedDB.open('pendlik');
                r.onupgradeneeded = () => r.transaction.abort();
                r.onerror = () => (r.error && r.error.name === 'AbortError' ? resolve()
                                                                            : reject(r.error));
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
                            for (let k = 0; k < 10; ++k) store.delete(`pendlik.table.${kind}${k}`);
                    }
                    for (const [key, value] of Object.entries(set || {})) {
                        if (value === null) store.delete(key);
                        else store.put(value, key);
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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Waits until `fn` holds in the page, asking every 50 ms (unless told otherwise) rather than at
// each of its frames, which a tab in the background never draws.
const until = (page, fn, options = {}, ...args) =>
    page.waitForFunction(fn, {polling: 50, ...options}, ...args);

class Player {
    constructor(chromium, roll) {
        this.chromium = chromium;
        this.roll = roll;
        this.log = [];
        this.saved = [];  // {name, score} shown in the table after their name
        this.named = 0;
        this.faults = [];
        this.counts = {actions: 0, saves: 0, reloads: 0, backForward: 0, secondTabs: 0,
                       modalInputs: 0, lowered: 0, linkTabs: 0};
        this.memory = [];
        this.born = Date.now();
    }

    note(text) {
        this.log.push(`${new Date().toISOString()} ${text}`);
        if (this.log.length > 200) this.log.shift();
        if (options.trace) console.log(`${((Date.now() - this.born) / 1000).toFixed(3)} s  ${text}`);
    }

    async open(page) {
        page.on('pageerror', (e) => this.faults.push(`uncaught error: ${e.message}`));
        page.on('console', (m) => {
            if (m.type() === 'error') this.faults.push(`console error: ${m.text()}`);
        });
        await page.setViewport({width: 1024, height: 768});
        await page.evaluateOnNewDocument(probe);
        await page.goto(this.chromium.url);
        await this.settle(page);
    }

    async start() {
        this.context = await this.chromium.browser.createBrowserContext();
        this.page = await this.context.newPage();
        await this.open(this.page);
        this.cdp = await this.page.createCDPSession();
    }

    // Waits until the page shows the game or its end.
    async settle(page) {
        await until(page, () => window.__chaos &&
                                (window.__chaos.game() || window.__chaos.ended()),
                    {timeout: 30000});
    }

    // What the page shows; a page that does not answer in 30 s has hung.
    look(page = this.page) {
        let timer;
        const hung = new Promise((_, reject) => {
            timer = setTimeout(() => reject(new Broken('hang: the page did not answer in 30 s')),
                               30000);
        });
        const seen = page.evaluate(() => ({game: window.__chaos.game(),
                                           modals: window.__chaos.modals(),
                                           open: window.__chaos.open(),
                                           menu: window.__chaos.menuOpen(),
                                           ended: window.__chaos.ended(),
                                           table: window.__chaos.table()}));
        return Promise.race([seen, hung]).finally(() => clearTimeout(timer));
    }

    fail(text) {
        throw new Broken(text);
    }

    // --- the promises, after every action ------------------------------------------------------
    async check(before, after) {
        if (this.faults.length) this.fail(this.faults[0]);
        const {modals} = after;
        const stacked = modals.length > 1 &&
                        !(modals.length === 2 && modals.filter((m) => m.box && m.error).length === 1 &&
                          modals.some((m) => /^Nastavení/.test(m.caption)));
        if (stacked) this.fail(`modal windows stacked: ${JSON.stringify(modals)}`);
        if (modals.length && after.game && after.game.background !== 'K') {
            // A repaint may be on its way: look once more.
            await sleep(300);
            const again = await this.look();
            if (again.modals.length && again.game && again.game.background === 'W') {
                this.fail(`the strip is white behind ${again.modals[0].caption}`);
            }
        }
        if (before && before.modals.length) {
            const closed = after.modals.length < before.modals.length ||
                           before.modals[0].caption !== (after.modals[0] || {}).caption;
            const reached = (after.ended && !before.ended) || (after.menu && !before.menu) ||
                            after.open.filter((c) => /^Nápověda/.test(c)).length >
                                before.open.filter((c) => /^Nápověda/.test(c)).length;
            if (reached && !closed) {
                this.fail(`input passed ${before.modals[0].caption}: ${JSON.stringify(after)}`);
            }
        }
        if (after.table) this.checkTable(after.table);
    }

    // Every row in `saved` is in the table's `rows`, or pushed out by higher scores.
    checkTable(rows, saved = this.saved) {
        for (const row of saved) {
            if (rows.some((r) => r.name === row.name && r.score === row.score)) continue;
            // A new row takes the last row's place and rises past lower scores only: a row may
            // go once the last row holds as many points as it, an older equal score staying.
            const pushedOut = rows.length === 10 && rows[9].score >= row.score &&
                              !rows.some((r) => r.name === row.name);
            if (!pushedOut) {
                this.fail(`the row ${row.name} ${row.score} is gone: ${JSON.stringify(rows)}`);
            }
        }
    }

    // Whether the runner or the countdown moves: cells sampled for a while, longer than the
    // countdown's one-second step.
    async moving() {
        const seen = new Set();
        for (let i = 0; i < 14; ++i) {
            const game = await this.page.evaluate(() => window.__chaos.game());
            if (!game || !game.cells) return null;
            seen.add(game.cells.replace(/K/g, 'W'));
            await sleep(100);
        }
        return seen.size > 1;
    }

    // --- the actions ---------------------------------------------------------------------------
    async pointAnywhere() {
        const targets = await this.page.evaluate(() => window.__chaos.targets());
        const look = await this.look();
        const r = this.roll;
        if (targets.length && r.chance(0.5)) {
            const t = r.pick(targets);
            return {x: t.left + r.next() * t.width, y: t.top + r.next() * t.height};
        }
        if (look.game && r.chance(0.6)) {
            const b = look.game.box;
            return {x: b.left + r.next() * b.width, y: b.top + r.next() * b.height};
        }
        return {x: r.below(1024), y: r.below(768)};
    }

    async key() {
        const r = this.roll;
        const keys = ['Enter', 'Enter', 'Escape', 'Tab', 'p', ' ', 'ContextMenu', 'ArrowDown',
                      'ArrowUp', 'F10', r.pick('abcdefghijklmnopqrstuvwxyz0123456789'.split(''))];
        const key = r.pick(keys);
        const mods = r.chance(0.3) ? [r.pick(['Shift', 'Control', 'Alt', 'Meta'])] : [];
        const repeat = r.chance(0.1) ? 2 + r.below(8) : 1;
        this.note(`key ${mods.concat(key).join('+')}${repeat > 1 ? ' ×' + repeat : ''}`);
        for (const m of mods) await this.page.keyboard.down(m);
        for (let i = 0; i < repeat; ++i) await this.page.keyboard.press(key);
        for (const m of mods.reverse()) await this.page.keyboard.up(m);
    }

    async click() {
        const at = await this.pointAnywhere();
        const button = this.roll.weighted([{weight: 6, b: 'left'}, {weight: 3, b: 'right'},
                                           {weight: 1, b: 'middle'}]).b;
        const count = this.roll.chance(0.1) ? 2 : 1;
        this.note(`click ${button}${count > 1 ? ' double' : ''} at ${at.x | 0},${at.y | 0}`);
        await this.page.mouse.click(at.x, at.y, {button, count});
    }

    async drag() {
        const from = await this.pointAnywhere();
        const to = {x: this.roll.below(1024), y: this.roll.below(768)};
        const button = this.roll.pick(['left', 'left', 'right', 'middle']);
        this.note(`drag ${button} ${from.x | 0},${from.y | 0} → ${to.x},${to.y}`);
        await this.page.mouse.move(from.x, from.y);
        await this.page.mouse.down({button});
        await this.page.mouse.move(to.x, to.y, {steps: 1 + this.roll.below(8)});
        await this.page.mouse.up({button});
    }

    async menuLine() {
        const look = await this.look();
        if (!look.menu && look.game) {
            const b = look.game.box;
            await this.page.mouse.click(b.left + b.width * (0.2 + 0.7 * this.roll.next()),
                                        b.top + 4, {button: 'right'});
        }
        const count = await this.page.evaluate(
            () => document.querySelectorAll('#menu:not([hidden]) .item').length);
        if (!count) return;
        const k = this.roll.below(count);
        this.note(`menu line ${k + 1}`);
        await this.clickLine(this.page, k);
    }

    // Clicks the middle of a line of the open menu with the mouse. (Puppeteer's own click on an
    // element waits for the page to draw a frame first, which a tab in the background never
    // does: it would wait for ever.)
    async clickLine(page, k) {
        const r = await page.evaluate((at) => {
            const item = document.querySelectorAll('#menu:not([hidden]) .item')[at];
            if (!item) return null;
            const b = item.getBoundingClientRect();
            return {x: b.left + b.width / 2, y: b.top + b.height / 2};
        }, k);
        if (!r) return false;
        await page.mouse.click(r.x, r.y);
        return true;
    }

    async type() {
        const r = this.roll;
        const letters = 'abcdefghijklmnopqrstuvwxyzáčďéěíňóřšťúůýž ŽĚŠ0123456789-+.,';
        let text = '';
        for (let n = 1 + r.below(16); n > 0; --n) text += r.pick(letters.split(''));
        // The ended game's page has nothing to type into, and a space there presses "Hrát
        // znovu": the browser never answers the text sent on to the page it is leaving, and
        // every input after it waits for that answer. Keys are pressed there one at a time.
        if ((await this.look()).ended) return;
        if (r.chance(0.5)) {
            this.note(`type "${text}"`);
            await this.page.keyboard.type(text);
        } else {
            if (r.chance(0.2)) text += '\u0000' + text;
            this.note(`paste "${text.replace('\u0000', '\\0')}"`);
            await this.cdp.send('Input.insertText', {text});
        }
    }

    async reloaded(e) {
        await sleep(500);
        const url = this.page.url();
        this.note(`the page loaded anew at ${url} (${String(e.message).split('\n')[0]})`);
        ++this.counts.reloads;
        if (!url.startsWith(this.chromium.url)) await this.page.goto(this.chromium.url);
        await this.settle(this.page);
    }

    // A tab that a help link opened (a click on its web address) is closed, as a player would,
    // and the game's tab is in front again: a tab in the background is not what the player sees.
    async closeLinkTabs() {
        const opened = (await this.context.pages()).filter((p) => p !== this.page);
        if (!opened.length) return;
        this.note(`the tab a link opened closed (${opened.map((p) => p.url()).join(', ')})`);
        this.counts.linkTabs += opened.length;
        for (const p of opened) await p.close().catch(() => {});
        await this.page.bringToFront();
    }

    async reload() {
        this.note('reload');
        ++this.counts.reloads;
        await this.page.reload();
        await this.settle(this.page);
    }

    async backForward() {
        this.note('away and Back');
        ++this.counts.backForward;
        await this.page.goto('about:blank');
        await this.page.goBack();
        await this.settle(this.page);
        if (this.roll.chance(0.5)) {
            this.note('Forward and Back');
            await this.page.goForward();
            await this.page.goBack();
            await this.settle(this.page);
        }
        await this.answers();
    }

    // The game that came back answers: its menu opens on the strip, unless a window of the
    // game is open or the game has ended.
    async answers() {
        const look = await this.look();
        if (!look.game || look.ended || look.modals.length || look.menu) return;
        // Near the strip's top right corner, on the part of it inside the page.
        const b = look.game.box;
        const view = await this.page.evaluate(() => [innerWidth, innerHeight]);
        const within = (v, low, high) => Math.max(low, Math.min(v, high));
        const x = within(b.left + b.width - 6, Math.max(b.left, 0) + 1,
                         Math.min(b.left + b.width, view[0]) - 2);
        const y = within(b.top + 4, Math.max(b.top, 0) + 1, Math.min(b.top + b.height, view[1]) - 2);
        await this.page.mouse.click(x, y, {button: 'right'});
        const opened = await until(this.page, () => window.__chaos.menuOpen() ||
                                                    window.__chaos.modals().length,
                                   {timeout: 3000}).catch(() => null);
        if (!opened) this.fail('the game does not answer after Back: no menu on the strip');
        await this.page.keyboard.press('Escape');
    }

    // A second tab of the game beside this one: a few actions of its own, a game named at the
    // same time as this tab's when both can, then it closes.
    async secondTab() {
        this.note('second tab');
        ++this.counts.secondTabs;
        const other = await this.context.newPage();
        try {
            await this.open(other);
            await this.page.bringToFront();
            if (this.roll.chance(0.5)) {
                this.note('both tabs play and name at once');
                const earlier = this.saved.slice();
                await Promise.all([this.playAndName(this.page, earlier),
                                   this.playAndName(other, earlier)]);
                // Both saves have ended: the store holds both rows and every earlier one.
                const stored = await this.page.evaluate(() => window.__chaos.stored());
                this.checkTable(stored.rows);
            }
        } finally {
            await other.close();
        }
    }

    // Lowers the stored table from outside when its last row would keep a game of `score`
    // points out, then reloads the page so that it reads the table anew: the rows recorded as
    // saved keep the scores they now have.
    async makeRoom(score) {
        const before = await this.page.evaluate(() => window.__chaos.stored());
        if (before.count === 20 && before.rows[9].score < score) return;
        if (before.count === 0) return;
        ++this.counts.lowered;
        if (before.count !== 20 || this.roll.chance(0.3)) {
            this.note('outside: table emptied for room');
            await this.page.evaluate(() => window.__chaos.change({}, true));
        } else {
            const from = 5 + this.roll.below(6);
            this.note(`outside: scores of rows ${from} to 10 set to 0`);
            const set = {};
            for (let k = from; k <= 10; ++k) set[`pendlik.table.b${k % 10}`] = '473';
            await this.page.evaluate((values) => window.__chaos.change(values, false), set);
        }
        const after = await this.page.evaluate(() => window.__chaos.stored());
        this.saved = this.saved.flatMap((row) => {
            const now = after.rows.find((r) => r.name === row.name);
            return now ? [{name: row.name, score: now.score}] : [];
        });
        await this.reload();
    }

    // A line of the context menu opened near the strip's right end (0 pause, 1 new game,
    // 2 settings, 3 table, 4 help, 5 quit); whether it was there to click.
    async menuItem(page, box, line) {
        const at = await this.stripFree(page, box);
        if (!at) return false;
        await page.mouse.click(at.x, at.y, {button: 'right'});
        const shown = await until(
            page, (k) => document.querySelectorAll('#menu:not([hidden]) .item').length > k,
            {timeout: 2000}, line).catch(() => null);
        if (!shown) return false;
        return this.clickLine(page, line);
    }

    // A point of the strip's top edge that no window of the page covers (the help window may
    // lie over the strip), or null.
    async stripFree(page, box = null) {
        if (!box) {
            const look = await this.look(page);
            if (!look.game) return null;
            box = look.game.box;
        }
        return page.evaluate((b) => {
            const game = document.getElementById('game');
            for (let i = 0; i <= 20; ++i) {
                const x = b.left + b.width - 3 - i * (b.width - 6) / 20, y = b.top + 4;
                if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) continue;
                const hit = document.elementFromPoint(x, y);
                if (hit && game.contains(hit) && hit.id === 'strip') return {x, y};
            }
            return null;
        }, box);
    }

    // A cell size typed into the settings dialog, opened from the menu.
    async cellSize(page) {
        const look = await this.look(page);
        if (!look.game || look.modals.length) return;
        const size = this.roll.pick([1, 2, 3, 5, 7, 10, 10, 16, 24, 32, 48]);
        this.note(`cell size ${size} from the settings dialog`);
        const b = look.game.box;
        if (!await this.menuItem(page, b, 2)) return;
        const open = await until(
            page, () => window.__chaos.modals().some((m) => /^Nastavení/.test(m.caption)),
            {timeout: 3000}).catch(() => null);
        if (!open) return;
        await page.keyboard.down('Control');
        await page.keyboard.press('a');
        await page.keyboard.up('Control');
        await page.keyboard.type(String(size));
        await page.keyboard.press('Enter');
        await until(page, () => !window.__chaos.modals().length, {timeout: 3000})
            .catch(() => {});
    }

    // Plays a game to a score of one or more and names it, when the page lets it: no window
    // open, the game shown and running. A game that cannot be brought there is left alone.
    // The named row has to be in the table shown and in the store with the game's score.
    // `beside`: the rows saved before another tab began to play beside this one, else null for
    // the only tab, which may set a cell size, open the help and lower the table.
    async playAndName(page = this.page, beside = null) {
        const alone = !beside;
        let look = await this.look(page);
        if (look.ended) {
            const again = await page.evaluate(() => {
                const b = document.getElementById('again').getBoundingClientRect();
                return {x: b.left + b.width / 2, y: b.top + b.height / 2};
            }).catch(() => null);
            if (again) await page.mouse.click(again.x, again.y);
            await this.settle(page);
        }
        for (let i = 0; i < 5; ++i) {
            const now = await this.look(page);
            if (!now.modals.length && !now.menu) break;
            await page.keyboard.press(now.menu ? 'Escape' : 'Enter');
            await sleep(100);
        }
        const hits = 1 + this.roll.weighted([{weight: 6, n: 0}, {weight: 3, n: 1},
                                             {weight: 1, n: 2}]).n;
        if (alone) {
            await this.makeRoom(hits);
            if (this.roll.chance(0.2)) await this.cellSize(page);
            look = await this.look(page);
            if (this.roll.chance(0.15) && !look.open.some((c) => /^Nápověda/.test(c)) &&
                look.game && !look.modals.length) {
                this.note('help opened to play beside it');
                await this.menuItem(page, look.game.box, 4);
            }
        }
        if (alone && !await this.stripFree(page)) {
            // The help window over the strip: dragged by its caption above or below the strip,
            // or closed with its close button where it can go neither way.
            const help = await page.evaluate(() => {
                const d = [...document.querySelectorAll('dialog[open]')].find(
                    (e) => /^Nápověda/.test((e.querySelector('.caption span') || {}).textContent));
                if (!d) return null;
                const rect = (e) => {
                    const b = e.getBoundingClientRect();
                    return {left: b.left, top: b.top, width: b.width, height: b.height};
                };
                const close = d.querySelector('[aria-label="Zavřít"]');
                return {box: rect(d), caption: rect(d.querySelector('.caption')),
                        close: close && rect(close),
                        strip: rect(document.getElementById('game')), height: innerHeight};
            });
            if (help) {
                const {box, caption, strip} = help;
                const above = strip.top - 4 - box.height, below = strip.top + strip.height + 4;
                // Below the strip it may reach past the page's bottom, its caption in view.
                const top = above >= 0 ? above : below + caption.height <= help.height ? below : null;
                if (top !== null) {
                    this.note('the help window dragged off the strip');
                    const x = caption.left + 40, y = caption.top + caption.height / 2;
                    await page.mouse.move(x, y);
                    await page.mouse.down();
                    await page.mouse.move(x, y + (top - box.top), {steps: 5});
                    await page.mouse.up();
                } else if (help.close) {
                    this.note('the help window over the strip closed');
                    await page.mouse.click(help.close.left + help.close.width / 2,
                                           help.close.top + help.close.height / 2);
                }
            }
        }
        const ready = await this.look(page);
        if (ready.modals.length || ready.ended || !ready.game || !ready.game.cells) return;
        this.note(`play ${hits} hits, then a miss, at ${ready.game.cells.length ? '' : 'no '}` +
                  `cells of ${((ready.game.box.width - 2) / 21) | 0} px`);
        // "Nová hra" from the menu: a game from 0 points, whatever went on before.
        const b = ready.game.box;
        if (!await this.menuItem(page, b, 1)) return;
        await page.evaluate(() => document.getElementById('strip').focus());
        const on = (k) => until(page, (at) => {
            const g = window.__chaos.game();
            return g && g.cells[at] === 'B' && !window.__chaos.modals().length;
        }, {timeout: 20000, polling: 1}, k);
        let made = 0;
        try {
            for (let i = 0; i < hits; ++i) {
                await on(10);
                await page.keyboard.press('Enter');  // a hit, most of the time
                await until(page, () => {
                    const g = window.__chaos.game();
                    return !g || g.cells[10] !== 'B' || window.__chaos.modals().length;
                }, {timeout: 5000, polling: 1});
                if ((await this.look(page)).modals.length) break;
                ++made;
            }
            if (made === hits) {
                await on(3);
                await page.keyboard.press('Enter');  // a miss
            }
            await until(page, () => window.__chaos.modals().some((m) => m.box),
                                       {timeout: 10000});
            await page.keyboard.press('Enter');  // the end box
            if (!made) return;
            await until(page, () => window.__chaos.open().includes('Zadejte jméno'),
                                       {timeout: 5000});
        } catch (e) {
            if (e instanceof Broken) throw e;
            // The page went elsewhere meanwhile (a paused round, a miss): no game.
            // What the page showed then, and who held or waited for the table's lock.
            const state = await page.evaluate(async () => ({
                open: window.__chaos.open(),
                ended: window.__chaos.ended(),
                locks: navigator.locks ? await navigator.locks.query() : null,
            })).catch(() => null);
            this.note(`no game to name after ${made} hits: ${String(e.message).split('\n')[0]}` +
                      ` ${JSON.stringify(state)}`);
            return;
        }
        const name = `H${++this.named}`;
        const scoreText = await page.evaluate(() => [...document.querySelectorAll('dialog[open]')]
            .map((d) => d.textContent).join(' '));
        await page.keyboard.press('Control+A').catch(() => {});
        await page.keyboard.type(name);
        await page.keyboard.press('Enter');
        await until(page, () => window.__chaos.table(), {timeout: 10000});
        const rows = await page.evaluate(() => window.__chaos.table());
        const mine = rows.find((r) => r.name === name);
        if (!mine) this.fail(`the table after ${name} lacks it: ${JSON.stringify(rows)} ${scoreText}`);
        if (mine.score !== made) {
            this.fail(`${name} made ${made} points, but the table shows ${mine.score}`);
        }
        const stored = await page.evaluate(() => window.__chaos.stored());
        const kept = stored.rows.find((r) => r.name === name);
        // Only a row another tab saved at the same time may have pushed it out since.
        const pushedOut = !kept && stored.rows[9].score >= made;
        if ((!kept && !pushedOut) || (kept && kept.score !== made)) {
            this.fail(`the store after ${name} (${made} points) holds ` +
                      `${JSON.stringify(stored.rows)}`);
        }
        // A tab saving beside another shows the table as its own save left it: the other's row
        // may come later, so it is held only to the rows saved before both began.
        this.checkTable(rows, beside || this.saved);
        this.saved.push(mine);
        ++this.counts.saves;
        this.note(`saved ${name} ${mine.score}`);
        await page.keyboard.press('Enter');
    }

    async wait() {
        const ms = this.roll.below(600);
        this.note(`wait ${ms} ms`);
        await sleep(ms);
    }

    async sampleMemory() {
        await this.cdp.send('HeapProfiler.collectGarbage').catch(() => {});
        const heap = await this.cdp.send('Runtime.getHeapUsage');
        const wasm = await this.page.evaluate(() => (window.Module && Module.HEAPU8 ?
                                                         Module.HEAPU8.length : 0));
        this.memory.push({at: Date.now(), js: heap.usedSize, wasm});
    }

    async run(seconds) {
        // The actions and their weights: how often each is chosen.
        const actions = [
            {weight: 30, name: 'key', act: () => this.key()},
            {weight: 15, name: 'click', act: () => this.click()},
            {weight: 6, name: 'drag', act: () => this.drag()},
            {weight: 8, name: 'menu line', act: () => this.menuLine()},
            {weight: 8, name: 'type or paste', act: () => this.type()},
            {weight: 12, name: 'wait', act: () => this.wait()},
            // Sequences of their own: they close what is open, reload, open the help and play
            // on, so what they do is not one input that could have passed an open window.
            {weight: 20, name: 'play and name', act: () => this.playAndName(), sequence: true},
            {weight: 1.5, name: 'reload', act: () => this.reload(), sequence: true},
            {weight: 1.5, name: 'back and forward', act: () => this.backForward(), sequence: true},
            {weight: 1, name: 'second tab', act: () => this.secondTab(), sequence: true},
        ];
        const end = Date.now() + seconds * 1000;
        let nextSample = Date.now() + Math.min(20, seconds / 3) * 1000;
        while (Date.now() < end) {
            const action = this.roll.weighted(actions);
            let before, after, movingBefore = null;
            try {
                before = await this.look();
                if (before.modals.length && before.game && action.name === 'key') {
                    movingBefore = await this.moving();
                    ++this.counts.modalInputs;
                }
                await action.act();
                ++this.counts.actions;
                await this.closeLinkTabs();
                await sleep(40);
                after = await this.look();
            } catch (e) {
                // The page loaded anew under the action (the ended game's "start again" loads
                // it, a link may lead away): the game is found again, and nothing is judged
                // across the load.
                if (!/context was destroyed|navigat|Target closed|detached/i.test(String(e.message)))
                    throw e;
                await this.reloaded(e);
                continue;
            }
            await this.check(action.sequence ? null : before, after);
            // Behind a window still open, the round neither started nor stopped.
            if (movingBefore !== null && after.modals.length &&
                after.modals[0].caption === before.modals[0].caption) {
                const movingAfter = await this.moving();
                if (movingBefore && movingAfter === false) {
                    this.fail(`the runner stopped behind ${before.modals[0].caption}`);
                }
                if (movingBefore === false && movingAfter && /K|W/.test(after.game.cells) &&
                    /^[KW]*R[KW]*$/.test(before.game.cells.replace('B', 'K'))) {
                    this.fail(`the runner started behind ${before.modals[0].caption}`);
                }
            }
            if (Date.now() >= nextSample) {
                await this.sampleMemory();
                nextSample = Date.now() + 20000;
            }
        }
        await this.sampleMemory();
        const first = this.memory[0], last = this.memory[this.memory.length - 1];
        // Flat: no more than half again and 8 MB over the first sample.
        if (this.memory.length > 2 && last.js > first.js * 1.5 + 8e6) {
            this.fail(`the page's memory grew from ${first.js} to ${last.js} bytes`);
        }
    }
}

// The player's section of BENCHMARKS.md, between its own markers.
function writeReport(file, player, seconds, broken) {
    const os = require('os');
    const c = player.counts;
    const mem = player.memory;
    const mb = (bytes) => (bytes / 1e6).toFixed(1);
    const at = (m) => `at ${((m.at - player.started) / 60000).toFixed(1)} min: JS heap ${mb(m.js)} MB, ` +
                      `wasm memory ${mb(m.wasm)} MB`;
    const utc = new Date().toISOString().replace('T', ' ').slice(0, 16) + ' UTC';
    const cpus = os.cpus();
    const cpu = `${cpus.length} cores (${(cpus[0] || {model: '?'}).model.split(' ').slice(0, 2).join(' ')})`;
    const body = [
        `## The random player in the browser (\`bench/chaos/run --minutes ${Math.round(options.seconds / 60)} --program web\`)`,
        '',
        `${utc}, seed ${options.seed}, ${cpu}, headless Chromium. The page is played at random: ` +
            'keys with and without modifiers, clicks and drags, menu lines, typing and pasting, ' +
            'reloads, Back and Forward, a second tab saving at the same time, the stored table ' +
            'lowered from outside when it is full of higher scores. "Saves checked": rows named ' +
            'in the name dialog and found, with the score the game made, both in the table the ' +
            'page showed and in the browser\'s store. Memory: the page\'s JS heap after a ' +
            'garbage collection, and its WebAssembly memory, sampled every 20 s. A broken ' +
            'promise stops the run; its seed and last 200 actions are in build/chaos/web/broken.txt.',
        '',
        '| Program | Seed | Time | Actions | Reloads | Back/Forward | Second tabs | Tables lowered | ' +
            'Saves checked | Memory, first and last | Broken promise |',
        '| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |',
        `| page (Chromium) | ${options.seed} | ${(seconds / 60).toFixed(1)} min | ${c.actions} | ` +
            `${c.reloads} | ${c.backForward} | ${c.secondTabs} | ${c.lowered} | ${c.saves} | ` +
            (mem.length ? `${at(mem[0])}; ${at(mem[mem.length - 1])}` : 'not sampled') + ' | ' +
            (broken ? broken.split('\n')[0].replace(/\|/g, '/') : 'none') + ' |',
        '',
    ].join('\n');
    let text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '# Benchmarks\n';
    const begin = '<!-- chaos-web:begin -->\n', end = '<!-- chaos-web:end -->\n';
    const from = text.indexOf(begin), to = text.indexOf(end);
    const block = begin + body + end;
    if (from >= 0 && to > from) {
        text = text.slice(0, from) + block + text.slice(to + end.length);
    } else {
        text += (text.endsWith('\n') ? '' : '\n') + '\n' + block;
    }
    fs.writeFileSync(file + '.web.new', text);
    fs.renameSync(file + '.web.new', file);
}

async function main() {
    const chromium = await start(options.site);
    const player = new Player(chromium, dice(options.seed));
    const started = Date.now();
    player.started = started;
    let status = 0;
    let broken = null;
    try {
        await player.start();
        await player.run(options.seconds);
    } catch (e) {
        status = 1;
        broken = e instanceof Broken ? e.message : String(e);
        const report = [`broken: ${e instanceof Broken ? e.message : e.stack}`,
                        `seed ${options.seed}, ${options.seconds} s`, '', 'the last actions:',
                        ...player.log].join('\n');
        console.error(report);
        if (options.out) {
            fs.mkdirSync(options.out, {recursive: true});
            fs.writeFileSync(path.join(options.out, 'broken.txt'), report + '\n');
        }
    } finally {
        await chromium.close();
    }
    const c = player.counts;
    const mem = player.memory;
    console.log(`random player in the browser, seed ${options.seed}: ` +
                `${Math.round((Date.now() - started) / 1000)} s, ${c.actions} actions, ` +
                `${c.saves} saves checked, ${c.lowered} tables lowered, ${c.reloads} reloads, ` +
                `${c.backForward} Back/Forward, ` +
                `${c.secondTabs} second tabs, ${c.linkTabs} tabs a link opened, ` +
                `${c.modalInputs} keys behind a modal window` +
                (mem.length ? `, JS heap ${(mem[0].js / 1e6).toFixed(1)} → ` +
                              `${(mem[mem.length - 1].js / 1e6).toFixed(1)} MB` : ''));
    if (options.report) writeReport(options.report, player, (Date.now() - started) / 1000, broken);
    console.log(status ? '0 passed, 1 failed' : '1 passed, 0 failed');
    process.exit(status);
}

main();
