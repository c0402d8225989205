// The page's on-screen keys in headless Chromium (touch_keys.sh prepares
// what it needs):
//
//   node touch_keys.js --url URL --browser CHROMIUM --probe XWD_PROBE
//        --palettes DATA_DIR --work DIR --keep DIR
//
// A desktop page shows no keys until its switch is ticked, and keeps the
// choice over a reload. A phone's page (touch, a finger for a pointer, no
// keyboard used) shows them by itself, in landscape and in portrait, never
// over the picture, and is played by touch alone: Down and Up move the
// menu's highlight, a touch cancelled by the browser lets its key go, SPACE
// opens the setup dialog, the device's keyboard types the count, the answer
// and a name (a word its suggestions correct as it is typed), ENTER ends a
// name, and SPACE, held, builds the power bar and, released, fires; switched
// off there, the keys stay off over a reload.
'use strict';
const { commandOptions, sleep, launchBrowser } = require('./site_page.js');
const { listenForProblems, Session, start } = require('./page_session.js');

const options = commandOptions();
const problems = [];

const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
const landscape = { ...phone, width: 844, height: 390, isLandscape: true };

const shown = (page) => page.evaluate(() => ({
  keys: !document.getElementById('touch-keys').hidden,
  ticked: document.getElementById('touch-keys-on').checked,
}));

async function expectShown(page, want, when) {
  const { keys, ticked } = await shown(page);
  if (keys !== want || ticked !== want) {
    throw new Error(`${when}: the on-screen keys are ${keys ? 'shown' : 'hidden'} and the switch ` +
                    `${ticked ? 'ticked' : 'not ticked'}, not ${want ? 'both' : 'neither'}`);
  }
}

// Every key and the typing field lie wholly in the window and none of them
// over the canvas's place.
async function besideThePicture(page, when) {
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const trouble = await page.evaluate(() => {
    const box = (element) => element.getBoundingClientRect();
    const picture = box(document.getElementById('screen'));
    const faults = [];
    if (picture.width < 100) faults.push(`the picture is ${picture.width} px wide`);
    for (const id of ['touch-space', 'touch-escape', 'touch-up', 'touch-down', 'touch-enter', 'touch-typing']) {
      const key = box(document.getElementById(id));
      if (key.width < 40 || key.height < 40) faults.push(`${id} is ${key.width}x${key.height}`);
      if (key.left < 0 || key.top < 0 || key.right > innerWidth || key.bottom > innerHeight) faults.push(`${id} is out of the window`);
      if (key.left < picture.right && picture.left < key.right && key.top < picture.bottom && picture.top < key.bottom) {
        faults.push(`${id} covers the picture`);
      }
    }
    return faults.join('; ');
  });
  if (trouble) throw new Error(`${when}: ${trouble}`);
}

async function middleOf(page, id) {
  return page.evaluate((id) => {
    const box = document.getElementById(id).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, id);
}

// A finger on the key, lifted after `ms`.
async function touch(page, id, ms = 100) {
  const { x, y } = await middleOf(page, id);
  const finger = await page.touchscreen.touchStart(x, y);
  await sleep(ms);
  await finger.end();
}

// The desktop page: no keys at first; the switch shows them, beside the
// picture, and the choice holds over a reload; off again, they go.
async function desktopPage(browser) {
  const page = await browser.newPage();
  listenForProblems(page, problems, 'desktop');
  await page.setViewport({ width: 1280, height: 900 });
  await start(page, options.url);
  await expectShown(page, false, 'a desktop page');
  await page.click('#touch-keys-on');
  await expectShown(page, true, 'the switch ticked');
  await besideThePicture(page, 'desktop, keys switched on');
  await start(page, options.url);
  await expectShown(page, true, 'reloaded after the switch was ticked');
  await page.click('#touch-keys-on');
  await expectShown(page, false, 'the switch unticked');
  await page.close();
}

// The longest run of the power bar's colours from the left of the status
// strip's middle row: the bar's length in the picture.
async function barLength(game) {
  const picture = await game.picture();
  let length = 0;
  for (const at = 195 * picture.width * 3; length < picture.width; ++length) {
    const o = at + length * 3;
    if (picture.rgb[o] + picture.rgb[o + 1] + picture.rgb[o + 2] === 0) break;
  }
  return length;
}

const banner = (name) => [`plain:10:190:247:${name}'s turn, press SPACE`];
const STRIP = [0, 190, 319, 199];

async function anyBanner(game, names) {
  for (const name of names) if (await game.shows(STRIP, banner(name))) return name;
  return null;
}

// A touch cancelled by the browser (a gesture taking the finger over, the
// screen turning): the key goes up. The menu moves once per press and then
// waits for every key to be released, so the next press of Down moves it
// again only if the cancelled one was let go.
async function cancelledTouch(page, game) {
  const client = await page.createCDPSession();
  const { x, y } = await middleOf(page, 'touch-down');
  await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 7 }] });
  await game.expectMenu(2);
  await client.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  await client.detach();
  await touch(page, 'touch-down');
  await game.expectMenu(3);
  await touch(page, 'touch-up');
  await touch(page, 'touch-up');
  await game.expectMenu(1);
}

