// The game's stores in headless Chromium across tabs and windows of one
// profile: saves at the same instant keep every row with its own score, a save
// the browser refuses part-way leaves the stored table as it was, and what the
// first version kept in localStorage is carried over.
'use strict';
const {test: nodeTest, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {start, WAIT, cellReader, shown, openDialogs, waitDialog, pressWhenRunnerOn,
       readStore} = require('./browser');

const site = process.env.PENDLIK_SITE;
// Tries of each case; PENDLIK_TAB_TRIES asks for more (or fewer).
const TRIES = Number(process.env.PENDLIK_TAB_TRIES) || 5;
const play = require('./play');
const {TABLE} = play;

let chromium;
const contexts = [];  // each case's own profiles, closed after it with its tries
before(async () => {
    assert.ok(site, 'PENDLIK_SITE names the built page folder');
    chromium = await start(site);
});
after(async () => chromium && chromium.close());
function test(name, body) {
    nodeTest(name, async (t) => {
        try {
            await body(t);
        } finally {
            for (const context of contexts.splice(0)) await context.close();
        }
    });
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The stored table as the game codes it: "x" before every character of a
// name, a score plus 473.
function coded(rows) {
    const out = {};
    rows.forEach(([name, score], i) => {
        const k = (i + 1) % 10;
        out[`pendlik.table.n${k}`] = [...name].map((c) => 'x' + c).join('');
        out[`pendlik.table.b${k}`] = String(score + 473);
    });
    return out;
}
function decoded(stored) {
    const rows = [];
    for (let i = 1; i <= 10; ++i) {
        const n = stored[`pendlik.table.n${i % 10}`];
        const b = stored[`pendlik.table.b${i % 10}`];
        rows.push([n === undefined ? 'Někdo' : [...n].filter((c, j) => j % 2).join(''),
                   b === undefined ? 0 : Number(b) - 473]);
    }
    return rows;
}
const tableOnly = (stored) => Object.fromEntries(Object.entries(stored)
    .filter(([key]) => key.startsWith('pendlik.table.')));

// A profile of its own with `n` pages of the game, as tabs or as windows;
// localStorage holds `storage` when the first starts. Each page counts as
// focused, as the one tab a player looks at does.
async function openPages(n, {windows = false, storage = {}, beforeLoad = null} = {}) {
    const context = await chromium.browser.createBrowserContext();
    contexts.push(context);
    const pages = [];
    for (let i = 0; i < n; ++i) {
        const page = await context.newPage(windows ? {type: 'window'} : undefined);
        await page.setViewport({width: 1024, height: 768});
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setFocusEmulationEnabled', {enabled: true});
        await page.evaluateOnNewDocument(cellReader);
        if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
        pages.push(page);
    }
    await pages[0].goto(chromium.url + 'nothing-here');  // the same origin, to set the storage
    await pages[0].evaluate((entries) => {
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, storage);
    for (const page of pages) {
        await page.goto(chromium.url);
        await shown(page);
    }
    return {context, pages};
}

const anyDialog = () => !!document.querySelector('dialog[open]');

// `hits` hits and a miss; the end box closed, the name typed, not yet
// confirmed. A hit the robot misses on a busy machine costs a game: its score
// is named "x" when it makes the table (the try sets the store again).
async function nameReady(page, hits, name) {
    for (let attempt = 1; ; ++attempt) {
        for (let i = 0; i < hits && !(await page.evaluate(anyDialog)); ++i) {
            await pressWhenRunnerOn(page, 10);
            await page.waitForFunction(() => !!document.querySelector('dialog[open]') ||
                                             window.__cells()[0] === 'B', {timeout: WAIT});
        }
        if (!(await page.evaluate(anyDialog))) await pressWhenRunnerOn(page, 3);
        const box = await waitDialog(page, 'Pendlik');
        const score = Number((box.text.match(/Body: (\d+)/) || [])[1]);
        await page.keyboard.press('Enter');
        if (score === hits) break;
        assert.ok(attempt < 3, `${hits} hits wanted, ${score} scored`);
        if (score > 0) {
            await waitDialog(page, 'Zadejte jméno');
            await page.keyboard.type('x');
            await page.keyboard.press('Enter');
            await waitDialog(page, TABLE);
            await page.keyboard.press('Enter');
        }
        await play.noDialog(page);
        await page.keyboard.press('Enter');  // a new game
    }
    await waitDialog(page, 'Zadejte jméno');
    await page.keyboard.type(name);
}

// What a page shows once its save has ended: the table, or an error box.
async function afterSave(page) {
    await page.waitForFunction((t) => [...document.querySelectorAll('dialog[open] .caption span')]
        .some((s) => s.textContent === t || s.textContent === 'Pendlik'), {timeout: WAIT}, TABLE);
    return openDialogs(page);
}

const OLD_ROWS = [['Stará', 9], ['Starý', 7]];
const NAMES = ['Anna', 'Bořek', 'Cyril'];

// The store holding `rows` alone, written from the page as another tab would.
function setTable(page, rows) {
    return page.evaluate((entries) => new Promise((resolve, reject) => {
        const open = indexedDB.open('pendlik');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
            const db = open.result;
            const tx = db.transaction('values', 'readwrite');
            const store = tx.objectStore('values');
            store.clear();
            for (const [key, value] of Object.entries(entries)) store.put(value, key);
            tx.oncomplete = () => {
                db.close();
                resolve();
            };
            tx.onabort = () => reject(tx.error);
        };
    }), coded(rows));
}

// A try on pages that have each shown a table or just started: a new game in
// each, page i scoring i + 1 points under its name with the try's number; the
// stored table set to the old rows; the names confirmed `gaps` ms after the
// first. Gives the stored table, and the rows it should hold.
async function saveAtOnce(pages, round, gaps = []) {
    const names = pages.map((page, i) => NAMES[i] + round);
    await Promise.all(pages.map(async (page, i) => {
        if (round > 1) {
            await page.keyboard.press('Enter');  // the table closes
            await play.noDialog(page);
            await page.keyboard.press('Enter');  // a new game
        }
        await nameReady(page, i + 1, names[i]);
    }));
    await setTable(pages[0], OLD_ROWS);
    await Promise.all(pages.map((page, i) => delay(i ? gaps[i - 1] : 0)
        .then(() => page.keyboard.press('Enter'))));
    for (const page of pages) {
        const shownAfter = await afterSave(page);
        assert.deepEqual(shownAfter.map((d) => d.caption), [TABLE], JSON.stringify(shownAfter));
    }
    const rows = [...OLD_ROWS, ...names.map((name, i) => [name, i + 1])];
    rows.sort((x, y) => y[1] - x[1]);
    while (rows.length < 10) rows.push(['Někdo', 0]);
    return [decoded(await readStore(pages[0])), rows];
}

// Tries of saves at once on each set of pages, the sets played side by side;
// every try's stored table is checked, and the rows kept are counted.
async function tries(sets) {
    const failed = [];
    let kept = 0, rows = 0;
    await Promise.all(sets.map(async ({label, pages, gaps}) => {
        for (let i = 1; i <= TRIES; ++i) {
            const [stored, expected] = await saveAtOnce(pages, i, gaps);
            rows += pages.length;
            kept += pages.filter((page, p) => stored.some(([name, score]) =>
                name === NAMES[p] + i && score === p + 1)).length;
            try {
                assert.deepEqual(stored, expected);
            } catch (e) {
                failed.push(`${label}, try ${i}: ${JSON.stringify(stored)}`);
            }
        }
    }));
    console.log(`${kept} of ${rows} rows kept with their scores; ${failed.length} tries failed`);
    assert.deepEqual(failed, []);
}

test('two and three tabs confirming their names at the same instant keep every row with its own score',
     async () => {
    const sets = [];
    for (const n of [2, 3]) sets.push({label: `${n} tabs`, pages: (await openPages(n)).pages});
    await tries(sets);
});

test('two windows of one profile confirming 0, 1, 5 and 10 ms apart keep both rows right',
     async () => {
    const sets = [];
    for (const gap of [0, 1, 5, 10]) {
        const {pages} = await openPages(2, {windows: true});
        sets.push({label: `${gap} ms apart`, pages, gaps: [gap]});
    }
    await tries(sets);
});

// Once window.__refuse is set, the browser refuses every write of the game's
// values from the `from`th on (the first version's localStorage alike).
function refuseFrom() {
    const refused = () => {
        const refuse = window.__refuse;
        return refuse && refuse.written++ >= refuse.from;
    };
    const quota = () => new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function(value, key) {
        if (refused()) throw quota();
        return put.call(this, value, key);
    };
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function(key, value) {
        // The record a save keeps while it waits is not one of the game's values.
        const ours = String(key).startsWith('pendlik.') && !String(key).startsWith('pendlik.pending.');
        if (ours && refused()) throw quota();
        return setItem.call(this, key, value);
    };
}

test('a table save refused from any value on leaves the stored table as it was, with its box',
     async () => {
    // Every N of the twenty values (n1, b1, n2, … b0), shared among five
    // players. A full table, so that each new row moves every row below it.
    const players = 5;
    const full = [['Stará', 5], ...[2, 3, 4, 5, 6, 7, 8, 9, 10].map((k) => ['Nula' + k, 0])];
    const {pages} = await openPages(players, {storage: coded(full), beforeLoad: refuseFrom});
    const before = tableOnly(await readStore(pages[0]));
    assert.equal(Object.keys(before).length, 20);
    const failed = [];
    let tried = 0;
    await Promise.all(pages.map(async (page, p) => {
        for (let from = p; from < 20; from += players) {
            await nameReady(page, 1, 'Hráč' + p);
            await page.evaluate((f) => { window.__refuse = {from: f, written: 0}; }, from);
            await page.keyboard.press('Enter');
            const boxes = (await afterSave(page)).map((d) => [d.caption, d.text]);
            const after = tableOnly(await readStore(page));
            const value = (from % 2 ? 'b' : 'n') + ((from >> 1) + 1) % 10;
            ++tried;
            try {
                assert.deepEqual(boxes, [['Pendlik', `Failed to set data for '${value}'`]]);
                assert.deepEqual(after, before);
            } catch (e) {
                failed.push(`from ${from}: ${JSON.stringify(boxes)} ${JSON.stringify(decoded(after))}`);
            }
            await page.evaluate(() => { window.__refuse = null; });
            // The boxes close; a new game.
            for (let i = 0; i < boxes.length; ++i) await page.keyboard.press('Enter');
            await play.noDialog(page);
            await page.keyboard.press('Enter');
        }
    }));
    console.log(`${tried - failed.length} of ${tried} refused saves left the table as it was`);
    assert.equal(tried, 20);
    assert.deepEqual(failed, []);
});

// A page whose database the browser will not open, with `storage` in localStorage; a name
// confirmed there, and the refused save's box open.
async function refusedSaveBox(storage = {}) {
    const {pages: [page]} = await openPages(1, {
        storage,
        beforeLoad: () => {
            IDBFactory.prototype.open = function() {
                throw new DOMException('The user denied permission.', 'InvalidStateError');
            };
        },
    });
    await nameReady(page, 1, 'Anna');
    await page.keyboard.press('Enter');
    const boxes = await afterSave(page);
    assert.deepEqual(boxes.map((d) => [d.caption, d.text]),
                     [['Pendlik', "Failed to set data for 'n1'"]]);
    return page;
}

test('a store that cannot be opened: the game plays, and each write gives its box', async () => {
    // The earlier version's values are shown, though nothing can be written.
    const page = await refusedSaveBox(coded(OLD_ROWS));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.querySelector('dialog[open]') &&
                                     document.activeElement === document.getElementById('strip'),
                               {timeout: WAIT});
    // Esc: the place cannot be written either; the box says so, and the game ends.
    await page.keyboard.press('Escape');
    const error = await waitDialog(page, 'Pendlik');
    assert.equal(error.text, 'Unable to write to IndexedDB.');
});

// A key can come between a box's closing and the browser's close event for it: the box that key
// opens waits for the player, and the stale close event answers nothing.
test('a box opened by a key right after the same box closed stays until the player closes it', async () => {
    const page = await refusedSaveBox();
    // OK pressed; once the game has heard of it (its call answered at once), and before the
    // browser's close event, Esc on the strip.
    await page.evaluate(async () => {
        const box = document.querySelector('dialog[open]');
        let closeEvent = false;
        box.addEventListener('close', () => { closeEvent = true; }, {once: true});
        box.querySelector('button.button').click();
        for (let i = 0; i < 50; ++i) await Promise.resolve();
        if (closeEvent) throw new Error('the close event came before the key');
        const strip = document.getElementById('strip');
        strip.focus();
        strip.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true, cancelable: true}));
    });
    const error = await waitDialog(page, 'Pendlik');
    assert.equal(error.text, 'Unable to write to IndexedDB.');
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual((await openDialogs(page)).map((d) => d.text), ['Unable to write to IndexedDB.'],
                     'the box closed by itself');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('ended').hidden, {timeout: WAIT});
});

