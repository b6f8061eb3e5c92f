// The game's modal windows in a page hold as on the desktop: a key meant for a
// dialog reaches nothing else, the focus stays in an open modal dialog, Esc
// leaves the dialogs open at every press; and the game lives on after Back
// and Forward.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests} = require('./browser');
const play = require('./play');

const {WAIT, TABLE} = play;
const browser = browserForTests();

// A page with the game in a browser context of its own, nothing stored.
async function openGame() {
    const context = await browser.chromium.browser.createBrowserContext();
    browser.contexts.push(context);
    const page = await context.newPage();
    await page.evaluateOnNewDocument(play.cellReader);
    await page.evaluateOnNewDocument(play.timerCounter);
    await page.goto(browser.chromium.url);
    await page.bringToFront();
    await play.shown(page);
    return page;
}

// The runner moves on: it has been seen on `count` other cells, and no dialog opened.
async function keepsRunning(page, count = 3) {
    for (let i = 0; i < count; ++i) {
        const at = (await play.cells(page)).indexOf('B');
        await page.waitForFunction((a) => {
            const b = window.__cells().indexOf('B');
            return b >= 0 && b !== a;
        }, {timeout: WAIT}, at);
    }
    assert.deepEqual(await play.openDialogs(page), []);
}

const focusInDialog = (page) => page.evaluate(() => {
    const d = document.activeElement.closest('dialog[open]');
    return d ? d.querySelector('.caption span').textContent : document.activeElement.tagName;
});

test('Enter in the settings dialog during a round confirms it and does not end the round',
     async () => {
    const page = await openGame();
    await play.running(page);
    await play.menuCommand(page, 'Nastavení...');
    await play.waitDialog(page, 'Nastavení');
    await page.keyboard.press('Enter');
    await play.noDialog(page);
    await keepsRunning(page);
});

test('the end box closes on Esc; Enter in the name field saves the name and starts nothing',
     async () => {
    const page = await openGame();
    await play.scoreOne(page, 'Escape');
    await page.keyboard.type('Alena');
    assert.equal(await page.evaluate(() => window.__timers()), 0);  // the game has ended
    await page.keyboard.press('Enter');
    const table = await play.waitDialog(page, TABLE);
    assert.match(table.text, /1\.Alena1/);
    assert.equal((await play.openDialogs(page)).length, 1);
    // No countdown began behind the table.
    assert.equal(await page.evaluate(() => window.__timers()), 0);
    await page.keyboard.press('Enter');  // closes the table
    await play.noDialog(page);
    // Only now does Enter start a game: its countdown, then the runner, no box.
    await page.keyboard.press('Enter');
    await play.running(page);
    await keepsRunning(page);
    await page.reload();
    await play.shown(page);
    await play.menuCommand(page, 'Tabulka...');
    assert.match((await play.waitDialog(page, TABLE)).text, /1\.Alena1/);
});

// Enter held down: the first press goes to the dialog, then the browser repeats
// it (puppeteer's down() on a key already down is an auto-repeat, as a held key's).
async function holdEnter(page, repeats) {
    await page.keyboard.down('Enter');
    return async () => {
        for (let i = 0; i < repeats; ++i) await page.keyboard.down('Enter');
        await page.keyboard.up('Enter');
    };
}
// How many times any dialog of the page has opened.
function dialogCounter() {
    let opened = 0;
    const showModal = HTMLDialogElement.prototype.showModal;
    const show = HTMLDialogElement.prototype.show;
    HTMLDialogElement.prototype.showModal = function(...args) {
        ++opened;
        return showModal.apply(this, args);
    };
    HTMLDialogElement.prototype.show = function(...args) {
        ++opened;
        return show.apply(this, args);
    };
    window.__opened = () => opened;
}

test('Enter held in the settings dialog closes it and its repeats reach neither the round nor a box',
     async () => {
    const page = await openGame();
    await page.evaluate(dialogCounter);
    await play.running(page);
    await play.menuCommand(page, 'Nastavení...');
    await play.waitDialog(page, 'Nastavení');
    const opened = await page.evaluate(() => window.__opened());
    const repeat = await holdEnter(page, 12);
    await play.noDialog(page);
    await repeat();
    await keepsRunning(page);
    assert.equal(await page.evaluate(() => window.__opened()), opened, 'no window opened');
});

test('Enter held in the name dialog saves the name and its repeats leave the table open',
     async () => {
    const page = await openGame();
    await play.scoreOne(page);
    await page.keyboard.type('Držel');
    const repeat = await holdEnter(page, 12);
    await play.waitDialog(page, TABLE);
    await repeat();
    // The page has handled every repeat: a round trip through its tasks.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve)));
    const open = await play.openDialogs(page);
    assert.deepEqual(open.map((d) => d.caption), [TABLE]);
    assert.match(open[0].text, /1\.Držel1/);
    await page.keyboard.press('Enter');  // a press of its own closes it
    await play.noDialog(page);
    assert.equal(await page.evaluate(() => window.__timers()), 0, 'no game started behind it');
});