// The setup dialog through the device's keyboard, as a phone's keyboard
// types (text put into the field, no key events with a place): a 7 that
// the count ignores, 3 players, names typed; the first player's name
// typed as a suggesting keyboard does it ("Anx" composed, then taken back
// to "An" and committed as "Ann"), the second ended by the on-screen ENTER
// at once (the default name), the third typed by key events with no place,
// as some phones' keyboards send, ENTER too.
async function setupByTouch(page, game) {
  await touch(page, 'touch-space');
  await game.expect('setup', 5, [0, 78, 319, 88], ['plain:10:80:247:Input number of players (2-6):']);
  await touch(page, 'touch-typing');
  for (const character of '73y') await page.keyboard.sendCharacter(character);
  await game.expect('first-name', 5, [0, 78, 319, 88], ['plain:10:80:247:Player #1 name: ']);
  const client = await page.createCDPSession();
  await client.send('Input.imeSetComposition', { text: 'Anx', selectionStart: 3, selectionEnd: 3 });
  await client.send('Input.imeSetComposition', { text: 'An', selectionStart: 2, selectionEnd: 2 });
  await client.send('Input.insertText', { text: 'Ann' });
  await client.detach();
  await game.expect('name-typed', 5, [0, 78, 319, 88], ['plain:10:80:247:Player #1 name: Ann']);
  await touch(page, 'touch-enter');
  await game.expect('second-name', 5, [0, 78, 319, 98],
                    ['plain:10:80:244:Player #1 name: Ann', 'plain:10:90:247:Player #2 name: ']);
  await touch(page, 'touch-enter');
  await game.expect('third-name', 5, [0, 78, 319, 108], ['plain:10:80:240:Player #1 name: Ann',
                    'plain:10:90:244:Player #2 name: Player 2', 'plain:10:100:247:Player #3 name: ']);
  // A keyboard that sends key events with no place (no code) that type
  // into the field, its ENTER among them.
  const keys = await page.createCDPSession();
  const key = async (key, text, keyCode) => {
    await keys.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code: '', text, windowsVirtualKeyCode: keyCode });
    await keys.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code: '', windowsVirtualKeyCode: keyCode });
  };
  await key('B', 'B', 66);
  await key('o', 'o', 79);
  await game.expect('name-keys', 5, [0, 98, 319, 108], ['plain:10:100:247:Player #3 name: Bo']);
  await key('Enter', '\r', 13);
  await keys.detach();
}

