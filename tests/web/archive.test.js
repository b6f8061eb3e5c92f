// The archive, pendlik-web-<version>.zip, as a player gets it: unpacked and its
// index.html opened from disk (file://), where the browser fetches nothing.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {pathToFileURL} = require('url');
const {browserForTests, readStore} = require('./browser');
const play = require('./play');

const {WAIT, TABLE} = play;
const browser = browserForTests();

// The archive unpacked into a folder of its own, once for the file's tests.
let folder = null;
before(() => {
    const zip = process.env.PENDLIK_WEB_ZIP;
    if (!zip) throw new Error('PENDLIK_WEB_ZIP names the built archive');
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'pendlik-zip-'));
    execFileSync(process.env.PENDLIK_CMAKE || 'cmake', ['-E', 'tar', 'xf', zip], {cwd: folder});
});
after(() => folder && fs.rmSync(folder, {recursive: true, force: true}));

// index.html of `dir` opened from disk in a browser context of its own; every address the
// page asks for is put on `asked`.
async function openFromDisk(dir, asked = []) {
    const context = await browser.chromium.browser.createBrowserContext();
    browser.contexts.push(context);
    const page = await context.newPage();
    page.on('request', (r) => asked.push(r.url()));
    await page.evaluateOnNewDocument(play.cellReader);
    await page.goto(pathToFileURL(path.join(dir, 'index.html')).href);
    await page.bringToFront();
    return page;
}

test('the archive holds the licence and plays opened from disk, its table kept', async () => {
    assert.equal(
        fs.readFileSync(path.join(folder, 'LICENSE'), 'utf8'),
        fs.readFileSync(path.join(__dirname, '..', '..', 'LICENSE'), 'utf8'));
    assert.ok(
        !fs.existsSync(path.join(folder, 'pendlik.wasm')), 'the WebAssembly is inside pendlik.js');

    const asked = [];
    const page = await openFromDisk(folder, asked);
    await play.shown(page);
    await play.scoreOne(page);
    await page.keyboard.type('Eliška');
    await page.keyboard.press('Enter');
    const table = await play.waitDialog(page, TABLE);
    assert.match(table.text, /1\.Eliška1/);
    await page.keyboard.press('Enter');
    await play.noDialog(page);
    const stored = await readStore(page);
    assert.ok(stored['pendlik.table.n1'] && stored['pendlik.table.b1'], JSON.stringify(stored));

    // Kept across a reload of the page from disk.
    await page.reload();
    await play.shown(page);
    await play.menuCommand(page, 'Tabulka...');
    assert.match((await play.waitDialog(page, TABLE)).text, /1\.Eliška1/);
    // Nothing was asked of a server, nor a service worker or a separate WebAssembly file.
    assert.deepEqual(
        asked.filter((url) => !url.startsWith('file:') && !url.startsWith('data:')), []);
    assert.deepEqual(asked.filter((url) => /\/(sw\.js|pendlik\.wasm)$/.test(url)), []);
});

test('an archive unpacked in part says in Czech what to do from disk', async () => {
    const part = fs.mkdtempSync(path.join(os.tmpdir(), 'pendlik-part-'));
    try {
        fs.cpSync(folder, part, {recursive: true});
        fs.rmSync(path.join(part, 'pendlik.js'));
        const page = await openFromDisk(part);
        await page.waitForSelector('#failed:not([hidden])', {timeout: WAIT});
        assert.equal(
            await page.$eval('#failed', (f) => f.textContent.trim()),
            'Hru se nepodařilo spustit. Rozbalte znovu celý archiv do jedné složky ' +
                'a otevřete v ní soubor index.html.');
        assert.equal(await page.$eval('#game', (g) => g.hidden), true);
    } finally {
        fs.rmSync(part, {recursive: true, force: true});
    }
});
