// The page holds up: its policy, a word when the module cannot start, the
// offline copy one build's files at a time, a stored cell size no canvas can
// draw, an input method at the name's limit.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {browserForTests} = require('./browser');
const {serve} = require('../../tools/web/serve');
const play = require('./play');

const {WAIT, TABLE} = play;
const site = process.env.PENDLIK_SITE;

const browser = browserForTests();

// A page of its own browser context (and storage) at url, with `storage` in its
// localStorage before the game starts; it waits for the game unless told not to.
async function openPage({url = browser.chromium.url, storage = {}, wait = true, before} = {}) {
    const context = await browser.chromium.browser.createBrowserContext();
    browser.contexts.push(context);
    const page = await context.newPage();
    await page.evaluateOnNewDocument(play.cellReader);
    if (Object.keys(storage).length) {
        await page.goto(url + 'nothing-here');
        await page.evaluate((entries) => {
            for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
        }, storage);
    }
    if (before) await before(page);
    await page.goto(url);
    await page.bringToFront();
    if (wait) await play.shown(page);
    return page;
}

test('the page keeps to its policy: it plays, and nothing it does is refused', async () => {
    const problems = [];
    const page = await openPage({before: async (p) => {
        p.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
        await p.evaluateOnNewDocument(() => {
            document.addEventListener('securitypolicyviolation',
                                      (e) => console.error(`refused ${e.violatedDirective}`));
        });
    }});
    const meta = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(meta, /default-src 'none'/);
    assert.match(meta, /script-src 'self' 'wasm-unsafe-eval'/);
    // The help window's picture, the dialogs' styles and the offline copy are allowed.
    const box = await play.gameBox(page);
    await page.mouse.click(box.left + 5, box.top + 8);
    await play.waitDialog(page, 'Nápověda Pendlik 1.0');
    await page.waitForFunction(() => document.querySelector('dialog[open] img').complete &&
                                     document.querySelector('dialog[open] img').naturalWidth > 0,
                               {timeout: WAIT});
    await page.evaluate(() => navigator.serviceWorker.ready);
    assert.deepEqual(problems, []);
});

test('when the module cannot start the page says so in Czech', async (t) => {
    for (const [name, file, answer] of [
        ['a damaged pendlik.wasm', 'pendlik.wasm',
         {status: 200, contentType: 'application/wasm', body: Buffer.from('not a module')}],
        ['no pendlik.js', 'pendlik.js', {status: 404, body: 'Not found'}],
        // A network error (offline, a connection reset) answers nothing at all.
        ['pendlik.wasm cut off', 'pendlik.wasm', 'connectionreset'],
        ['pendlik.js offline', 'pendlik.js', 'internetdisconnected'],
        ['a part of the page cut off', 'dialogs.js', 'connectionreset'],
    ]) {
        await t.test(name, async () => {
            const page = await openPage({wait: false, before: async (p) => {
                await p.setRequestInterception(true);
                p.on('request', (r) => {
                    if (!r.url().endsWith('/' + file)) return r.continue();
                    return typeof answer === 'string' ? r.abort(answer) : r.respond(answer);
                });
            }});
            await page.waitForSelector('#failed:not([hidden])', {timeout: WAIT});
            assert.equal(await page.$eval('#failed', (f) => f.textContent.trim()),
                         'Hru se nepodařilo spustit. Načtěte stránku znovu.');
            assert.equal(await page.$eval('#game', (g) => g.hidden), true);
        });
    }
});

// The offline copy's caches: their names and how many files each holds.
const kept = (page) => page.evaluate(async () => {
    const out = {};
    for (const key of await caches.keys()) out[key] = (await (await caches.open(key)).keys()).length;
    return out;
});
// The files a build's worker keeps, as its sw.js names them.
const workerFiles = (dir) => [...fs.readFileSync(path.join(dir, 'sw.js'), 'utf8')
    .matchAll(/\{url: '([^']*)'/g)].map((m) => m[1]);
const files = () => workerFiles(site).length;
// Writes the worker of the build in `dir` anew, as the build writes it, for the
// files there now; gives the name of its cache.
function writeWorker(dir) {
    const source = path.join(__dirname, '..', '..', 'src', 'web');
    execFileSync('cmake', [`-DSITE=${dir}`, `-DFILES=${workerFiles(dir).join(',')}`,
                           `-DTEMPLATE=${path.join(source, 'site', 'sw.js')}`,
                           '-P', path.join(source, 'service_worker.cmake')]);
    return fs.readFileSync(path.join(dir, 'sw.js'), 'utf8').match(/const CACHE = '([^']*)'/)[1];
}
// Asks the browser to look for a new worker, and waits until none is being installed.
async function lookForUpdate(page) {
    await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update())
        .catch(() => null));
    await page.waitForFunction(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return !r.installing && !r.waiting;
    }, {timeout: WAIT});
}

