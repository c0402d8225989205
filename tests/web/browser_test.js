// The browser test proper (browser.sh prepares what it needs): the site in
// headless Chromium, played with real key events.
//
//   node browser_test.js --url URL --browser CHROMIUM --probe XWD_PROBE
//        --palettes DATA_DIR --desktop-menu PNG --work DIR --keep DIR
//
// In order: the main menu's picture (the page's screenshot PNG, and the file
// its Screenshot button downloads) equals the desktop program's F12 picture
// pixel for pixel; each scale mode puts the picture where the game's own
// geometry says; Up and Down move the highlight and SPACE chooses; the
// options screen's Delay is lowered and kept by Done, and after a reload the
// game starts with it; a two-player match is played to its result screen,
// the canvas showing the picture after its flights (even and sharp) and at
// the end; Exit shows the credits on the page and ends the program; and the
// developer console shows no error all along. Then, each in a browser of
// its own: the page with site data refused (refused_storage.js), the page
// opened as a file (from_file.js) and the settings the browser keeps
// (kept_settings.js).
// The time from navigation to the first picture is printed.
'use strict';
const fs = require('fs');
const path = require('path');
const { decodePng, difference } = require('./picture.js');
const { commandOptions, sleep, launchBrowser } = require('./site_page.js');
const { HEADER, optionsScreen, DELAY_AND_DONE, listenForProblems, Session, scalePicture, canvasDifference, start } =
  require('./page_session.js');
const { refusedStorage } = require('./refused_storage.js');
const { openedAsFile } = require('./from_file.js');
const { keptSettings } = require('./kept_settings.js');

const options = commandOptions();
const problems = [];  // what the developer console said that is an error

// The picture of the menu as the desktop program saves it with F12.
async function sameMenuAsDesktop(game) {
  const desktop = decodePng(fs.readFileSync(options['desktop-menu']));
  let verdict = 'no picture';
  for (const end = Date.now() + 5000; Date.now() < end; await sleep(50)) {
    verdict = difference(await game.picture(), desktop);
    if (verdict === null) return;
  }
  game.keep('menu');
  throw new Error(`the page's menu is not the desktop's F12 picture: ${verdict}`);
}

// The Screenshot button's download, the file a player gets, holds that
// same picture. The browser's own download events tell which step failed,
// should one: the click not reaching the button, no download begun, or one
// that never completed. A click that begins no download within 10 s is
// said and tried once more, as a player would click again.
async function buttonSavesTheMenu(game) {
  const folder = fs.mkdtempSync(path.join(options.work, 'downloads-'));
  const client = await game.page.browser().target().createCDPSession();
  const downloads = [];
  client.on('Browser.downloadWillBegin', (event) => downloads.push({ name: event.suggestedFilename, state: 'begun' }));
  client.on('Browser.downloadProgress', (event) => { if (downloads.length) downloads[downloads.length - 1].state = event.state; });
  await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder, eventsEnabled: true });
  const settled = () => downloads.length > 0 && downloads[0].state !== 'begun' && downloads[0].state !== 'inProgress';
  const clickAndWait = async (seconds) => {
    await game.page.evaluate(() => { window.shotBeforeClick = window.volmark.lastScreenshot; });
    await game.page.click('#screenshot');
    for (const end = Date.now() + seconds * 1000; Date.now() < end && !settled(); await sleep(50));
    if (settled()) return null;
    const handled = await game.page.evaluate(() => window.volmark.lastScreenshot !== window.shotBeforeClick);
    return !handled ? 'the click did not reach the button'
      : downloads.length === 0 ? 'the button took the picture but no download began' : 'the download did not complete';
  };
  let step = await clickAndWait(10);
  if (step !== null && downloads.length === 0) {
    console.log(`screenshot button: no PNG 10 s after the click (${step}); clicked again`);
    step = await clickAndWait(20);
  }
  if (step !== null) throw new Error(`the Screenshot button saved no PNG: ${step} (folder: ${fs.readdirSync(folder)})`);
  const { name, state } = downloads[0];
  if (state !== 'completed') throw new Error(`the Screenshot button's download of ${name} ended ${state}`);
  if (!/^volmark-\d{8}-\d{6}\.png$/.test(name)) throw new Error(`the Screenshot button's file is named ${name}`);
  const verdict = difference(decodePng(fs.readFileSync(path.join(folder, name))),
                             decodePng(fs.readFileSync(options['desktop-menu'])));
  if (verdict !== null) throw new Error(`the Screenshot button's ${name} is not the desktop's F12 picture: ${verdict}`);
  await client.detach();
  return name;
}

