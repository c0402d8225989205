// The settings files the browser keeps for the site (IndexedDB "volmark",
// store "settings", one entry per file name), each case in a browser of its
// own with a new profile:
//   - two tabs: the options screen of a tab opened before the other tab's
//     Done shows what that Done stored, and its own Done keeps the rows it
//     did not touch as the other tab left them;
//   - one Done is stored whole or not at all: when the store refuses its
//     delay.cfg, the page found after a reload has neither of its files;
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
  await damagedFileNamedBesideTheStop(options);
}

module.exports = { keptSettings, twoTabsShareTheSettings, aDoneIsKeptWholeOrNotAtAll,
  damagedFileNamedBesideTheStop, keepText, keptText };
