// A match between the desktop program (under Xvfb, hosting through the
// relay, pressed by xdotool) and one browser page in headless Chromium
// (joined by its link, pressed by puppeteer's keyboard), each player
// pressing only on their own device; run by page_together.sh, which checks
// the logs afterwards.
//
// The lead goes to the page and back in the main menu; the page, leading,
// is hidden and leaves the lead to the desktop by itself, then comes back as
// a follower; in the match, player 1 presses on the desktop and player 2 on
// the page, so the lead changes at every turn (the landscape comes from
// the clock, and a shot may end the match early). A second page, in a
// browser context of its own, joins as a watcher once the match is under
// way: it catches up and shows the leader's frame. The desktop ends the match with
// ESC and leaves through the credits; both pages follow to the log's end,
// and their logs are written to --work for the script. Then a page hosts a
// room of its own (its own watch link, clicked, opens in another tab and
// leaves it hosting), and another joins it by typing the code in; a link
// whose code cannot be read plays alone; and a page served by a plain file
// server (--plain) plays alone, and says why.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { commandOptions, sleep } = require('./site_page.js');
const { Session } = require('./page_session.js');

const options = commandOptions();
const HEADER = ['big:19:6:100:5:5:Volmark', 'plain:19:50:247:v1.0 alpha by pale_Quorn'];
const menuTexts = (item) => [...HEADER, 'big:10:68:245:2:1:Main menu',
  ...['New game', 'Options', 'Change palette', 'Exit'].map((name, i) =>
    `plain:10:${85 + 10 * i}:${i + 1 === item ? 247 : 240}:${name}`)];
const banner = (player) => [`plain:10:190:247:Player ${player}'s turn, press SPACE`];
const BANNER_RECT = [0, 190, 319, 199];
const RESULT = [[0, 60, 319, 76], ['big:10:65:247:2:1:The winner is..']];
const DRAW = [[0, 60, 319, 199], ['big:52:85:100:3:3:DRAW', 'big:52:110:100:3:3:GAME']];

// The desktop's keyboard: xdotool on its X server.
function desktop(...args) {
  execFileSync('xdotool', args, { env: { ...process.env, DISPLAY: options.display } });
}
const desktopTap = (key) => desktop('key', '--delay', '100', key);

