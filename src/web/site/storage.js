// The game's settings and table in the browser's IndexedDB: the database
// "pendlik", one object store "values" holding text by the game's own keys
// ("pendlik.nastav.lupa", "pendlik.anastav.left", "pendlik.anastav.top",
// "pendlik.table.n1" … "pendlik.table.b0").
//
// Every tab of the game sees the same database, and the browser keeps each of
// its transactions whole: a write of the table or of the place is one
// read-write transaction, so that it lands whole or not at all. A save of the
// table re-reads, merges and writes it while it holds the Web Lock
// "pendlik.table", which every tab of the site shares: a second tab saving at
// the same instant waits for the first to end, though never longer than
// TURN_MS (a tab that holds the lock may hang): then its save is refused, as
// the desktop's is when its turn does not come, and the store is left as it
// was. A start never waits for the lock at all.
//
// All values are read into `values` before the program starts, so a read is
// never a round trip; a save reads the table again once, under the lock.
'use strict';

const PendlikStorage = (() => {
    const S = {};
    const NAME = 'pendlik';
    const STORE = 'values';
    const LOCK = 'pendlik.table';
    const TABLE = 'pendlik.table.';
    // What the earlier version kept in localStorage, carried over once.
    const OLD_KEYS = ['pendlik.nastav.lupa', 'pendlik.anastav.left', 'pendlik.anastav.top'];
    for (const kind of ['n', 'b']) {
        for (const k of [1, 2, 3, 4, 5, 6, 7, 8, 9, 0]) OLD_KEYS.push(TABLE + kind + k);
    }

    let db = null;            // null: the database cannot be opened, nothing is written
    let values = new Map();   // key → text, as last read or written
    let fresh = false;        // values were read in this very task
    let release = null;       // ends the lock this tab holds
    let refusedTurn = false;  // the lock did not come in time: this turn writes nothing
    let waits = 0;            // store calls the program waits on

    // A value that is not text (put there by something else) counts as missing.
    function keep(map, key, value) {
        if (typeof key === 'string' && typeof value === 'string') map.set(key, value);
    }

    function request(r) {
        return new Promise((resolve, reject) => {
            r.onsuccess = () => resolve(r.result);
            r.onerror = () => reject(r.error);
        });
    }

    function done(tx) {
        return new Promise((resolve, reject) => {
            tx.oncomplete = () => resolve();
            tx.onabort = () => reject(tx.error);
        });
    }

    // Every value, read in one transaction. A read the browser refuses leaves
    // what was known.
    async function readAll() {
        try {
            const tx = db.transaction(STORE, 'readonly');
            const store = tx.objectStore(STORE);
            const [keys, texts] = await Promise.all([request(store.getAllKeys()),
                                                     request(store.getAll())]);
            const map = new Map();
            keys.forEach((key, i) => keep(map, key, texts[i]));
            values = map;
        } catch (e) {
            // not readable now: the values known stay
        }
    }

    // The database, or null when it cannot be opened (or does not answer
    // within OPEN_MS: the game does not wait on it for ever). It is opened at
    // whatever version it has (another page of the site may have moved it
    // on), and given the store when it has none. Another page that needs it
    // closed (to move it to a later version, or to delete it) has it closed
    // at once, and it is opened again behind that page's change (reopen()):
    // meanwhile the store's calls wait for it (ready()).
    const OPEN_MS = 10000;
    function openAt(version) {
        return new Promise((resolve, reject) => {
            const r = version === undefined ? indexedDB.open(NAME) : indexedDB.open(NAME, version);
            r.onupgradeneeded = () => {
                if (!r.result.objectStoreNames.contains(STORE)) r.result.createObjectStore(STORE);
            };
            r.onsuccess = () => resolve(r.result);
            r.onerror = () => reject(r.error);
            // Blocked by a page that keeps it open: the open goes on once that page lets go.
            r.onblocked = () => {};
        });
    }
    async function openWithStore() {
        const opened = await openAt();
        if (opened.objectStoreNames.contains(STORE)) return opened;
        const version = opened.version + 1;
        opened.close();
        return openAt(version);
    }
    let opening = null;  // the open under way, resolving to the database or null
    function open() {
        const attempt = new Promise((resolve) => {
            setTimeout(() => resolve(null), OPEN_MS);
            // (Without IndexedDB here, or refused: null.)
            openWithStore().then((opened) => {
                opened.onversionchange = () => {
                    opened.close();
                    if (db === opened) reopen();
                };
                // An open that answered after OPEN_MS is still taken.
                if (!db) db = opened;
                resolve(db === opened ? opened : (opened.close(), db));
            }, () => resolve(null));
        });
        opening = attempt;
        attempt.then(() => {
            if (opening === attempt) opening = null;
        });
        return attempt;
    }
    function reopen() {
        db = null;
        open();
    }
    // The database once an open under way has answered.
    async function ready() {
        if (!db && opening) await opening;
        return db;
    }

    function oldValues() {
        const map = new Map();
        for (const key of OLD_KEYS) {
            try {
                keep(map, key, localStorage.getItem(key));
            } catch (e) {
                // storage disabled, or this value unreadable: missing
            }
        }
        return map;
    }

    // On the first start of this version: what localStorage holds under the
    // game's keys goes into the database, in one transaction, only while the
    // database holds nothing. localStorage is left as it is.
    async function carryOver() {
        const old = oldValues();
        if (!old.size) return;
        try {
            const tx = db.transaction(STORE, 'readwrite');
            const store = tx.objectStore(STORE);
            const finished = done(tx);
            const count = await request(store.count());
            if (count === 0) {
                for (const [key, value] of old) store.put(value, key);
            }
            await finished;
        } catch (e) {
            // not carried over now: the next start tries again
        }
    }

    // Settings whose write has not landed yet are kept in localStorage, at
    // once, under SETTLING as {key: text}: those the program foresees (the
    // place a drag left, written at the close) and those being written. A
    // browser closed whole as the page closes drops the database's write of
    // the close, and the next start folds what is kept into the database. A
    // write that lands, or that the browser refuses (and the player is told),
    // lets its values go.
    const SETTLING = 'pendlik.settling';
    function settling() {
        const map = new Map();
        try {
            const kept = JSON.parse(localStorage.getItem(SETTLING) || '{}');
            if (kept && typeof kept === 'object') {
                for (const [key, value] of Object.entries(kept)) keep(map, key, value);
            }
        } catch (e) {
            // storage disabled, or the record damaged: nothing kept
        }
        return map;
    }
    function keepSettling(kept) {
        try {
            if (kept.size) {
                localStorage.setItem(SETTLING, JSON.stringify(Object.fromEntries(kept)));
            } else {
                localStorage.removeItem(SETTLING);
            }
        } catch (e) {
            // not kept: the database's write goes on as it would without
        }
    }
    function settlingStarts(entries) {
        const kept = settling();
        for (const [key, value] of entries) kept.set(key, value);
        keepSettling(kept);
    }
    function settlingEnds(entries) {
        const kept = settling();
        for (const [key, value] of entries) if (kept.get(key) === value) kept.delete(key);
        keepSettling(kept);
    }
    async function foldSettling() {
        const kept = [...settling()];
        if (!kept.length) return;
        // The player's latest, whether or not the database takes them now.
        for (const [key, value] of kept) values.set(key, value);
        const tx = startWrite(kept, {});
        if (!tx) return;  // kept for a later start
        try {
            await done(tx);
            settlingEnds(kept);
        } catch (e) {
            // kept for a later start
        }
    }

    // Before the program starts: the database opened, the old values carried
    // over, everything read, and the settings a closed browser left folded in.
    async function load() {
        await open();
        if (db) {
            await carryOver();
            await readAll();
            await foldSettling();
        } else {
            values = oldValues();  // shown, though nothing can be written
        }
        fresh = true;
        setTimeout(() => { fresh = false; });
    }

    // The value under key as UTF-16 on the program's heap (freed there), or 0
    // when it is missing.
    S.get = (key) => {
        if (!values.has(key)) return 0;
        const text = values.get(key);
        const at = Module._malloc((text.length + 1) * 2);
        const heap = Module.HEAPU16;
        for (let i = 0; i < text.length; ++i) heap[(at >> 1) + i] = text.charCodeAt(i);
        heap[(at >> 1) + text.length] = 0;
        return at;
    };

    // Starts one read-write transaction of the entries ([key, text] pairs).
    // Gives it, or null when the browser refuses it at once (it is then
    // aborted). `refused` is set to the index of the entry refused.
    function startWrite(entries, refused) {
        if (!db) return null;
        let tx;
        try {
            tx = db.transaction(STORE, 'readwrite');
        } catch (e) {
            return null;
        }
        const store = tx.objectStore(STORE);
        try {
            entries.forEach(([key, value], i) => {
                refused.at = i;
                store.put(value, key).onerror = () => {
                    if (refused.failed === undefined) refused.failed = i;
                };
            });
            if (tx.commit) tx.commit();
        } catch (e) {
            try {
                tx.abort();
            } catch (ignored) {
                // already ended
            }
            return null;
        }
        return tx;
    }

    // A save waits for the lock and for the database, both answered later, and
    // a tab closed meanwhile would lose its row. So the row is kept first in
    // localStorage, which has written it when the call returns, under
    // "pendlik.pending.<id>" as "<score> <name>", and the next start saves it.
    // A write of the table lists the ids it saved under "pendlik.saved" in the
    // same transaction, so that no row is saved twice.
    const PENDING = 'pendlik.pending.';
    const SAVED = 'pendlik.saved';
    const SAVED_KEPT = 32;
    let current = '';      // the row this tab is saving
    let finishing = [];    // rows left by other saves, saved in this turn
    let landed = false;    // a write of the table landed in this turn

    function pendingKeys() {
        const keys = [];
        try {
            for (let i = 0; i < localStorage.length; ++i) {
                const key = localStorage.key(i);
                if (key && key.startsWith(PENDING)) keys.push(key);
            }
        } catch (e) {
            // storage disabled: nothing was kept either
        }
        return keys;
    }

    function forget(ids) {
        for (const id of ids) {
            try {
                localStorage.removeItem(PENDING + id);
            } catch (e) {
                // left for a later start, which finds it saved
            }
        }
    }

    function savedIds() {
        return (values.get(SAVED) || '').split(' ').filter((id) => id);
    }

    const ownRow = () => (current ? [current] : []);

    // The entries with the ids of this turn's rows added to the saved list.
    function withSaved(entries) {
        const ids = finishing.concat(ownRow());
        if (!ids.length) return entries;
        const list = savedIds().filter((id) => !ids.includes(id)).concat(ids);
        return entries.concat([[SAVED, list.slice(-SAVED_KEPT).join(' ')]]);
    }

    S.keepPending = (name, score) => {
        const bytes = crypto.getRandomValues(new Uint32Array(2));
        const id = Date.now().toString(36) + bytes[0].toString(36) + bytes[1].toString(36);
        try {
            localStorage.setItem(PENDING + id, score + ' ' + name);
            current = id;
        } catch (e) {
            current = '';  // not kept: the save goes on as it would without
        }
    };

    // Rows left by saves that never landed, read under the lock into `left`
    // as [name, score] pairs; gives their count. Those the table already holds
    // are let go at once, and a record that does not read as a row is dropped.
    let left = [];
    S.pendingName = (i) => left[i][0];
    S.pendingScore = (i) => left[i][1];
    S.pending = () => {
        // Without the turn they wait for a later one.
        if (refusedTurn) return (left = []).length;
        const saved = savedIds();
        const rows = [];
        finishing = [];
        for (const key of pendingKeys()) {
            const id = key.slice(PENDING.length);
            let text = null;
            try {
                text = localStorage.getItem(key);
            } catch (e) {
                continue;
            }
            const match = /^(-?\d{1,10}) ([\s\S]*)$/.exec(text || '');
            const score = match ? Number(match[1]) : NaN;
            if (saved.includes(id) || !Number.isInteger(score) || score !== (score | 0)) {
                forget([id]);
                continue;
            }
            finishing.push(id);
            rows.push([match[2], score]);
        }
        left = rows;
        return rows.length;
    };

    // The end of a turn of the table, written or refused: this tab's row is let
    // go (the player has seen the table or the error), the rows left by others
    // once they are saved.
    S.turnEnded = () => {
        forget(landed ? finishing.concat(ownRow()) : ownRow());
        current = '';
        finishing = [];
        landed = false;
        refusedTurn = false;
    };

    // Settings: written at once, without waiting (the page may be going away).
    // False when the browser refuses them at once. The values known follow once
    // the transaction has landed, so that a later refusal leaves them true.
    let landing = Promise.resolve(true);
    S.writeNow = (entries) => {
        const tx = startWrite(entries, {});
        if (!tx) return false;
        settlingStarts(entries);
        landing = new Promise((resolve) => {
            tx.addEventListener('complete', () => {
                for (const [key, value] of entries) values.set(key, value);
                settlingEnds(entries);
                resolve(true);
            });
            tx.addEventListener('abort', () => {
                settlingEnds(entries);
                resolve(false);
            });
        });
        return true;
    };
    S.foresee = (entries) => settlingStarts(entries);
    // Whether the last of those writes landed, once the browser has said:
    // one refused only as it commits (the disk full) is reported then.
    S.settled = () => landing;

    // Whether the program may wait on the store now: not while another call of
    // the program waits (a modal dialog).
    S.canWait = () => typeof Asyncify === 'undefined' || !Asyncify.currData;
    // Whether the program waits on the store now.
    S.waiting = () => waits > 0;

    async function waited(work) {
        ++waits;
        try {
            return await work();
        } finally {
            --waits;
        }
    }

    // Whether the lock is this tab's now: waited for up to `patience` ms (at
    // once or not at all for 0). A lock that does not come leaves nothing
    // queued behind it.
    const TURN_MS = 5000;
    function takeLock(patience) {
        return new Promise((resolve) => {
            let options;
            try {
                options = patience > 0 ? {signal: AbortSignal.timeout(patience)} : {ifAvailable: true};
            } catch (e) {
                options = {ifAvailable: true};  // no AbortSignal.timeout here
            }
            navigator.locks.request(LOCK, options, (lock) => {
                if (!lock) {
                    resolve(false);
                    return undefined;
                }
                return new Promise((free) => {
                    release = free;
                    resolve(true);
                });
            }).catch(() => resolve(false));
        });
    }

    // Takes the lock (waiting TURN_MS at most, or not at all for the start),
    // then reads every value again, whether the lock came or not.
    S.lock = (start) => waited(async () => {
        refusedTurn = false;
        if (!(await ready())) return;
        if (navigator.locks) refusedTurn = !(await takeLock(start ? 0 : TURN_MS));
        await readAll();
    });
    // How a turn begins: FRESH, in the very task in which the start read every
    // value (no lock); START, at the start with rows left by a cut-off save to
    // finish (the lock if it is free now); or WAIT, as any save.
    const FRESH = 0, START = 1, WAIT = 2;
    S.turnKind = () => {
        const was = fresh;
        fresh = false;
        if (!was) return WAIT;
        return pendingKeys().length ? START : FRESH;
    };
    S.unlock = () => {
        if (release) release();
        release = null;
    };

    // The table's values in one transaction, waited on. Gives -1 when written,
    // else the index of the value refused (the first when the whole
    // transaction was).
    S.writeTable = (table) => waited(async () => {
        if (refusedTurn) return 0;  // another tab holds the turn
        const entries = withSaved(table);
        const refused = {};
        const tx = startWrite(entries, refused);
        // A refusal of the saved list is named as the table's last value.
        const named = (i) => Math.min(i || 0, table.length - 1);
        if (!tx) return named(refused.at);
        try {
            await done(tx);
        } catch (e) {
            return named(refused.failed);
        }
        for (const [key, value] of entries) values.set(key, value);
        landed = true;
        return -1;
    });

    // The program starts once every value is read (life.js made Module).
    Module.preRun = [].concat(Module.preRun || [], () => {
        addRunDependency('pendlik-storage');
        load().then(() => removeRunDependency('pendlik-storage'));
    });

    return S;
})();
