// The settings files the browser keeps for the site (IndexedDB "volmark",
// store "settings", one entry per file name), each case in a browser of its
// own with a new profile:
//   - two tabs: the options screen of a tab opened before the other tab's
//     Done shows what that Done stored, and its own Done keeps the rows it
//     did not touch as the other tab left them;
//   - one Done is stored whole or not at all: when the store refuses its
//     delay.cfg, the page found after a reload has neither of its files;
//   - a kept options.cfg that cannot be read is said before the menu, Done
//     asks before it writes over it, and the notice's restore forgets it;
//   - a damaged kept delay.cfg stops the game; beside the console's text the
//     page shows the line naming the file and why, and its restore puts the
//     shipped file back.
'use strict';
const { launchBrowser, sleep } = require('./site_page.js');
const { DELAY_AND_DONE, OPTIONS_TOP, listenForProblems, optionsScreen, optionsTop, Session, start } =
  require('./page_session.js');

// Runs `work` in the page on the site's settings store, opened as the page
// opens it; resolves with what `work` returns for the store.
function onStore(page, mode, work, ...values) {
  return page.evaluate((mode, workText, values) => new Promise((resolve, reject) => {
    const request = indexedDB.open('volmark', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('settings');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const database = request.result;
      const transaction = database.transaction('settings', mode);
      const result = new Function('store', 'values', workText)(transaction.objectStore('settings'), values);
      transaction.oncomplete = () => { database.close(); resolve(result && 'result' in result ? result.result : undefined); };
      transaction.onerror = transaction.onabort = () => { database.close(); reject(transaction.error); };
    };
  }), mode, work, values);
}

// Puts `text` (as bytes) into the store as the kept copy of `name`.
const keepText = (page, name, text) =>
  onStore(page, 'readwrite', 'store.put(new TextEncoder().encode(values[1]), values[0]);', name, text);

// The kept copy of `name` as text, or null when none is kept.
async function keptText(page, name) {
  const bytes = await onStore(page, 'readonly', 'return store.get(values[0]);', name);
  return bytes === undefined ? null : Buffer.from(Object.values(bytes)).toString('latin1');
}

async function withPage(options, name, work) {
  const browser = await launchBrowser(options.browser, options.work);
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    listenForProblems(page, problems, name);
    await work(new Session(page, options, name), browser);
  } finally {
    await browser.close();
  }
  if (problems.length) throw new Error(`the developer console showed errors:\n${problems.join('\n')}`);
}

// The options screen's first row (Terrain type) changed by SPACE from Tile
// to Single color, and Done.
async function chooseSingleColour(game) {
  await game.openOptions('Tile');
  await game.tap('Space');
  await game.expect('terrain-changed', 5, OPTIONS_TOP, optionsTop('Single color'));
  await game.done();
  await game.expectMenu(1);
}

async function twoTabsShareTheSettings(options) {
  await withPage(options, 'first-tab', async (first, browser) => {
    await start(first.page, options.url);
    const secondPage = await browser.newPage();
    await secondPage.setViewport({ width: 1280, height: 900 });
    const second = new Session(secondPage, options, 'second-tab');
    await start(secondPage, options.url);
    await chooseSingleColour(second);
    await first.page.bringToFront();
    await first.page.focus('#screen');
    await first.expectMenu(1);
    await first.openOptions('Single color');
    await first.done();
    await first.expectMenu(1);
    const kept = await keptText(first.page, 'options.cfg');
    if (!kept.startsWith(' 0 ,')) throw new Error(`the first tab's Done stored its own old terrain back: "${kept}"`);
    console.log('two tabs: the first sees the second\'s Done on its options screen, and its own Done keeps it');
  });
}

// The store refuses the delay.cfg of a Done (as when the browser's quota
// runs out between two writes): that Done leaves nothing kept, so the page
// after a reload finds the shipped terrain beside the shipped delay.
async function aDoneIsKeptWholeOrNotAtAll(options) {
  await withPage(options, 'whole-done', async (game) => {
    const { page } = game;
    await page.evaluateOnNewDocument(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (value, key) {
        if (key === 'delay.cfg' && sessionStorage.getItem('refuse-delay') === 'yes') {
          throw new DOMException('the quota is used up', 'QuotaExceededError');
        }
        return put.call(this, value, key);
      };
    });
    await start(page, options.url);
    await page.evaluate(() => sessionStorage.setItem('refuse-delay', 'yes'));
    await game.openOptions('Tile');
    await game.tap('Space');
    for (let i = 0; i < 6; ++i) await game.tap('ArrowDown');
    await game.tap('Enter');
    await game.expect('both-changed', 5, DELAY_AND_DONE, optionsScreen(7, 9000));
    await game.tap('ArrowDown');
    await game.tap('Space');
    await page.waitForFunction(() => window.volmark.consoleText().includes('Disk full'), { timeout: 5000 });
    await page.evaluate(() => sessionStorage.removeItem('refuse-delay'));
    await start(page, options.url);
    await game.openOptions('Tile');
    await game.done();
    await game.expectMenu(1);
    console.log('one Done: with its delay.cfg refused by the store, its options.cfg is not kept either');
  });
}

// Whether the page's question is shown, and its text.
const question = (page) => page.evaluate(() => {
  const box = document.getElementById('question');
  return box.hidden ? null : document.getElementById('question-text').textContent;
});

async function answer(page, button, expected) {
  const text = await question(page);
  if (text === null || !text.includes(expected)) throw new Error(`the page asks "${text}", not about "${expected}"`);
  await page.click(button);
  await page.focus('#screen');
}

async function waitForQuestion(page, what) {
  try {
    await page.waitForFunction(() => !document.getElementById('question').hidden, { timeout: 5000 });
  } catch (error) {
    throw new Error(`no question ${what}`);
  }
}

