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
// the same instant waits for the first to end.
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
    let waits = 0;            // store calls the program waits on
    let closeAfterWait = false;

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
    // within OPEN_MS: the game does not wait on it for ever).
    const OPEN_MS = 10000;
    function open() {
        return new Promise((resolve) => {
            setTimeout(() => resolve(null), OPEN_MS);
            let r;
            try {
                r = indexedDB.open(NAME, 1);
            } catch (e) {
                resolve(null);  // no IndexedDB here
                return;
            }
            r.onupgradeneeded = () => r.result.createObjectStore(STORE);
            r.onsuccess = () => {
                const opened = r.result;
                // A later version of the page needs the database: this one lets go.
                opened.onversionchange = () => {
                    opened.close();
                    if (db === opened) db = null;
                };
                resolve(opened);
            };
            r.onerror = () => resolve(null);
            r.onblocked = () => resolve(null);
        });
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

    // Before the program starts: the database opened, the old values carried
    // over, and everything read.
    async function load() {
        db = await open();
        if (db) {
            await carryOver();
            await readAll();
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

    // Settings: written at once, without waiting (the page may be going away).
    // False when the browser refuses them at once. The values known follow once
    // the transaction has landed, so that a later refusal leaves them true.
    S.writeNow = (entries) => {
        const tx = startWrite(entries, {});
        if (!tx) return false;
        tx.addEventListener('complete', () => {
            for (const [key, value] of entries) values.set(key, value);
        });
        return true;
    };

    // Whether the program may wait on the store now: not while another call of
    // the program waits (a modal dialog).
    S.canWait = () => typeof Asyncify === 'undefined' || !Asyncify.currData;
    S.waiting = () => waits > 0;

    async function waited(work) {
        ++waits;
        try {
            return await work();
        } finally {
            if (--waits === 0 && closeAfterWait) {
                closeAfterWait = false;
                setTimeout(() => Module._pendlik_page_closing());
            }
        }
    }

    // The page goes away while the program waits on the store: the close
    // follows once the wait has ended.
    S.closeAfterWait = () => {
        closeAfterWait = true;
    };

    // Takes the lock, then reads every value again. True when the values just
    // read at start are still current (nothing to wait for).
    S.lock = () => waited(async () => {
        if (!db) return;
        if (navigator.locks) {
            await new Promise((granted, failed) => {
                navigator.locks.request(LOCK, () => new Promise((resolve) => {
                    release = resolve;
                    granted();
                })).catch(failed);
            }).catch(() => {});
        }
        await readAll();
    });
    S.takeFresh = () => {
        const was = fresh;
        fresh = false;
        return was;
    };
    S.unlock = () => {
        if (release) release();
        release = null;
    };

    // The table's values in one transaction, waited on. Gives -1 when written,
    // else the index of the value refused (the first when the whole
    // transaction was).
    S.writeTable = (entries) => waited(async () => {
        const refused = {};
        const tx = startWrite(entries, refused);
        if (!tx) return refused.at || 0;
        try {
            await done(tx);
        } catch (e) {
            return refused.failed || 0;
        }
        for (const [key, value] of entries) values.set(key, value);
        return -1;
    });

    // The program starts once every value is read (life.js made Module).
    Module.preRun = [].concat(Module.preRun || [], () => {
        addRunDependency('pendlik-storage');
        load().then(() => removeRunDependency('pendlik-storage'));
    });

    return S;
})();