// Where each scale mode puts the canvas in the page's 1280x858 game area
// (the 1280x900 window less the controls' 3em), and the size of the
// canvas's own picture: the places the game's geometry (page_geometry.cpp,
// which the desktop window uses too) gives an output of that size, and in
// the even mode the picture enlarged by whole numbers to reach its place.
async function pictureInItsPlace(game) {
  const area = await game.page.evaluate(() => [document.getElementById('game').clientWidth,
                                               document.getElementById('game').clientHeight].join('x'));
  if (area !== '1280x858') throw new Error(`the page's game area is ${area}, not 1280x858`);
  const places = {
    even: '68,0,1144,858 canvas 1280x1000', sharp: '68,0,1144,858 canvas 320x200',
    integer: '160,29,960,800 canvas 320x200',
  };
  for (const mode of ['sharp', 'integer', 'even']) {
    const { place, canvas } = await scalePicture(game.page, mode);
    const shown = `${place} canvas ${canvas}`;
    if (shown !== places[mode]) throw new Error(`${mode}: the picture is at ${shown}, not ${places[mode]}`);
  }
}

async function menuMovesAndChooses(game) {
  await game.tap('ArrowDown');
  await game.expectMenu(2);
  await game.tap('ArrowDown');
  await game.expectMenu(3);
  await game.tap('ArrowUp');
  await game.tap('ArrowUp');
  await game.expectMenu(1);
  await sameMenuAsDesktop(game);
}

// A press and its release that reach the page in one task, so that the game
// takes both in one look at the keys: never seen as the game is written,
// and seen with "Keep quick taps" on, which holds the release until the game
// has looked five times.
async function quickTapsKept(game) {
  const page = game.page;
  const tapInOneTask = () => page.evaluate(() => {
    for (const type of ['keydown', 'keyup']) {
      window.dispatchEvent(new KeyboardEvent(type, { key: 'ArrowDown', code: 'ArrowDown', bubbles: true, cancelable: true }));
    }
  });
  await tapInOneTask();
  await sleep(300);
  await game.expectMenu(1);
  await page.click('#keep-taps');
  await page.focus('#screen');
  await tapInOneTask();
  await game.expectMenu(2);
  await tapInOneTask();
  await game.expectMenu(3);
  await page.click('#keep-taps');
  await page.focus('#screen');
  if (await page.evaluate(() => document.querySelector('#keep-taps').checked)) throw new Error('Keep quick taps did not go off');
  await game.tap('ArrowUp');
  await game.tap('ArrowUp');
  await game.expectMenu(1);
}

// An Alt+Enter whose Enter is never released, as when the switch to full
// screen moves the focus before the release comes: the page switches, and
// the Enter presses after it still reach the game.
async function altEnterWithoutRelease(page) {
  await page.evaluate(() => {
    for (const [type, init] of [['keydown', { key: 'Alt', code: 'AltLeft', altKey: true }],
                                ['keydown', { key: 'Enter', code: 'Enter', altKey: true }],
                                ['keyup', { key: 'Alt', code: 'AltLeft' }]]) {
      window.dispatchEvent(new KeyboardEvent(type, { ...init, bubbles: true, cancelable: true }));
    }
  });
}

