// What comes to the page from outside the game: reloads, Back and Forward, a second tab, and
// the stored table lowered as another tab would.
'use strict';
const {sleep} = require('./common');

class Outside {
    async reloaded(e) {
        await sleep(500);
        const url = this.page.url();
        this.note(`the page loaded anew at ${url} (${String(e.message).split('\n')[0]})`);
        ++this.counts.reloads;
        if (!url.startsWith(this.chromium.url)) await this.page.goto(this.chromium.url);
        await this.settle(this.page);
    }

    async reload() {
        this.note('reload');
        ++this.counts.reloads;
        await this.page.reload();
        await this.settle(this.page);
    }

    async backForward() {
        this.note('away and Back');
        ++this.counts.backForward;
        await this.page.goto('about:blank');
        await this.page.goBack();
        await this.settle(this.page);
        if (this.roll.chance(0.5)) {
            this.note('Forward and Back');
            await this.page.goForward();
            await this.page.goBack();
            await this.settle(this.page);
        }
        await this.answers();
    }

    // A second tab of the game beside this one: a few actions of its own, a game named at the
    // same time as this tab's when both can, then it closes.
    async secondTab() {
        this.note('second tab');
        ++this.counts.secondTabs;
        const other = await this.context.newPage();
        try {
            await this.open(other);
            await this.page.bringToFront();
            if (this.roll.chance(0.5)) {
                this.note('both tabs play and name at once');
                const earlier = this.saved.slice();
                await Promise.all(
                    [this.playAndName(this.page, earlier), this.playAndName(other, earlier)]);
                // Both saves have ended: the store holds both rows and every earlier one.
                const stored = await this.page.evaluate(() => window.__chaos.stored());
                this.checkTable(stored.rows);
            }
        } finally {
            await other.close();
        }
    }

    // Lowers the stored table from outside when its last row would keep a game of `score`
    // points out, then reloads the page so that it reads the table anew: the rows recorded as
    // saved keep the scores they now have.
    async makeRoom(score) {
        const before = await this.page.evaluate(() => window.__chaos.stored());
        if (before.count === 20 && before.rows[9].score < score) return;
        if (before.count === 0) return;
        ++this.counts.lowered;
        if (before.count !== 20 || this.roll.chance(0.3)) {
            this.note('outside: table emptied for room');
            await this.page.evaluate(() => window.__chaos.change({}, true));
        } else {
            const from = 5 + this.roll.below(6);
            this.note(`outside: scores of rows ${from} to 10 set to 0`);
            const set = {};
            for (let k = from; k <= 10; ++k) set[`pendlik.table.b${k % 10}`] = '473';
            await this.page.evaluate((values) => window.__chaos.change(values, false), set);
        }
        const after = await this.page.evaluate(() => window.__chaos.stored());
        this.saved = this.saved.flatMap((row) => {
            const now = after.rows.find((r) => r.name === row.name);
            return now ? [{name: row.name, score: now.score}] : [];
        });
        await this.reload();
    }
}

module.exports = {Outside};