test('the offline copy does not grow with query strings', async () => {
    const page = await openPage();
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.reload();
    await play.shown(page);
    const first = await kept(page);
    assert.deepEqual(Object.values(first), [files()]);
    for (let i = 0; i < 10; ++i) {
        await page.goto(`${browser.chromium.url}?utm=${i}`);
        await play.shown(page);
        await page.evaluate((i) => fetch(`pendlik.js?v=${i}`).then((r) => r.text()), i);
    }
    assert.deepEqual(await kept(page), first);
});

// The built folder copied and served on its own, so that a new build can
// replace it, and a page of it that the offline copy of that build serves:
// body({dir, url, page, old}), `old` the name of the copy's cache.
async function ownBuild(body) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pendlik-build-'));
    fs.cpSync(site, dir, {recursive: true});
    const server = await serve(dir);
    try {
        const url = `http://127.0.0.1:${server.address().port}/`;
        const page = await openPage({url});
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.waitForFunction(() => navigator.serviceWorker.controller, {timeout: WAIT});
        const [old] = Object.keys(await kept(page));
        await body({dir, url, page, old});
    } finally {
        await new Promise((resolve) => server.close(resolve));
        fs.rmSync(dir, {recursive: true, force: true});
    }
}

test('a new build is taken whole or not at all: never one file of each', async () => {
    await ownBuild(async ({dir, page, old}) => {
        // A new build, of which pendlik.wasm cannot be downloaded.
        fs.appendFileSync(path.join(dir, 'pendlik.js'), '\n// the new build\n');
        const next = writeWorker(dir);
        fs.renameSync(path.join(dir, 'pendlik.wasm'), path.join(dir, 'pendlik.wasm.away'));
        await page.reload();
        await play.shown(page);  // the build before, whole
        await lookForUpdate(page);
        assert.deepEqual(Object.keys(await kept(page)), [old]);
        assert.doesNotMatch(await page.evaluate(() => fetch('pendlik.js').then((r) => r.text())),
                            /the new build/);

        // Every file there: the new build is taken, and the old cache goes.
        fs.renameSync(path.join(dir, 'pendlik.wasm.away'), path.join(dir, 'pendlik.wasm'));
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
        await page.waitForFunction(async (n) => (await caches.keys()).join() === n,
                                   {timeout: WAIT}, next);
        await page.reload();
        await play.shown(page);
        assert.match(await page.evaluate(() => fetch('pendlik.js').then((r) => r.text())),
                     /the new build/);
        assert.deepEqual(await kept(page), {[next]: files()});
    });
});

test('a deploy caught half way, a file cut short yet served 200, leaves the build before in charge until every file is whole',
     async () => {
    await ownBuild(async ({dir, url, page, old}) => {
        // The next build is being copied in: its worker is there, its program half of it.
        fs.appendFileSync(path.join(dir, 'style.css'), '\n/* the next build */\n');
        const next = writeWorker(dir);
        const wasm = path.join(dir, 'pendlik.wasm');
        const program = fs.readFileSync(wasm);
        fs.writeFileSync(wasm, program.subarray(0, program.length >> 1));
        await lookForUpdate(page);
        assert.deepEqual(Object.keys(await kept(page)), [old]);
        for (let i = 0; i < 2; ++i) {
            await page.reload();
            await play.shown(page);  // the build before, whole
            await lookForUpdate(page);
        }
        assert.deepEqual(Object.keys(await kept(page)), [old]);

        // The copy done: the next build is taken, whole, and plays in a new tab too.
        fs.writeFileSync(wasm, program);
        await lookForUpdate(page);
        await page.waitForFunction(async (n) => (await caches.keys()).join() === n,
                                   {timeout: WAIT}, next);
        const tab = await page.browserContext().newPage();
        await tab.evaluateOnNewDocument(play.cellReader);
        await tab.goto(url);
        await play.shown(tab);
        assert.match(await tab.evaluate(() => fetch('style.css').then((r) => r.text())),
                     /the next build/);
        assert.deepEqual(await kept(tab), {[next]: files()});
    });
});

