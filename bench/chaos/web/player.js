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
const {dice, Broken, sleep} = require('./common');
const {Moves} = require('./moves');
const {Outside} = require('./outside');
const {Promises} = require('./promises');
const {State, withParts} = require('./state');

const options = {
    site: null,
    seconds: 60,
    seed: Date.now() % 100000,
    out: null,
    report: null,
    trace: false
};
for (let i = 2; i < process.argv.length; ++i) {
    const name = process.argv[i].replace(/^--/, '');
    if (name === 'trace')
        options.trace = true;
    else
        options[name] = ['site', 'out', 'report'].includes(name) ? process.argv[++i] :
                                                                   Number(process.argv[++i]);
}
if (!options.site) {
    console.error(
        'usage: player.js --site DIR [--seconds N] [--seed N] [--out DIR] ' +
        '[--report BENCHMARKS.md] [--trace]');
    process.exit(2);
}

// The player: its state, what it does (moves.js), what it brings from outside (outside.js) and the
// promises it checks (promises.js), taking turns in its main loop.
class Player extends withParts
(State, Moves, Outside, Promises) {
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
                if (!/context was destroyed|navigat|Target closed|detached/i.test(
                        String(e.message)))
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
    const at = (m) =>
        `at ${((m.at - player.started) / 60000).toFixed(1)} min: JS heap ${mb(m.js)} MB, ` +
        `wasm memory ${mb(m.wasm)} MB`;
    const utc = new Date().toISOString().replace('T', ' ').slice(0, 16) + ' UTC';
    const cpus = os.cpus();
    const cpu = `${cpus.length} cores (${
        (cpus[0] || {model: '?'}).model.split(' ').slice(0, 2).join(' ')})`;
    const body = [
        `## The random player in the browser (\`bench/chaos/run --minutes ${
            Math.round(options.seconds / 60)} --program web\`)`,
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
    const player = new Player(chromium, dice(options.seed), options.trace);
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
        const report = [
            `broken: ${e instanceof Broken ? e.message : e.stack}`,
            `seed ${options.seed}, ${options.seconds} s`, '', 'the last actions:', ...player.log
        ].join('\n');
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
    console.log(
        `random player in the browser, seed ${options.seed}: ` +
        `${Math.round((Date.now() - started) / 1000)} s, ${c.actions} actions, ` +
        `${c.saves} saves checked, ${c.lowered} tables lowered, ${c.reloads} reloads, ` +
        `${c.backForward} Back/Forward, ` +
        `${c.secondTabs} second tabs, ${c.linkTabs} tabs a link opened, ` +
        `${c.modalInputs} keys behind a modal window` +
        (mem.length ? `, JS heap ${(mem[0].js / 1e6).toFixed(1)} → ` +
                 `${(mem[mem.length - 1].js / 1e6).toFixed(1)} MB` :
                      ''));
    if (options.report) writeReport(options.report, player, (Date.now() - started) / 1000, broken);
    console.log(status ? '0 passed, 1 failed' : '1 passed, 0 failed');
    process.exit(status);
}

main();
