// The game's strip, dialogs and stores read in a page of the browser the
// tools start, and one browser for a test file's tests.
'use strict';
const {start} = require('../../tools/web/chromium');

const WAIT = 15000;  // generous: other builds may share the machine

// Defines __cells() in the page: the colour of each of the 21 cells on the
// squares' row (K black, W white, R red, B blue, G green, ? anything else),
// read from the canvas's pixels.
function cellReader() {
    window.__cells = () => {
        const canvas = document.getElementById('strip');
        const width = parseFloat(canvas.style.width);
        const ratio = canvas.width / width;
        const scale = (width - 2) / 21;
        const y = Math.floor((16 + scale / 2) * ratio);
        const row = canvas.getContext('2d').getImageData(0, y, canvas.width, 1).data;
        let out = '';
        for (let k = 0; k < 21; ++k) {
            const i = Math.floor((1 + k * scale + scale / 2) * ratio) * 4;
            const rgb = [row[i], row[i + 1], row[i + 2]].join();
            out += {'0,0,0': 'K', '255,255,255': 'W', '255,0,0': 'R', '0,0,255': 'B',
                    '0,255,0': 'G'}[rgb] || '?';
        }
        return out;
    };
}

async function shown(page) {
    await page.waitForFunction(() => !document.getElementById('game').hidden &&
                                     window.__cells().includes('R'), {timeout: WAIT});
}

// The open dialogs, top last: their captions and texts.
const openDialogs = (page) => page.$$eval('dialog[open]', (all) => all.map((d) => ({
    caption: d.querySelector('.caption span').textContent,
    text: (d.querySelector('.message') || d.querySelector('.client')).textContent,
})));
async function waitDialog(page, caption) {
    await page.waitForFunction((c) => [...document.querySelectorAll('dialog[open] .caption span')]
        .some((s) => s.textContent === c), {timeout: WAIT}, caption);
    return (await openDialogs(page)).find((d) => d.caption === caption);
}

// Waits until the runner (blue) is on cell k, then presses Enter.
async function pressWhenRunnerOn(page, k) {
    await page.waitForFunction((at) => window.__cells()[at] === 'B', {timeout: WAIT, polling: 1}, k);
    await page.keyboard.press('Enter');
}

// Every value the game keeps (IndexedDB "pendlik", store "values"), as
// {key: text}; {} when the page has no such database yet.
function readStore(page) {
    return page.evaluate(() => new Promise((resolve, reject) => {
        const open = indexedDB.open('pendlik');
        open.onupgradeneeded = () => open.transaction.abort();  // none yet: leave it so
        open.onerror = () => resolve({});
        open.onsuccess = () => {
            const db = open.result;
            const store = db.transaction('values', 'readonly').objectStore('values');
            const keys = store.getAllKeys();
            const texts = store.getAll();
            texts.onsuccess = () => {
                db.close();
                resolve(Object.fromEntries(keys.result.map((k, i) => [k, texts.result[i]])));
            };
            texts.onerror = () => reject(texts.error);
        };
    }));
}

// For evaluateOnNewDocument: once the game runs, the browser refuses the
// writes of its store: every value (all), the value under `key`, or every
// value from the `from`th written on (counted from 0 across writes); or
// (atCommit) takes every value and refuses each write as it commits.
function refuseStoreWrites({all = false, key = null, from = null, atCommit = false} = {}) {
    const commit = IDBTransaction.prototype.commit;
    IDBTransaction.prototype.commit = function() {
        const running = typeof Module !== 'undefined' && Module.calledRun;
        if (atCommit && running && this.mode === 'readwrite') return this.abort();
        return commit.call(this);
    };
    const put = IDBObjectStore.prototype.put;
    let written = 0;
    IDBObjectStore.prototype.put = function(value, k) {
        if (typeof Module !== 'undefined' && Module.calledRun) {
            const n = written++;
            if (all || k === key || (from !== null && n >= from)) {
                throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
            }
        }
        return put.call(this, value, k);
    };
}

// One Chromium for a test file's tests, on the built page folder (PENDLIK_SITE), started before
// them and closed after; the browser contexts a test opens (put on `contexts`) are closed after
// that test.
function browserForTests() {
    const {before, after, afterEach} = require('node:test');
    const shared = {chromium: null, contexts: [], site: process.env.PENDLIK_SITE};
    before(async () => {
        if (!shared.site) throw new Error('PENDLIK_SITE names the built page folder');
        shared.chromium = await start(shared.site);
    });
    after(async () => shared.chromium && shared.chromium.close());
    afterEach(async () => {
        for (const context of shared.contexts.splice(0)) await context.close();
    });
    return shared;
}

module.exports = {start, browserForTests, WAIT, cellReader, shown, openDialogs, waitDialog, pressWhenRunnerOn,
                  readStore, refuseStoreWrites};