async function waitFor(what, seconds, test) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} did not come within ${seconds} s`);
    await sleep(100);
  }
}

// The pages open so far, whose state a failure shows.
const opened = [];
const view = (page) => page.evaluate(() => {
  const s = window.volmark.session;
  return { phase: s.phase, device: s.device, leader: s.leader, leading: s.leading, away: s.away,
           caughtUp: s.caughtUp, frameDigest: s.frameDigest, logFrameDigest: s.logFrameDigest,
           lines: s.lines, problem: s.problem, catchUp: s.catchUp };
});

// A page in a browser context of its own, with the timers of a page in the
// background left at their pace (the test's pages are never in front).
async function openPage(browser, url, name, problems) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', (error) => problems.push(`${name}: page error: ${error.message}`));
  page.on('console', (message) => { if (message.type() === 'error') problems.push(`${name}: ${message.text()}`); });
  await page.goto(url);
  await page.waitForFunction(() => window.volmark && window.volmark.session && window.volmark.session.phase === 'playing',
    { timeout: 15000 }).catch(async () => {
    throw new Error(`${name} did not enter the room: ${JSON.stringify(await view(page))}`);
  });
  await page.focus('#screen');
  opened.push([name, page]);
  return new Session(page, options, name);
}

// Hides or shows the page as switching tabs does, for the page's script.
function setHidden(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (hidden ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Taps `key` with `press` until `done` holds, three times at most: a
// follower behind the log lets a press go by rather than ask for the lead.
async function pressUntil(what, press, done) {
  for (let attempt = 0; attempt < 3; ++attempt) {
    await press();
    const end = Date.now() + 3000;
    while (Date.now() < end) {
      if (await done()) return;
      await sleep(100);
    }
  }
  throw new Error(`${what} did not come`);
}

async function writeLog(page, file) {
  const log = await waitFor(`the log of ${file}`, 20, () => page.evaluate(() => window.volmark.session.logBase64()));
  fs.writeFileSync(path.join(options.work, file), Buffer.from(log, 'base64'));
}

async function run(browser) {
  const problems = [];
  const player = await openPage(browser, `${options.url}#join=${options.play}`, 'page', problems);
  const onPage = () => view(player.page);
  await player.expect('the menu on the page', 15, [0, 0, 319, 199], menuTexts(1));

  // The lead to the page and back, each by a press on its own device.
  await pressUntil('the page\'s Down', () => player.tap('ArrowDown'),
    async () => (await onPage()).leading && await player.shows([0, 0, 319, 199], menuTexts(2)));
  console.log('menu: the page took the lead with its Down');
  await pressUntil('the desktop\'s Up', () => desktopTap('Up'),
    async () => (await onPage()).leader === 1 && await player.shows([0, 0, 319, 199], menuTexts(1)));
  console.log('menu: the desktop took it back with its Up');
  // Its Down shown first: a press that took the lead acts once the lead has
  // come, and a page hidden before then leaves with it unplayed.
  await pressUntil('the page\'s Down again', () => player.tap('ArrowDown'),
    async () => (await onPage()).leading && await player.shows([0, 0, 319, 199], menuTexts(2)));

  // Hidden, the page leaves the lead as a lost leader does; shown again it
  // comes back to the room as a new device that follows.
  const before = (await onPage()).device;
  await setHidden(player.page, true);
  await waitFor('the page leaving the room while hidden', 10, async () => (await onPage()).away);
  await sleep(500);
  await setHidden(player.page, false);
  // The log it takes again says the relay gave the lead to the desktop.
  const back = await waitFor('the page back in the room', 15, async () => {
    const now = await onPage();
    return !now.away && now.device > before && now.caughtUp && now.leader === 1 ? now : null;
  });
  console.log(`hidden: the page (device ${before}) left the lead to the desktop, and came back as device ${back.device}`);
  await player.expect('the menu after the page came back', 10, [0, 0, 319, 199], menuTexts(2));
  await pressUntil('the desktop\'s Up after', () => desktopTap('Up'),
    () => player.shows([0, 0, 319, 199], menuTexts(1)));

  // A match of two: player 1 on the desktop, player 2 on the page.
  desktopTap('space');
  await player.expect('the setup dialog', 10, [0, 80, 319, 88], ['plain:10:80:247:Input number of players (2-6):']);
  desktopTap('2');
  desktopTap('n');
  let watcher = null;
  const shots = [[300, 120], [250, 90]];
  // The landscape is the clock's: a shot may decide the match early, and
  // the result screen then comes in place of the next banner.
  // `played`: the turns played before it, which name the picture a failure keeps.
  const nextScreen = (number, played) => waitFor(`player ${number}'s banner or the result`, 20, async () => {
    if (await player.shows(BANNER_RECT, banner(number))) return 'banner';
    if (await player.shows(...RESULT)) return 'result';
    if (await player.shows(...DRAW)) return 'result';
    return null;
  }).catch((error) => {
    player.keep(`after-turn-${played}`);
    throw new Error(`${error.message} (its last picture: page-after-turn-${played}.png)`);
  });
  let screen = 'banner';
  for (let turn = 0; turn < 2 && screen === 'banner'; ++turn) {
    const number = turn + 1;
    screen = await nextScreen(number, turn);
    if (screen !== 'banner') break;
    const [aim, power] = shots[turn];
    if (number === 1) {
      desktopTap('space');
      await sleep(aim);
      desktop('keydown', 'space', 'sleep', String(power / 1000), 'keyup', 'space');
    } else {
      // The desktop holds a letter key meanwhile, which keeps the lead there
      // for a moment: the page's SPACE and its release are both kept until
      // the lead comes, and go out with their spacing (the release
      // 100 ms after the lead, in the turn's wait for SPACE to be up).
      desktop('keydown', 'a');
      await player.tap('Space');
      await sleep(300);
      desktop('keyup', 'a');
      // A follower behind the log lets a press go by: then SPACE again.
      const leads = async () => (await onPage()).leading;
      if (!(await waitFor('the lead', 3, leads).catch(() => false))) {
        await pressUntil('the page\'s SPACE at its turn', () => player.tap('Space'), leads);
      }
      await sleep(aim);
      await player.hold('Space', power);
    }
    console.log(`turn ${number}: pressed on the ${number === 1 ? 'desktop' : 'page'}`);
    if (!watcher) {
      // Joined under way: the whole log so far, played at full speed.
      watcher = await openPage(browser, `${options.url}#watch=${options.watch}`, 'watcher', problems);
      const caught = await waitFor('the watcher caught up', 30, async () => {
        const now = await view(watcher.page);
        return now.catchUp ? now : null;
      });
      console.log(`watcher: caught up with ${caught.catchUp.frames} frames in ${caught.catchUp.milliseconds.toFixed(0)} ms`);
    }
  }
  // Player 1's banner again (or the result): everyone shows the leader's frame.
  if (screen === 'banner') screen = await nextScreen(1, 2);
  console.log(`the match waits at ${screen === 'banner' ? 'player 1\'s banner' : 'its result'}`);
  await waitFor('the watcher showing the leader\'s frame', 10, async () => {
    const [p, w] = [await onPage(), await view(watcher.page)];
    return w.frameDigest === w.logFrameDigest && w.frameDigest === p.logFrameDigest && p.frameDigest === p.logFrameDigest;
  });
  if (screen === 'banner') await watcher.expect('the banner on the watcher', 5, BANNER_RECT, banner(1));
  console.log('watcher: shows the leader\'s frame');
  // Who is in the room, as the relay tells it: the desktop and the page
  // (device 2 left when hidden), and the watcher.
  const roster = await player.page.evaluate(() => ({
    present: window.volmark.session.present, watchers: window.volmark.session.watchers,
    shown: document.getElementById('session-devices').textContent,
  }));
  if (JSON.stringify(roster.present) !== '[1,3]' || roster.watchers !== 1 || !roster.shown.includes('1 watcher')) {
    throw new Error(`the page's panel says the room holds ${JSON.stringify(roster)}`);
  }

  // The desktop ends the match (ESC at the banner, SPACE once the result
  // has been told) and leaves through the credits.
  if (screen === 'banner') {
    desktop('keydown', 'Escape', 'sleep', '0.5', 'keyup', 'Escape');
    await player.expect('the menu after the match', 15, [0, 0, 319, 199], menuTexts(1));
  } else {
    await pressUntil('the desktop\'s SPACE at the result', () => desktopTap('space'),
      () => player.shows([0, 0, 319, 199], menuTexts(1)));
  }
  for (const key of ['Down', 'Down', 'Down']) desktopTap(key);
  await player.expect('Exit highlighted', 10, [0, 0, 319, 199], menuTexts(4));
  desktopTap('space');
  // The credits read a key once they are shown; the page shows them as the
  // desktop has.
  await waitFor('the credits on the page', 30, () =>
    player.page.evaluate(() => window.volmark.consoleText().includes('Contact:')));
  desktopTap('x');
  for (const [session, file] of [[player, 'page.vmr'], [watcher, 'watcher.vmr']]) {
    await waitFor(`${session.name}'s end`, 30, async () => (await view(session.page)).phase === 'ended');
    await writeLog(session.page, file);
    const said = (await view(session.page)).lines;
    fs.writeFileSync(path.join(options.work, `${session.name}.lines`), said.join('\n') + '\n');
    // The relay counts the connections from one address, the page's own
    // HTTP connections among them.
    await session.page.browserContext().close();
  }
  opened.length = 0;
  await hostOnPage(browser, problems);
  await brokenLinkPlaysAlone(browser, problems);
  await plainServerPlaysAlone(browser);
  if (problems.length > 0) throw new Error(problems.join('\n'));
}