test('a stored cell size whose strip no canvas can draw reads as the default', async (t) => {
    for (const size of ['5000', '100000']) {
        await t.test(size, async () => {
            const page = await openPage({storage: {'pendlik.nastav.lupa': size}});
            assert.deepEqual(await play.gameBox(page),
                             {left: (1024 - 212) >> 1, top: (768 - 27) >> 1, width: 212, height: 27});
            await play.menuCommand(page, 'Nastavení...');
            await play.waitDialog(page, 'Nastavení');
            assert.equal(await page.$eval('dialog[open] .field', (f) => f.value), '10');
        });
    }
});

test('at the name\'s limit an input method\'s composition is taken whole or not at all; no NUL',
     async () => {
    const page = await openPage();
    const cdp = await page.createCDPSession();
    const field = () => page.$eval('dialog[open] .field', (f) => f.value);
    const compose = async (steps, commit) => {
        for (const text of steps) {
            await cdp.send('Input.imeSetComposition',
                           {text, selectionStart: text.length, selectionEnd: text.length});
        }
        await cdp.send('Input.insertText', {text: commit});
    };
    await play.scoreOne(page);
    await page.keyboard.type('abcdefghijk');  // 11 of 13
    await compose(['n', 'ni', 'にほ', 'にほんご'], '日本語');  // 14: refused whole
    assert.equal(await field(), 'abcdefghijk');
    await compose(['k', 'か'], '火');  // 12: taken
    assert.equal(await field(), 'abcdefghijk火');
    // A NUL pasted with a letter: the letter is taken, the NUL neither shown nor kept.
    await page.evaluate(() => document.execCommand('insertText', false, '\0Z'));
    assert.equal(await field(), 'abcdefghijk火Z');
    await compose(['x'], 'x');  // 14: refused
    assert.equal(await field(), 'abcdefghijk火Z');
    await page.keyboard.press('Enter');
    assert.match((await play.waitDialog(page, TABLE)).text, /1\.abcdefghijk火Z1/);
});

// The save waits for the lock across tabs and for IndexedDB, both answered later; a tab
// closed within those milliseconds leaves its row for the next start to save.
async function tableOfNextStart(page) {
    const again = await page.browserContext().newPage();
    await again.evaluateOnNewDocument(play.cellReader);
    await again.goto(browser.chromium.url);
    await play.shown(again);
    await play.menuCommand(again, 'Tabulka...');
    return {again, text: (await play.waitDialog(again, TABLE)).text};
}

test('a name confirmed just before the tab closes is kept', async () => {
    const page = await openPage();
    await play.scoreOne(page);
    await page.keyboard.type('Rychlá');
    await page.keyboard.press('Enter');
    await page.close({runBeforeUnload: false});
    const {again, text} = await tableOfNextStart(page);
    assert.match(text, /1\.Rychlá1/);
    assert.doesNotMatch(text, /2\.Rychlá/);
    assert.deepEqual(await again.evaluate(() => Object.keys(localStorage)
                                                   .filter((k) => k.startsWith('pendlik.pending.'))),
                     [], 'the kept row is let go once saved');
});

test('rows left by cut-off saves: each saved once by the table\'s rule, a damaged one dropped',
     async () => {
    const page = await openPage({storage: {
        'pendlik.pending.a': '7 Zbylý',
        'pendlik.pending.b': '0 Nula',       // does not beat the tenth row
        'pendlik.pending.c': 'sedm Vadný',   // not a row
    }});
    await play.menuCommand(page, 'Tabulka...');
    let text = (await play.waitDialog(page, TABLE)).text;
    assert.match(text, /1\.Zbylý7/);
    assert.doesNotMatch(text, /Nula|Vadný/);
    assert.deepEqual(await page.evaluate(() => Object.keys(localStorage)
                                                   .filter((k) => k.startsWith('pendlik.pending.'))),
                     []);
    // A record whose save landed, though the tab went before letting it go: its id is in
    // the saved list written with the table, and the next start does not save it again.
    await page.evaluate(() => new Promise((resolve, reject) => {
        const r = indexedDB.open('pendlik');
        r.onsuccess = () => {
            const get = r.result.transaction('values').objectStore('values').get('pendlik.saved');
            get.onsuccess = () => {
                localStorage.setItem('pendlik.pending.' + get.result.split(' ').pop(), '7 Zbylý');
                r.result.close();
                resolve();
            };
            get.onerror = reject;
        };
        r.onerror = reject;
    }));
    ({text} = await tableOfNextStart(page));
    assert.match(text, /1\.Zbylý7/);
    assert.doesNotMatch(text, /2\.Zbylý/);
});
