// The page in a browser that lets the site keep no data (Chromium's
// "block sites from saving data", as a player may set it): localStorage and
// IndexedDB both refuse. The page's own choices still work for the visit
// (the picture's scaling redraws it at once, the controllers switch goes on
// and off) with no uncaught error, the game plays, and Done stops the game
// with "Disk full", as a disk that cannot take the file does on the desktop.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { listenForProblems, Session, scalePicture, start } = require('./page_session.js');

// A new profile whose settings block every site from keeping data.
function launchRefusingStorage(executablePath, work) {
  const profile = fs.mkdtempSync(path.join(work, 'profile-refusing-'));
  fs.mkdirSync(path.join(profile, 'Default'));
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
                   JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  return puppeteer.launch({
    executablePath, headless: true, userDataDir: profile,
    args: ['--no-sandbox', '--no-first-run', '--disable-gpu'],
  });
}

async function refusedStorage(options) {
  const browser = await launchRefusingStorage(options.browser, options.work);
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    listenForProblems(page, problems, 'storage refused');
    const game = new Session(page, options, 'refused');
    await start(page, options.url);
    const storageRefuses = await page.evaluate(() => {
      try { localStorage.getItem('volmark-scale'); return false; } catch (error) { return error.name === 'SecurityError'; }
    });
    if (!storageRefuses) throw new Error('the browser lets the page use localStorage: the profile does not refuse site data');
    await game.expectMenu(1);
    const sharp = (await scalePicture(page, 'sharp')).canvas;
    const even = (await scalePicture(page, 'even')).canvas;
    if (sharp !== '320x200' || even !== '1280x1000') {
      throw new Error(`the picture's scaling did not redraw: the canvas was ${sharp} (sharp) and ${even} (even)`);
    }
    await page.click('#controllers');
    await page.click('#controllers');
    await page.focus('#screen');
    if (problems.length) throw new Error(`the page failed with storage refused:\n${problems.join('\n')}`);
    await game.openOptions();
    await game.done();
    try {
      await page.waitForFunction(() => window.volmark.consoleText().includes('Disk full'), { timeout: 5000 });
    } catch (error) {
      const text = await page.evaluate(() => window.volmark.consoleText());
      throw new Error(`Done with storage refused did not stop with "Disk full":\n${text}`);
    }
    await game.tap('KeyX');
    await page.waitForFunction(() => window.volmark.endStatus !== null, { timeout: 5000 });
  } finally {
    await browser.close();
  }
  if (problems.length) throw new Error(`the developer console showed errors with storage refused:\n${problems.join('\n')}`);
}

module.exports = { refusedStorage };
