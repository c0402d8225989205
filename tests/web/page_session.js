// What the browser test's cases (browser_test.js and the cases it runs from
// the other files here) do alike with one page of the game: read its
// picture and judge it with the display tests' probe, wait for a screen,
// press keys, and listen for what the developer console says is an error.
'use strict';
const fs = require('fs');
const path = require('path');
const { decodePng, difference, shows } = require('./picture.js');
const { sleep, awaitGame, pagePng, hold, tap } = require('./site_page.js');

const HEADER = ['big:19:6:100:5:5:Volmark', 'plain:19:50:247:v1.0 alpha by pale_Quorn'];

function menuTexts(item) {
  const names = ['New game', 'Options', 'Change palette', 'Exit'];
  return [...HEADER, 'big:10:68:245:2:1:Main menu',
          ...names.map((name, i) => `plain:10:${85 + 10 * i}:${i + 1 === item ? 247 : 240}:${name}`)];
}

// The options screen's Delay and Done rows, `item` highlighted.
const optionsScreen = (item, delay) => {
  const colour = (i) => (i === item ? 247 : 240);
  return [`plain:10:140:${colour(7)}:Delay:  ${delay}`, `plain:10:150:${colour(8)}:Done`];
};
const DELAY_AND_DONE = [0, 138, 319, 158];
const OPTIONS_TOP = [0, 0, 319, 88];
const optionsTop = (terrain, highlighted = true) =>
  [...HEADER, 'big:10:65:247:2:1:Options', `plain:10:80:${highlighted ? 247 : 240}:Terrain type: ${terrain}`];

// Every error the page's developer console shows, and every uncaught error
// and failed request of the page, into `problems` as text.
function listenForProblems(page, problems, label = '') {
  const prefix = label ? `${label}: ` : '';
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`${prefix}console: ${message.text()}`); });
  page.on('pageerror', (error) => problems.push(`${prefix}page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`${prefix}request failed: ${request.url()}`));
}

class Session {
  // options: the browser test's command line (--probe, --palettes, --work, --keep).
  constructor(page, options, name = 'browser') {
    this.page = page;
    this.options = options;
    this.name = name;
  }

  async picture() {
    this.last = await pagePng(this.page);
    return decodePng(this.last);
  }

  keep(what) {
    if (this.last) fs.writeFileSync(path.join(this.options.keep, `${this.name}-${what}.png`), this.last);
  }

  async shows(rect, texts, palette = path.join(this.options.palettes, 'normal.pal')) {
    const picture = await this.picture();
    if (picture.width !== 320) return false;  // the text console
    return shows(this.options.probe, path.join(this.options.work, `${this.name}.xwd`), picture, palette, rect, texts);
  }

  // Waits up to `seconds` for the screen; fails with its picture kept.
  async expect(what, seconds, rect, texts, palette) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      if (await this.shows(rect, texts, palette)) return;
      await sleep(50);
    }
    this.keep(what);
    throw new Error(`${this.name}: ${what} did not show within ${seconds} s (its last picture: ${this.name}-${what}.png)`);
  }

  async expectMenu(item) { await this.expect(`menu-item-${item}`, 5, [0, 0, 319, 199], menuTexts(item)); }

  // From the main menu with New game highlighted to the options screen.
  async openOptions(terrain = 'Tile') {
    await this.tap('ArrowDown');
    await this.expectMenu(2);
    await this.tap('Space');
    await this.expect('options', 5, OPTIONS_TOP, optionsTop(terrain));
  }

  // From the options screen's first row: Up to Done, and SPACE on it.
  async done() {
    await this.tap('ArrowUp');
    await this.tap('Space');
  }

  tap(key) { return tap(this.page, key); }

  hold(key, ms) { return hold(this.page, key, ms); }
}

// Chooses the picture's scaling on the page as a player does and waits for
// it to be drawn; returns where the canvas stands ("left,top,width,height"
// in CSS pixels) and its own size ("WxH").
async function scalePicture(page, mode) {
  return page.evaluate(async (mode) => {
    const scale = document.getElementById('scale');
    scale.value = mode;
    scale.dispatchEvent(new Event('change'));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    const screen = document.getElementById('screen');
    return {
      place: ['left', 'top', 'width', 'height'].map((side) => parseFloat(screen.style[side])).join(),
      canvas: `${screen.width}x${screen.height}`,
    };
  }, mode);
}

// What the page's canvas shows, at the picture's own size (each enlarged
// pixel read at its middle), beside the page's PNG of the display memory,
// both taken in one animation frame after the page's drawing: null when the
// canvas shows the picture, else what differs (the page puts only what
// changed, and a change it left out stays on the canvas until that part
// changes again). The picture may change between the page's drawing and the
// look, as the turn marker turns: the look is tried again for up to 3 s.
async function canvasDifference(page) {
  let verdict = null;
  for (const end = Date.now() + 3000; Date.now() < end; await sleep(100)) {
    const { width, height, rgb, png } = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(async () => {
      const screen = document.getElementById('screen');
      const canvas = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      const bytes = await window.volmark.screenshot();  // the display memory, converted at once
      const view = new DataView(bytes.buffer, bytes.byteOffset);
      const width = view.getUint32(16), height = view.getUint32(20);  // the PNG's IHDR
      const across = screen.width / width, down = screen.height / height;
      let rgb = '', png = '';
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const at = ((y * down + (down >> 1)) * screen.width + x * across + (across >> 1)) * 4;
          rgb += String.fromCharCode(canvas[at], canvas[at + 1], canvas[at + 2]);
        }
      }
      for (const byte of bytes) png += String.fromCharCode(byte);
      resolve({ width, height, rgb: btoa(rgb), png: btoa(png) });
    })));
    verdict = difference({ width, height, rgb: Buffer.from(rgb, 'base64') }, decodePng(Buffer.from(png, 'base64')));
    if (verdict === null) return null;
  }
  return verdict;
}

// Loads the page at `url` and waits for the game's first picture; returns
// its time after navigation.
async function start(page, url) {
  await page.goto(url, { waitUntil: 'load' });
  await awaitGame(page);
  return page.evaluate(() => window.volmark.firstPictureMs);
}

module.exports = {
  HEADER, menuTexts, optionsScreen, DELAY_AND_DONE, OPTIONS_TOP, optionsTop, listenForProblems, Session, scalePicture,
  canvasDifference, start,
};