// Options: Delay lowered by ENTER from 10000 to 5000 (which also keeps the
// match short), kept by Done; an Alt+Enter before swallows none of the five.
async function lowerTheDelay(game) {
  await game.openOptions();
  for (let i = 0; i < 6; ++i) await game.tap('ArrowDown');
  await game.expect('options-delay', 5, DELAY_AND_DONE, optionsScreen(7, 10000));
  await altEnterWithoutRelease(game.page);
  for (let i = 0; i < 5; ++i) await game.tap('Enter');
  await game.expect('options-lowered', 5, DELAY_AND_DONE, optionsScreen(7, 5000));
  await game.tap('ArrowDown');
  await game.tap('Space');
  await game.expectMenu(1);
}

async function delayKeptAfterReload(game) {
  await start(game.page, options.url);
  await game.expectMenu(1);
  await game.tap('ArrowDown');
  await game.tap('Space');
  await game.expect('options-after-reload', 5, DELAY_AND_DONE, optionsScreen(1, 5000));
  await game.tap('ArrowUp');
  await game.tap('Space');
  await game.expectMenu(1);
}

// The page puts into its canvas only what changed since the last frame:
// after the flights, explosions and repaints of a match the canvas still
// shows the display memory, pixel for pixel.
async function canvasShowsThePicture(game, what) {
  const verdict = await canvasDifference(game.page);
  if (verdict !== null) {
    await game.picture();
    game.keep('canvas');
    throw new Error(`${what}: the canvas does not show the picture: ${verdict}`);
  }
}

// At a banner after a flight: the canvas in the mode the flight was shown
// in (enlarged through the picture's own canvas in the even mode, put
// straight in the sharp one); then the next flight in the other mode.
async function canvasAfterFlight(game, mode) {
  await canvasShowsThePicture(game, `after a flight, ${mode}`);
  await scalePicture(game.page, mode === 'even' ? 'sharp' : 'even');
  await game.page.focus('#screen');
}

// New game, two players with their default names, played to the result as
// the desktop's whole-session test plays it: shots of varied aim and power,
// from the seventh turn on the least power, which drops a shot on its gun.
// Keys reach the page only when the game gives control back to the browser,
// at least once an animation frame, so every press is held for some frames
// as a person's is; should one still be missed, a press stops the aim again.
async function playAMatch(game) {
  await game.tap('Space');
  await game.expect('setup', 5, [0, 0, 319, 88], [...HEADER, 'big:10:65:247:2:1:New game',
                                                   'plain:10:80:247:Input number of players (2-6):']);
  await game.tap('2');
  await game.tap('n');
  const banner = (player) => [`plain:10:190:247:Player ${player}'s turn, press SPACE`];
  const result = async () =>
    (await game.shows([0, 60, 319, 76], ['big:10:65:247:2:1:The winner is..'])) ||
    (await game.shows([0, 60, 319, 199], ['big:52:85:100:3:3:DRAW', 'big:52:110:100:3:3:GAME']));
  const aims = [300, 150, 250, 100, 350, 200, 400], powers = [100, 60, 40, 120, 80, 50, 110];
  let turns = 0, lastPress = Date.now();
  for (const end = Date.now() + 60000; ; await sleep(50)) {
    if (Date.now() > end) { game.keep('no-result'); throw new Error(`no result after ${turns} turns`); }
    if (await game.shows([0, 190, 319, 199], banner(1)) || await game.shows([0, 190, 319, 199], banner(2))) {
      if (turns === 1 || turns === 2) await canvasAfterFlight(game, turns === 1 ? 'even' : 'sharp');
      await game.tap('Space');
      await sleep(aims[turns % aims.length]);
      await game.hold('Space', turns < 6 ? powers[turns % powers.length] : 20);
      ++turns;
      lastPress = Date.now();
    } else if (await result()) {
      break;
    } else if (Date.now() - lastPress > 4000) {
      await game.hold('Space', 35);
      lastPress = Date.now();
    }
  }
  let winner = null;
  for (const end = Date.now() + 5000; winner === null && Date.now() < end; await sleep(100)) {
    for (const player of [1, 2]) {
      if (await game.shows([0, 60, 319, 199], ['big:10:65:247:2:1:The winner is..', 'big:10:77:100:2:1:*drumroll*',
                                               `big:10:85:120:3:3:Player ${player}`, 'big:202:85:120:3:3:!'])) {
        winner = `Player ${player}`;
      }
    }
    if (await game.shows([0, 60, 319, 199], ['big:52:85:100:3:3:DRAW', 'big:52:110:100:3:3:GAME'])) winner = 'draw';
  }
  if (winner === null) { game.keep('result'); throw new Error('the result screen came to no winner or draw'); }
  await canvasShowsThePicture(game, 'the result screen');
  await game.tap('Space');
  await game.expectMenu(1);
  return `${turns} turns, result: ${winner}`;
}

