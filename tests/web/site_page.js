// What the browser test (tests/web/browser_test.js) and the browser
// measurement (tools/measure_web.js) do alike with the game's page in
// headless Chromium, driven by puppeteer-core.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');

// The command line's --name value pairs.
function commandOptions(argv = process.argv) {
  const options = {};
  for (let i = 2; i + 1 < argv.length; i += 2) options[argv[i].slice(2)] = argv[i + 1];
  return options;
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The system's Chromium with a new profile in `work`: a first visit,
// nothing kept from before.
function launchBrowser(executablePath, work) {
  return puppeteer.launch({
    executablePath, headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')),
    args: ['--no-sandbox', '--no-first-run', '--disable-gpu'],
  });
}

// Waits for the game's first picture after a navigation and gives its
// screen the keyboard.
async function awaitGame(page) {
  await page.waitForFunction(() => window.volmark && window.volmark.firstPictureMs != null, { timeout: 10000 });
  await page.focus('#screen');
}

// The page's own PNG of its picture now.
async function pagePng(page) {
  return Buffer.from(await page.evaluate(async () => Array.from(await window.volmark.screenshot())));
}

// A key held for `ms`; a tap, as a person types, is 0.1 s.
async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}
const tap = (page, key) => hold(page, key, 100);

module.exports = { commandOptions, sleep, launchBrowser, awaitGame, pagePng, hold, tap };