test('the first start carries the table and settings over from localStorage, once, and touches nothing else',
     async () => {
    const old = {
        ...coded(OLD_ROWS),
        'pendlik.nastav.lupa': '20',
        'pendlik.anastav.left': '100',
        'pendlik.anastav.top': '200',
        'pendlik.jiné': 'zůstane',
        'jiná hra': '1',
    };
    const {pages: [page]} = await openPages(1, {storage: old});
    const box = await page.$eval('#game', (el) => {
        const r = el.getBoundingClientRect();
        return [r.left, r.top, r.width];
    });
    assert.deepEqual(box, [100, 200, 422]);
    const stored = await readStore(page);
    const carried = {...old};
    delete carried['pendlik.jiné'];
    delete carried['jiná hra'];
    assert.deepEqual(stored, carried);
    assert.deepEqual(await page.evaluate(() => ({...localStorage})), old);

    // The game's own writes go to its store only; a later start carries nothing
    // over again, not even what localStorage holds then.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: WAIT});
    await page.evaluate(() => {
        localStorage.setItem('pendlik.nastav.lupa', '30');
        localStorage.setItem('pendlik.anastav.left', '300');
    });
    await page.reload();
    await shown(page);
    assert.deepEqual(await page.$eval('#game', (el) => {
        const r = el.getBoundingClientRect();
        return [r.left, r.top, r.width];
    }), [100, 200, 422]);
    assert.deepEqual(await readStore(page), carried);
    assert.equal(await page.evaluate(() => localStorage.getItem('pendlik.nastav.lupa')), '30');
});

