// Debian's Chromium, headless, on the page's folder served from 127.0.0.1:
// what the browser tests, the benchmark and the random player start.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve} = require('./serve');

// puppeteer-core is installed by name into the build tree (PENDLIK_NODE_MODULES).
function puppeteer() {
    const modules = process.env.PENDLIK_NODE_MODULES;
    return require(modules ? path.resolve(modules, 'puppeteer-core') : 'puppeteer-core');
}

function launch(profile) {
    return puppeteer().launch({
        executablePath: process.env.PENDLIK_CHROMIUM || '/usr/bin/chromium',
        // Chromium's sandbox will not start as root; for any other user it stays on.
        args: ['--headless=new', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : []),
               '--disable-gpu', '--disable-background-networking', '--disable-component-update',
               '--disable-sync', '--no-first-run', `--user-data-dir=${profile}`,
               '--window-size=1024,768'],
        headless: false,  // the flag above says how
        defaultViewport: {width: 1024, height: 768},
    });
}

// Starts a server and a browser of their own; close() ends both and removes the profile.
// restart() closes the browser as a player does (all its windows at once) and starts it
// again on the same profile and server.
async function start(site) {
    const server = await serve(site);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pendlik-chromium-'));
    const chromium = {
        browser: await launch(profile),
        url: `http://127.0.0.1:${server.address().port}/`,
        async restart() {
            await chromium.browser.close();
            chromium.browser = await launch(profile);
        },
        async close() {
            await chromium.browser.close();
            await new Promise((resolve) => server.close(resolve));
            fs.rmSync(profile, {recursive: true, force: true});
        },
    };
    return chromium;
}

module.exports = {start};
