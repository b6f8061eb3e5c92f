// What a player reads of the page: the help text whole in whatever fonts the
// browser has.
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const {browserForTests} = require('./browser');
const play = require('./play');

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
