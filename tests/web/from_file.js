// The page opened as a file (file://), as a player may double-click the
// downloaded index.html: browsers let such a page load neither the module
// nor the data, so the game cannot start, and the page must say so where
// the player sees it, in the window without scrolling, instead of a black
// picture with the notice below the window's bottom.
'use strict';
const fs = require('fs');
const path = require('path');
const { launchBrowser, sleep } = require('./site_page.js');

// The page's files fetched from the served site into a folder of their own.
async function siteAsFiles(url, work) {
  const folder = fs.mkdtempSync(path.join(work, 'site-as-files-'));
  for (const name of ['index.html', 'volmark-page.js', 'volmark.css', 'icon.svg', 'volmark.js']) {
    const response = await fetch(new URL(name, url));
    if (!response.ok) throw new Error(`the site has no ${name} (${response.status})`);
    fs.writeFileSync(path.join(folder, name), Buffer.from(await response.arrayBuffer()));
  }
  return folder;
}

async function openedAsFile(options) {
  const folder = await siteAsFiles(options.url, options.work);
  const browser = await launchBrowser(options.browser, options.work);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(`file://${path.join(folder, 'index.html')}`, { waitUntil: 'load' });
    await sleep(500);  // the module's loading fails meanwhile
    const notice = await page.evaluate(() => {
      const warning = document.getElementById('file-warning');
      const box = warning.getBoundingClientRect();
      const seen = !warning.hidden && getComputedStyle(warning).display !== 'none' && box.height > 0 &&
        box.top >= 0 && box.bottom <= window.innerHeight;
      return { seen, text: warning.textContent.replace(/\s+/g, ' ').trim(), where: `${box.top}-${box.bottom} of ${window.innerHeight}` };
    });
    if (!notice.seen) throw new Error(`opened as a file, the page's notice is not in the window (${notice.where})`);
    if (!notice.text.includes('does not run from a file')) throw new Error(`opened as a file, the notice says "${notice.text}"`);
  } finally {
    await browser.close();
  }
}

module.exports = { openedAsFile };