// A page with no session yet, on its first picture.
async function openAlone(browser, url, name, problems) {
  const page = await (await browser.createBrowserContext()).newPage();
  if (problems) {
    page.on('pageerror', (error) => problems.push(`${name}: page error: ${error.message}`));
    page.on('console', (message) => { if (message.type() === 'error') problems.push(`${name}: ${message.text()}`); });
  }
  await page.goto(url);
  await page.waitForFunction(() => window.volmark && window.volmark.firstPictureMs != null, { timeout: 15000 })
    .catch(() => { throw new Error(`${name} showed no picture`); });
  return page;
}

// A button of the panel that starts the game again in a session.
async function startAgain(page, button) {
  await Promise.all([page.waitForNavigation({ timeout: 15000 }), page.click(button)])
    .catch(() => { throw new Error(`${button} did not start the page again`); });
  await page.waitForFunction(() => window.volmark && window.volmark.session &&
    ['playing', 'failed'].includes(window.volmark.session.phase), { timeout: 15000 })
    .catch(() => { throw new Error(`${button}: the page neither entered a room nor failed to`); });
  const now = await view(page);
  if (now.phase !== 'playing') throw new Error(`${button} did not enter a room: ${now.problem}`);
}

// The page hosts on the relay that served it and shows the links to pass
// on, and keeps the lead while hidden alone in its room; another page types
// the play code in and joins, and takes the lead with its own press.
async function hostOnPage(browser, problems) {
  const host = await openAlone(browser, options.url, 'host page', problems);
  await startAgain(host, '#session-host');
  const codes = await host.evaluate(() => ({
    play: window.volmark.session.playCode, watch: window.volmark.session.watchCode,
    joinLink: document.getElementById('session-join-link').textContent,
    watchLink: document.getElementById('session-watch-link').textContent,
  }));
  if (!codes.play || codes.joinLink !== `${options.url}#join=${codes.play}` ||
      codes.watchLink !== `${options.url}#watch=${codes.watch}`) {
    throw new Error(`the hosting page shows no links to its room: ${JSON.stringify(codes)}`);
  }
  // Its own watch link, clicked, opens in a tab of its own: this page goes
  // on hosting, unreloaded (followed here, it would watch its own room and
  // end it).
  await host.evaluate(() => { window.notReloaded = true; });
  const newTab = new Promise((resolve) => host.browserContext().once('targetcreated', resolve));
  // The panel draws its links anew when the room changes: a click that
  // finds its link replaced is made again.
  for (let attempt = 0; ; ++attempt) {
    try {
      await host.click('#session-watch-link');
      break;
    } catch (error) {
      if (attempt === 4 || !/detached|not clickable/.test(error.message)) throw error;
    }
  }
  const tab = await Promise.race([newTab, sleep(15000).then(() => null)]);
  if (!tab) throw new Error('the hosting page\'s watch link opened no tab of its own');
  await (await tab.page()).close();
  const stays = await host.evaluate(() => ({ notReloaded: window.notReloaded === true, hash: location.hash,
    mode: window.volmark.session.mode, phase: window.volmark.session.phase }));
  if (!stays.notReloaded || stays.hash !== `#join=${codes.play}` || stays.mode !== 'host' || stays.phase !== 'playing') {
    throw new Error(`the hosting page left its room by its own watch link: ${JSON.stringify(stays)}`);
  }
  // Hidden while no other player is in its room, the page keeps the lead:
  // leaving would end the room.
  await setHidden(host, true);
  await sleep(1500);
  const alone = await view(host);
  if (alone.away || !alone.leading) throw new Error(`the hosting page, alone and hidden, left the lead: ${JSON.stringify(alone)}`);
  await setHidden(host, false);
  const guest = await openAlone(browser, options.url, 'guest page', problems);
  await guest.type('#session-code', codes.play);
  await startAgain(guest, '#session-join');
  const hostSession = new Session(host, options, 'host-page');
  await hostSession.expect('the hosting page\'s menu', 15, [0, 0, 319, 199], menuTexts(1));
  await guest.focus('#screen');
  const guestSession = new Session(guest, options, 'guest-page');
  await pressUntil('the guest page\'s Down', () => guestSession.tap('ArrowDown'),
    async () => (await view(host)).leader === 2 && await hostSession.shows([0, 0, 319, 199], menuTexts(2)));
  console.log('a page hosted, another typed its code in and took the lead');
}