// A kept options.cfg that cannot be read (what is stored is no file's
// bytes, as an older or newer page might have left it): a notice before
// the menu offers the shipped file; played with the shipped one, Done asks
// before it writes over the kept copy, which stays as it was when the player
// keeps it; the restore of the notice forgets it. Every write is a durable
// one, and the page asks the browser to keep its storage.
async function unreadableKeptFile(options) {
  await withPage(options, 'unreadable', async (game) => {
    const { page } = game;
    await page.evaluateOnNewDocument(() => {
      window.writes = [];
      const transaction = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (names, mode, settings) {
        if (mode === 'readwrite') window.writes.push(settings && settings.durability);
        return transaction.call(this, names, mode, settings);
      };
      window.persistAsked = 0;
      if (navigator.storage) navigator.storage.persist = async () => { ++window.persistAsked; return false; };
    });
    const plantUnreadable = () => onStore(page, 'readwrite', 'store.put("1, 150", "options.cfg");');
    await start(page, options.url);
    await plantUnreadable();
    await page.goto(options.url, { waitUntil: 'load' });
    await waitForQuestion(page, 'before the menu about the kept options.cfg');
    await sleep(500);
    if (await page.evaluate(() => window.volmark.firstPictureMs) !== null) throw new Error('the menu came before the notice was answered');
    await answer(page, '#question-no', 'options.cfg kept in this browser cannot be read');
    await page.waitForFunction(() => window.volmark.firstPictureMs != null, { timeout: 10000 });
    await game.expectMenu(1);
    await game.openOptions('Tile');
    await game.done();
    await waitForQuestion(page, 'at Done before writing over the kept options.cfg');
    await answer(page, '#question-no', 'Write the new settings over it?');
    await game.expectMenu(1);
    if (await onStore(page, 'readonly', 'return store.get("options.cfg");') !== '1, 150') {
      throw new Error('Done wrote over the kept options.cfg that could not be read, though told to keep it');
    }
    if (await keptText(page, 'delay.cfg') === null) throw new Error('Done did not keep the delay.cfg beside the unreadable options.cfg');
    await game.openOptions('Tile');
    await game.done();
    await waitForQuestion(page, 'at the second Done');
    await answer(page, '#question-yes', 'Write the new settings over it?');
    await game.expectMenu(1);
    const kept = await keptText(page, 'options.cfg');
    if (kept === null || !kept.startsWith(' 1 ,')) throw new Error(`Done told to write over it kept "${kept}"`);
    const { writes, persistAsked } = await page.evaluate(() => ({ writes: window.writes, persistAsked: window.persistAsked }));
    if (writes.length === 0 || writes.some((durability) => durability !== 'strict')) {
      throw new Error(`the page's writes asked for durability ${JSON.stringify(writes)}, not all "strict"`);
    }
    if (persistAsked !== 1) throw new Error(`the page asked the browser to keep its storage ${persistAsked} times, not once`);

    await plantUnreadable();
    await page.goto(options.url, { waitUntil: 'load' });
    await waitForQuestion(page, 'before the menu the second time');
    await page.click('#question-yes');
    await page.waitForNavigation({ waitUntil: 'load' });
    await page.waitForFunction(() => window.volmark && window.volmark.firstPictureMs != null, { timeout: 10000 });
    if (await question(page) !== null) throw new Error('after the restore the notice shows again');
    if (await keptText(page, 'options.cfg') !== null) throw new Error('the restore left the unreadable options.cfg kept');
    console.log('unreadable options.cfg: a notice before the menu, Done asks before writing over it, the restore forgets it');
  });
}

async function damagedFileNamedBesideTheStop(options) {
  await withPage(options, 'damaged', async (game) => {
    const { page } = game;
    await start(page, options.url);
    await keepText(page, 'delay.cfg', 'abc\r\n');
    await page.goto(options.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.volmark.consoleText().includes('Hit any key'), { timeout: 10000 });
    const consoleText = await page.evaluate(() => window.volmark.consoleText());
    await page.focus('#screen');
    await game.tap('KeyX');
    await page.waitForFunction(() => window.volmark.endStatus !== null, { timeout: 5000 });
    const shown = await page.evaluate(() => {
      const reason = document.getElementById('stop-reason');
      return { reason: reason.hidden ? null : reason.textContent, text: window.volmark.consoleText() };
    });
    if (shown.reason === null || !shown.reason.startsWith('volmark: ./data/delay.cfg: ')) {
      throw new Error(`after the stop the page shows no line naming the file (${shown.reason})`);
    }
    if (shown.text !== consoleText || shown.text.includes('./data/delay.cfg')) {
      throw new Error(`the console's text changed or names the file:\n${shown.text}`);
    }
    await page.click('#restore-settings');
    await page.waitForFunction(() => window.volmark && window.volmark.firstPictureMs != null, { timeout: 10000 });
    await page.focus('#screen');
    await game.expectMenu(1);
    if (await keptText(page, 'delay.cfg') !== null) throw new Error('the restore left the damaged delay.cfg kept');
    console.log(`damaged delay.cfg: "${shown.reason}" beside the stop's text; the restore starts with the shipped file`);
  });
}

async function keptSettings(options) {
  await twoTabsShareTheSettings(options);
  await aDoneIsKeptWholeOrNotAtAll(options);
  await unreadableKeptFile(options);
  await damagedFileNamedBesideTheStop(options);
}

module.exports = { keptSettings, twoTabsShareTheSettings, aDoneIsKeptWholeOrNotAtAll, unreadableKeptFile,
  damagedFileNamedBesideTheStop, keepText, keptText };