test('Tab and Shift+Tab keep the focus in a modal dialog; with the focus elsewhere Enter reaches nothing',
     async () => {
    const page = await openGame();
    await play.running(page);
    await play.menuCommand(page, 'Nastavení...');
    await play.waitDialog(page, 'Nastavení');
    const seen = [];
    for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
        if (key.startsWith('Shift')) {
            await page.keyboard.down('Shift');
            await page.keyboard.press('Tab');
            await page.keyboard.up('Shift');
        } else {
            await page.keyboard.press('Tab');
        }
        assert.equal(await focusInDialog(page), 'Nastavení', `after ${key}`);
        seen.push(await page.evaluate(() => document.activeElement.className));
    }
    assert.deepEqual(seen, ['button', 'field', 'button', 'field', 'button', 'field']);

    // The focus taken away to the page: keys and clicks reach nothing, Tab brings it back.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Enter');
    await page.keyboard.press('p');
    const box = await play.gameBox(page);
    await page.mouse.click(box.left + box.width / 2, box.top + 5, {button: 'right'});
    assert.equal(await page.$eval('#menu', (m) => m.hidden), true);
    assert.deepEqual((await play.openDialogs(page)).map((d) => d.caption), ['Nastavení']);
    await page.keyboard.press('Tab');
    assert.equal(await focusInDialog(page), 'Nastavení');
    await page.keyboard.press('Enter');
    await play.noDialog(page);
    await keepsRunning(page);
});

test('Esc leaves the settings dialog, the name dialog and the table open at every press',
     async () => {
    const page = await openGame();
    const presses = async (caption, count) => {
        for (let i = 1; i <= count; ++i) {
            await page.keyboard.press('Escape');
            assert.deepEqual((await play.openDialogs(page)).map((d) => d.caption), [caption],
                             `Esc ${i}`);
        }
    };
    for (const [command, caption, button] of [['Nastavení...', 'Nastavení', 'OK'],
                                              ['Tabulka...', TABLE, 'Zavřít']]) {
        for (let open = 1; open <= 10; ++open) {
            await play.menuCommand(page, command);
            await play.waitDialog(page, caption);
            await presses(caption, 2);
            await play.clickButton(page, caption, button);
            await play.noDialog(page);
        }
    }
    await play.scoreOne(page);
    await presses('Zadejte jméno', 12);
    await page.keyboard.type('Eva');
    await page.keyboard.press('Enter');
    await play.waitDialog(page, TABLE);
    await presses(TABLE, 12);
});

test('after Back and Forward the game lives: the menu, Esc, a game played and kept',
     async () => {
    const page = await openGame();
    // The strip dragged away first: its new place is written as the page is left.
    const centred = await play.gameBox(page);
    await page.mouse.move(centred.left + 100, centred.top + 5);
    await page.mouse.down({button: 'middle'});
    await page.mouse.move(centred.left + 100 - 120, centred.top + 5 + 90, {steps: 4});
    await page.mouse.up({button: 'middle'});
    const moved = await play.gameBox(page);
    assert.deepEqual([moved.left, moved.top], [centred.left - 120, centred.top + 90]);
    await page.goto(browser.chromium.url + 'nothing-here');
    await page.goBack();
    await page.waitForFunction(() => !document.getElementById('game').hidden, {timeout: WAIT});
    await play.shown(page);
    assert.deepEqual(await play.gameBox(page), moved);
    await play.openMenu(page);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#menu', (m) => m.hidden), true);
    await play.running(page);
    await play.scoreOne(page);
    await page.keyboard.type('Zpět');
    await page.keyboard.press('Enter');
    assert.match((await play.waitDialog(page, TABLE)).text, /1\.Zpět1/);
    await page.keyboard.press('Enter');
    await play.noDialog(page);

    // Forward to the other page and back again: the name was kept.
    await page.goForward();
    await page.goBack();
    await play.shown(page);
    await play.menuCommand(page, 'Tabulka...');
    assert.match((await play.waitDialog(page, TABLE)).text, /1\.Zpět1/);
    await page.keyboard.press('Enter');
    await play.noDialog(page);
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: WAIT});
});

test('the context menu closes on Tab and when the page is hidden', async () => {
    const page = await openGame();
    await play.openMenu(page);
    await page.keyboard.press('Tab');
    assert.equal(await page.$eval('#menu', (m) => m.hidden), true);
    await play.openMenu(page);
    const other = await page.browserContext().newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.getElementById('menu').hidden, {timeout: WAIT});
    await page.bringToFront();
    // Esc then ends the game, as it does with the menu closed.
    await page.keyboard.press('Escape');
    await page.waitForSelector('#ended:not([hidden])', {timeout: WAIT});
});

test('a drag in hand ends when a box opens: the strip stays, its release opens no menu',
     async () => {
    const page = await openGame();
    const box = await play.gameBox(page);
    await play.running(page);
    await page.waitForFunction(() => window.__cells().indexOf('B') >= 2 &&
                                     window.__cells().indexOf('B') <= 5, {timeout: WAIT, polling: 1});
    await page.mouse.move(box.left + 100, box.top + 5);
    await page.mouse.down({button: 'right'});
    await page.keyboard.press('Enter');  // off the target: the game ends with its box
    await play.waitDialog(page, 'Pendlik');
    await page.mouse.move(box.left + 40, box.top + 200, {steps: 4});
    await page.mouse.up({button: 'right'});
    assert.deepEqual(await play.gameBox(page), box);
    assert.equal(await page.$eval('#menu', (m) => m.hidden), true);
    await page.keyboard.press('Enter');
    await play.noDialog(page);
    assert.equal(await page.$eval('#menu', (m) => m.hidden), true);
    assert.deepEqual(await play.gameBox(page), box);
});
