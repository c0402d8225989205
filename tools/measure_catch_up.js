// A late joiner's catch-up in the page (tools/measure_catch_up.sh runs it):
// ROUNDS times, a new page in a browser context of its own opens the watch
// link of a room under way, catches up with the room's log at full speed,
// and says how many frames that took and how long (volmark.session.catchUp,
// from the log's first bytes to the log it has not yet played spanning
// 250 ms or less). One line per round: FRAMES MILLISECONDS.
//   node measure_catch_up.js --browser CHROMIUM --url WATCH_LINK --rounds N --work DIR
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { commandOptions } = require(path.join(__dirname, '..', 'tests', 'web', 'site_page.js'));

(async () => {
  const options = commandOptions();
  const browser = await puppeteer.launch({
    executablePath: options.browser, headless: true,
    userDataDir: fs.mkdtempSync(path.join(options.work, 'profile-')),
    args: ['--no-sandbox', '--no-first-run', '--disable-gpu', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
  try {
    for (let round = 0; round < Number(options.rounds); ++round) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(options.url);
      const handle = await page.waitForFunction(() => window.volmark && window.volmark.session &&
        (window.volmark.session.catchUp || window.volmark.session.phase === 'failed') &&
        { catchUp: window.volmark.session.catchUp, problem: window.volmark.session.problem }, { timeout: 120000 });
      const { catchUp, problem } = await handle.jsonValue();
      if (!catchUp) throw new Error(`the page did not enter the room: ${problem}`);
      console.log(`${catchUp.frames} ${catchUp.milliseconds.toFixed(1)}`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
})().catch((error) => {
  console.error(`measure_catch_up: ${error.message}`);
  process.exit(1);
});