// The first turn is Ann's (three players: one of the first two moves
// first; the second, Player 2, in the other case). SPACE leaves the banner
// and then, held, stops the aim and builds the power bar, which grows while
// the finger stays; lifted, it fires, and the next player's banner shows,
// which the game draws only once SPACE is up.
async function powerByTouch(page, game) {
  let first = null;
  for (const end = Date.now() + 20000; first === null; await sleep(100)) {
    if (Date.now() > end) { game.keep('first-banner'); throw new Error('no first banner after the setup'); }
    first = await anyBanner(game, ['Ann', 'Player 2']);
  }
  // A tap that came before the game began to wait at the banner leaves the
  // banner there (a loaded machine draws it well before it waits), as for
  // a player who tapped too soon: tapped again, as they would.
  for (let taps = 1; ; ++taps) {
    await touch(page, 'touch-space');
    let gone = false;
    for (const end = Date.now() + 5000; !gone && Date.now() < end; await sleep(100)) {
      gone = (await anyBanner(game, [first])) === null;
    }
    if (gone) break;
    if (taps === 4) { game.keep('banner-stays'); throw new Error('the banner stayed after four taps of SPACE'); }
    console.log(`the banner stayed after tap ${taps} of SPACE: tapped again`);
  }
  const { x, y } = await middleOf(page, 'touch-space');
  const finger = await page.touchscreen.touchStart(x, y);
  const lengths = [];
  for (const end = Date.now() + 10000; ; await sleep(30)) {
    const length = await barLength(game);
    if (length > 0) lengths.push(length);
    if (length >= 60 && lengths.length >= 2) break;
    if (Date.now() > end) { game.keep('no-power'); throw new Error(`the held SPACE built no power bar: ${lengths}`); }
  }
  if (await page.evaluate(() => !document.getElementById('touch-space').classList.contains('held'))) {
    throw new Error('the on-screen SPACE does not show as held');
  }
  await finger.end();
  const held = lengths[lengths.length - 1];
  if (held >= 320 || lengths[0] >= held) throw new Error(`the power bar did not grow while held: ${lengths}`);
  const next = first === 'Ann' ? ['Player 2', 'Bo'] : ['Bo', 'Ann'];
  for (const end = Date.now() + 20000; !(await anyBanner(game, next)); await sleep(100)) {
    if (Date.now() > end) { game.keep('no-next-banner'); throw new Error(`no next banner after the shot (bar ${held})`); }
  }
  return `${first} fired with a bar of ${held} (grown from ${lengths[0]} while held)`;
}

// A phone, in a browser context of its own (nothing kept from the
// desktop page): the keys by themselves, in both orientations, and a
// match begun and a shot fired by touch alone.
async function phonePage(browser) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  listenForProblems(page, problems, 'phone');
  await page.setViewport(phone);
  await start(page, options.url);
  await expectShown(page, true, 'a phone\'s page');
  await besideThePicture(page, 'phone, portrait');
  await page.setViewport(landscape);
  await besideThePicture(page, 'phone, landscape');
  await page.setViewport(phone);
  const game = new Session(page, options, 'touch');
  await game.expectMenu(1);
  await touch(page, 'touch-down');
  await game.expectMenu(2);
  await touch(page, 'touch-up');
  await game.expectMenu(1);
  await cancelledTouch(page, game);
  await setupByTouch(page, game);
  const shot = await powerByTouch(page, game);
  // Switched off on the phone, they stay off over a reload.
  await touch(page, 'touch-keys-on');
  await expectShown(page, false, 'the switch unticked on the phone');
  await start(page, options.url);
  await expectShown(page, false, 'the phone\'s page reloaded after the switch was unticked');
  await context.close();
  return shot;
}

async function main() {
  const browser = await launchBrowser(options.browser, options.work);
  try {
    await desktopPage(browser);
    console.log('desktop: no keys until switched on, the choice kept over a reload, and off again');
    const shot = await phonePage(browser);
    console.log('phone: the keys by themselves, beside the picture in portrait and landscape');
    console.log('phone: Down and Up move the menu, a cancelled touch lets Down go');
    console.log('phone: the device\'s keyboard and ENTER fill the setup dialog');
    console.log(`phone: SPACE held builds power, released fires: ${shot}`);
    console.log('phone: switched off, the keys stay off over a reload');
  } finally {
    await browser.close();
  }
  if (problems.length) throw new Error(`the developer console showed errors:\n${problems.join('\n')}`);
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  if (problems.length) console.error(`the developer console said meanwhile:\n${problems.join('\n')}`);
  process.exit(1);
});
