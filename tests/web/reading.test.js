// What a player reads and hears of the page: the help text whole in whatever
// fonts the browser has, and the names and roles the accessibility tree gives
// the game window, its menu, dialogs, fields and boxes.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests} = require('./browser');
const play = require('./play');

const {WAIT, TABLE} = play;
const HELP = 'Nápověda Pendlik 1.0';
const browser = browserForTests();

// A page with the game; `fontSize`: the page's letters that large.
async function openGame({fontSize = null} = {}) {
    const context = await browser.chromium.browser.createBrowserContext();
    browser.contexts.push(context);
    const page = await context.newPage();
    await page.evaluateOnNewDocument(play.cellReader);
    await page.goto(browser.chromium.url);
    await page.bringToFront();
    await play.shown(page);
    if (fontSize) await page.evaluate((size) => { document.body.style.fontSize = size; }, fontSize);
    return page;
}

async function openHelp(page) {
    const box = await play.gameBox(page);
    await page.mouse.click(box.left + 5, box.top + 8);  // the "?" at the strip's left end
    await play.waitDialog(page, HELP);
}

// The help field: its heights, whether it scrolls, how far it is narrowed and where it ends.
const helpField = (page) => page.$eval('dialog[open] .text', (text) => {
    const style = getComputedStyle(text);
    const box = text.getBoundingClientRect(), client = text.parentElement.getBoundingClientRect();
    return {scrollHeight: text.scrollHeight, clientHeight: text.clientHeight,
            scrolls: ['auto', 'scroll'].includes(style.overflowY), transform: style.transform,
            right: box.right - client.left};
});

test('the help text is shown whole: fitted to its field, or with a scroll bar', async (t) => {
    // The fonts of this machine (without Tahoma the text wraps to more lines than the field
    // holds), and letters so large that narrowing them enough would leave them unreadable.
    for (const [name, fontSize, scrolls] of [
        ["the machine's fonts", null, undefined],
        ['large letters', '20px', true],
    ]) {
        await t.test(name, async () => {
            const page = await openGame({fontSize});
            await openHelp(page);
            const field = await helpField(page);
            console.log(`${name}: ${JSON.stringify(field)}`);
            // Its right edge stays where the field's is (8 + 441), narrowed or not.
            assert.ok(Math.abs(field.right - 449) < 1, `${field.right}`);
            if (scrolls !== undefined) assert.equal(field.scrolls, scrolls);
            if (field.scrolls) {
                // At its own width, and its last line within reach.
                assert.equal(field.transform, 'none');
                assert.ok(field.scrollHeight > field.clientHeight);
                await page.$eval('dialog[open] .text', (text) => { text.scrollTop = text.scrollHeight; });
                assert.ok(await page.$eval('dialog[open] .text', (text) => text.scrollTop > 0));
            } else {
                assert.ok(field.scrollHeight <= field.clientHeight,
                          `${field.scrollHeight} > ${field.clientHeight}`);
            }
        });
    }
});

// Every node of the page's accessibility tree, depth first.
async function heard(page) {
    const all = [];
    const walk = (node) => {
        all.push(node);
        for (const child of node.children || []) walk(child);
    };
    walk(await page.accessibility.snapshot());
    return all;
}
const named = (nodes, role) => nodes.filter((n) => n.role === role).map((n) => n.name);
async function waitHeard(page, role, name) {
    let nodes = [];
    const until = Date.now() + WAIT;
    while (!(nodes = await heard(page)).some((n) => n.role === role && n.name === name)) {
        if (Date.now() > until) {
            assert.fail(`no ${role} "${name}" in ${nodes.map((n) => `${n.role} "${n.name}"`).join(', ')}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
    return nodes;
}

test('the game window, its menu, dialogs, fields and boxes are heard by name', async () => {
    const page = await openGame();
    // The strip by what it shows.
    assert.deepEqual(named(await heard(page), 'image'), ['Body: 0, série 1']);

    // The menu's lines as menu items (six, and a separator).
    await play.openMenu(page);
    const menu = (await heard(page)).find((n) => n.role === 'menu');
    assert.ok(menu, 'a menu');
    assert.deepEqual(menu.children.filter((n) => n.role === 'menuitem').map((n) => n.name),
                     ['Pause', 'Nová hra', 'Nastavení...', 'Tabulka...', 'Nápověda...', 'Konec']);
    await page.keyboard.press('Escape');

    // A dialog by its caption, its field by its label.
    await play.menuCommand(page, 'Nastavení...');
    let nodes = await waitHeard(page, 'dialog', 'Nastavení');
    assert.deepEqual(named(nodes, 'textbox'), ['Měřítko:']);
    await page.keyboard.press('Escape');  // leaves it open: its close box
    await page.click('dialog[open] .close');
    await play.noDialog(page);

    // A hit, heard once the round has ended; then a miss: the end box is an alert, its text
    // with it; the name dialog's field is named by its prompt.
    await play.pressWhenRunnerOn(page, 10);
    await waitHeard(page, 'image', 'Body: 1, série 1');
    await play.pressWhenRunnerOn(page, 4);
    nodes = await waitHeard(page, 'alertdialog', 'Pendlik');
    const box = nodes.find((n) => n.role === 'alertdialog');
    assert.match(box.description, /^Konec\. Tvůj dosažený interval: \d+ ms Body: 1 /);
    await page.keyboard.press('Enter');
    nodes = await waitHeard(page, 'dialog', 'Zadejte jméno');
    assert.deepEqual(named(nodes, 'textbox'),
                     ['Dosáhl jste umístění v tabulce nejlepších hráčů. Prosím zadejte své jméno:']);
    await page.keyboard.type('Eva');
    await page.keyboard.press('Enter');
    await waitHeard(page, 'dialog', TABLE.replace(/ +/g, ' '));  // a name's spaces run together
    await page.keyboard.press('Enter');
    await play.noDialog(page);

    await openHelp(page);
    await waitHeard(page, 'dialog', HELP);
});
