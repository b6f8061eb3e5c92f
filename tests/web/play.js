// Playing the game in a page as a player would: reading the strip from the
// canvas's pixels, the dialogs from the page, and pressing keys and buttons.
'use strict';

const {WAIT, cellReader, shown, openDialogs, waitDialog, pressWhenRunnerOn} = require('./browser');

// Defines __timers() in the page: how many of its interval timers run (the
// game's runner and countdown are such timers).
function timerCounter() {
    const live = new Set();
    const set = window.setInterval, clear = window.clearInterval;
    window.setInterval = (...args) => {
        const id = set(...args);
        live.add(id);
        return id;
    };
    window.clearInterval = (id) => {
        live.delete(id);
        clear(id);
    };
    window.__timers = () => live.size;
}

const gameBox = (page) => page.$eval('#game', (el) => {
    const r = el.getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
});
const cells = (page) => page.evaluate(() => window.__cells());

// No dialog open, and the game taking input again: the table's turn after a game's end (a
// read or a save in IndexedDB, a few milliseconds, longer on a busy machine) holds input off
// as a dialog does.
const noDialog = (page) => page.waitForFunction(
    () => !document.querySelector('dialog[open]') && !PendlikStorage.waiting(), {timeout: WAIT});
async function clickButton(page, caption, label) {
    const dialog = await page.evaluateHandle((c) => [...document.querySelectorAll('dialog[open]')]
        .find((d) => d.querySelector('.caption span').textContent === c), caption);
    const button = await page.evaluateHandle((d, l) => [...d.querySelectorAll('.client button')]
        .find((b) => b.textContent === l), dialog, label);
    await button.click();
}

// Waits until the runner has left cell 0 of a running round.
const running = (page) => page.waitForFunction(() => /B/.test(window.__cells().slice(1)),
                                               {timeout: WAIT});

// One hit and a miss; the end-of-game box closed (with `boxKey`): the name dialog opens.
async function scoreOne(page, boxKey = 'Enter') {
    await pressWhenRunnerOn(page, 10);
    await page.waitForFunction(() => window.__cells()[0] === 'B', {timeout: WAIT});
    await pressWhenRunnerOn(page, 4);
    await waitDialog(page, 'Pendlik');
    await page.keyboard.press(boxKey);
    await waitDialog(page, 'Zadejte jméno');
}

// The context menu, opened with the right button on the strip.
async function openMenu(page) {
    const box = await gameBox(page);
    await page.mouse.click(box.left + box.width / 2, box.top + 5, {button: 'right'});
    await page.waitForSelector('#menu:not([hidden])', {timeout: WAIT});
}
async function menuCommand(page, caption) {
    await openMenu(page);
    const item = await page.waitForSelector(`#menu:not([hidden]) .item ::-p-text(${caption})`,
                                            {timeout: WAIT});
    await item.click();
}

const TABLE = 'Tabulka  nejlepších hráčů';

module.exports = {WAIT, TABLE, cellReader, timerCounter, shown, gameBox, cells, openDialogs, waitDialog,
                  noDialog, clickButton, pressWhenRunnerOn, running, scoreOne, openMenu,
                  menuCommand};