// Exit: the credits on the page as text, and a key press ends the program
// with status 0, leaving them in view.
async function creditsOnThePage(game) {
  for (let i = 0; i < 3; ++i) await game.tap('ArrowDown');
  await game.expectMenu(4);
  await game.tap('Space');
  await game.page.waitForFunction(() => window.volmark.consoleText().includes('Contact:'), { timeout: 5000 });
  const text = await game.page.evaluate(() => window.volmark.consoleText());
  for (const line of ['Credits:', 'Code and idea................pale_Quorn', 'GFX..........................Ivo Brannigast',
                      'Contact:                     see README.md in the Volmark source']) {
    if (!text.split('\n').some((shown) => shown.trimEnd() === line)) throw new Error(`the credits lack "${line}":\n${text}`);
  }
  await sleep(1000);
  if (!(await game.page.evaluate(() => window.volmark.running))) throw new Error('the credits ended before their wait');
  await game.tap('KeyX');
  await game.page.waitForFunction(() => window.volmark.endStatus !== null, { timeout: 5000 });
  const status = await game.page.evaluate(() => window.volmark.endStatus);
  if (status !== 0) throw new Error(`the program ended with status ${status}`);
  const shown = await game.page.evaluate(() => document.querySelector('#console-text').textContent);
  if (!shown.includes('Contact:')) throw new Error('the credits did not stay on the page after the end');
}

async function main() {
  const browser = await launchBrowser(options.browser, options.work);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    listenForProblems(page, problems);
    const game = new Session(page, options);
    const firstPicture = await start(page, options.url);
    console.log(`first picture ${firstPicture.toFixed(0)} ms after navigation`);
    await sameMenuAsDesktop(game);
    console.log('main menu: the same picture as the desktop F12 screenshot');
    console.log(`screenshot button: saved ${await buttonSavesTheMenu(game)}, the same picture`);
    await pictureInItsPlace(game);
    console.log('picture: even, sharp and integer each in the place the game\'s geometry gives');
    await menuMovesAndChooses(game);
    console.log('menu: Up and Down move the highlight');
    await quickTapsKept(game);
    console.log('menu: a tap whose release comes in the same task as its press moves only with Keep quick taps');
    await lowerTheDelay(game);
    console.log('options: Delay lowered to 5000 by five ENTERs after an Alt+Enter, and kept by Done');
    await delayKeptAfterReload(game);
    console.log('reload: the options screen shows Delay 5000');
    console.log(`match: ${await playAMatch(game)}`);
    console.log('canvas: shows the picture after a flight in even and in sharp, and at the result');
    await creditsOnThePage(game);
    console.log('credits: on the page as text; a key ends the program with status 0');
  } finally {
    await browser.close();
  }
  if (problems.length) throw new Error(`the developer console showed errors:\n${problems.join('\n')}`);
  console.log('developer console: no error');
  await refusedStorage(options);
  console.log('storage refused: the scaling and controllers work, no error, and Done stops with "Disk full"');
  await openedAsFile(options);
  console.log('opened as a file: the page says it does not run from a file, in the window');
  await keptSettings(options);
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  if (problems.length) console.error(`the developer console said meanwhile:\n${problems.join('\n')}`);
  process.exit(1);
});