// A tab stuck while it holds the table's lock (hung, frozen, in a debugger):
// another page of the site takes the lock and keeps it until __free() is called.
async function stuckTab(context) {
    const stuck = await context.newPage();
    await stuck.goto(chromium.url + 'nothing-here');
    await stuck.evaluate(() => new Promise((held) => {
        navigator.locks.request('pendlik.table', () => new Promise((free) => {
            window.__free = free;
            held();
        }));
    }));
    return stuck;
}
const padded = (rows) => [...rows, ...Array(10 - rows.length).fill(['Někdo', 0])];

test('a tab holding the table\'s lock for good holds a save 5 s at most: its box, nothing lost, and a later save lands',
     async () => {
    const {context, pages: [page]} = await openPages(1, {storage: coded(OLD_ROWS)});
    const stuck = await stuckTab(context);
    await nameReady(page, 1, 'Zaseklý');
    await page.keyboard.press('Enter');
    const boxes = await afterSave(page);
    assert.deepEqual(boxes.map((d) => [d.caption, d.text]),
                     [['Pendlik', "Failed to set data for 'n1'"]]);
    assert.deepEqual(decoded(await readStore(page)), padded(OLD_ROWS));
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)
        .filter((key) => key.startsWith('pendlik.pending.'))), [], 'the refused row is not kept');
    // The player goes on and, once the other tab lets go, saves.
    await page.keyboard.press('Enter');
    await play.noDialog(page);
    await stuck.evaluate(() => window.__free());
    await page.keyboard.press('Enter');  // a new game
    await nameReady(page, 1, 'Znovu');
    await page.keyboard.press('Enter');
    assert.deepEqual((await afterSave(page)).map((d) => d.caption), [TABLE]);
    assert.deepEqual(decoded(await readStore(page)), padded([...OLD_ROWS, ['Znovu', 1]]));
});