// A link whose code cannot be read (a %-escape cut short) starts the page
// alone, and the panel says so.
async function brokenLinkPlaysAlone(browser, problems) {
  const page = await openAlone(browser, `${options.url}#join=%E0%A4%A`, 'broken-link page', problems);
  const said = await page.evaluate(() => ({ phase: window.volmark.session.phase,
    said: document.getElementById('session-said').textContent }));
  if (said.phase !== 'alone' || !said.said.includes('not understood')) {
    throw new Error(`a broken link's page says ${JSON.stringify(said)}`);
  }
  await page.browserContext().close();
  console.log('a link with a broken code plays alone, and says the link was not understood');
}

// Served by a plain file server, the page plays alone and says why it
// cannot host.
async function plainServerPlaysAlone(browser) {
  const page = await openAlone(browser, options.plain, 'plain page');
  await page.click('#session-host');
  await waitFor('the plain page\'s notice', 10, () =>
    page.$eval('#session-said', (said) => said.textContent.includes('need the page as a relay serves it')));
  if ((await view(page)).phase !== 'alone') throw new Error('the plain page left playing alone');
  console.log('served by a plain file server, the page says hosting needs the relay\'s site');
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: options.browser, headless: true,
    userDataDir: fs.mkdtempSync(path.join(options.work, 'profile-')),
    args: ['--no-sandbox', '--no-first-run', '--disable-gpu', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
  let status = 0;
  try {
    await run(browser);
  } catch (error) {
    console.error(`page_together: ${error.message}`);
    for (const [name, page] of opened) console.error(`${name}: ${JSON.stringify(await view(page).catch(() => null))}`);
    status = 1;
  } finally {
    await browser.close();
  }
  process.exit(status);
})();