test('a start with a cut-off save\'s row shows the game at once beside a stuck tab; the row waits for a start with the turn',
     async () => {
    const {context, pages: [page]} = await openPages(1);
    await page.evaluate(() => localStorage.setItem('pendlik.pending.cut1', '5 Čekal'));
    const stuck = await stuckTab(context);
    await page.reload();
    await shown(page);
    assert.deepEqual(tableOnly(await readStore(page)), {});
    assert.equal(await page.evaluate(() => localStorage.getItem('pendlik.pending.cut1')), '5 Čekal');
    await stuck.evaluate(() => window.__free());
    await page.reload();
    await shown(page);
    assert.deepEqual(decoded(await readStore(page)), padded([['Čekal', 5]]));
});

test('another page of the site moving the database to a later version, or deleting it, leaves the game saving',
     async (t) => {
    for (const change of ['a later version', 'deleted']) {
        await t.test(change, async () => {
            const {context, pages: [page]} = await openPages(1, {storage: coded(OLD_ROWS)});
            const other = await context.newPage();
            await other.goto(chromium.url + 'nothing-here');
            await other.evaluate((deleted) => new Promise((resolve, reject) => {
                const r = deleted ? indexedDB.deleteDatabase('pendlik') : indexedDB.open('pendlik', 2);
                r.onsuccess = () => {
                    if (r.result) r.result.close();
                    resolve();
                };
                r.onerror = () => reject(r.error);
            }), change === 'deleted');
            await nameReady(page, 1, 'Změna');
            await page.keyboard.press('Enter');
            const shownAfter = await afterSave(page);
            assert.deepEqual(shownAfter.map((d) => d.caption), [TABLE], JSON.stringify(shownAfter));
            const kept = change === 'deleted' ? [] : OLD_ROWS;
            const rows = [...kept, ['Změna', 1]].sort((x, y) => y[1] - x[1]);
            assert.deepEqual(decoded(await readStore(page)), padded(rows));
            await page.reload();
            await shown(page);
            await play.menuCommand(page, 'Tabulka...');
            assert.match((await waitDialog(page, TABLE)).text, /Změna1/);
        });
    }
});
