// Every power of the bar can be had in the browser: SPACE released at eight
// places spread across one power step, one shot each, gives eight
// consecutive powers, as on the desktop (power_steps.sh prepares what this
// needs).
//
//   node power_steps.js --url URL --browser CHROMIUM --probe XWD_PROBE
//        --palettes DATA_DIR --work DIR --keep DIR
//
// What the shot's power was is read as a player sees it: every picture the
// game shows is looked at as it is shown (the page's `changed`, wrapped
// before the page's script runs), and the bar's length in it is the power
// of that step. The same wrapping records the game time of each key read
// (the `upTo` the game hands the page's `takeEvent`), so the test knows
// when each power step looked at SPACE.
//
// A key event reaches the game at its first key read whose game time is at
// or after the event's stamp. Each release is sent through the DevTools
// protocol with its stamp (Input.dispatchKeyEvent's timestamp) at the place
// wanted, some seven steps ahead of the game, so that no delay of the
// machine's can move it: the release of shot k lies 30 + k steps and
// (k + 0.5) / 8 of a step after the bar's first look at SPACE, which gives
// power 31 + k. Every shot checks the rule itself: the look before the
// release's stamp saw SPACE down, the first look at or after it saw it up.
// The step times the release is placed by are extrapolated from the looks
// before it; a shot whose release came in too late to be ahead of the
// game, or fell outside its eighth of the step because the steps' times
// strayed from the line, proves nothing about the offsets and is shot
// again (five times at most).
'use strict';
const { commandOptions, sleep, launchBrowser } = require('./site_page.js');
const { HEADER, listenForProblems, Session, start } = require('./page_session.js');

const options = commandOptions();
const OFFSETS = 8;
const BASE = 30;        // whole steps from the first look to the first release
const AHEAD = 7;        // steps between the last look seen and the release (some 29 ms)
const TRIES = 5;

// In the page, before its script: the bar's length in every picture the
// game shows, the game time of every key read, and, for each SPACE release
// while the bar grows, the game time read last when it reached the page.
function watchThePowerBar() {
  const trace = { lastRead: null, bar: [], shots: [], releases: [] };
  window.powerTrace = trace;
  window.addEventListener('keyup', (event) => {
    if (event.code === 'Space' && trace.bar.length > 0) {
      trace.releases.push({ stamp: event.timeStamp, readBefore: trace.lastRead });
    }
  }, true);
  let places = null;
  // The power drawn into the status strip: columns 0 to the power, all in
  // one colour of the bar's (243 to 253), on row 195.
  const power = () => {
    const heap = places.memory();
    const row = places.display + 195 * 320;
    const colour = heap[row];
    if (colour < 243 || colour > 253) return 0;
    let columns = 0;
    while (columns < 320 && heap[row + columns] === colour) ++columns;
    return columns - 1;
  };
  let page;
  Object.defineProperty(globalThis, 'volmarkPage', {
    configurable: true,
    get() { return page; },
    set(value) {
      page = value;
      const { attach, changed, takeEvent } = page;
      page.attach = (given) => { places = given; return attach(given); };
      page.takeEvent = (upTo) => {
        trace.lastRead = upTo === undefined ? performance.now() : upTo;  // a read without a time takes all
        const event = takeEvent(upTo);
        if (event && event.kind === 2 && event.code === 'Space' && trace.bar.length > 0) {
          trace.shots.push({ looks: trace.bar, upTo: trace.lastRead, stamp: event.stamp });
          trace.bar = [];
        }
        return event;
      };
      // The look that drew power p happened at the last read before the
      // picture of power p: looks[p - 1].
      page.changed = (graphics) => {
        if (graphics && places) {
          const shown = power();
          if (shown > 0) trace.bar[shown - 1] = trace.lastRead;
        }
        return changed(graphics);
      };
    },
  });
}

const banner = (player) => [`plain:10:190:247:Player ${player}'s turn, press SPACE`];

async function newMatch(game) {
  await game.tap('Space');
  await game.expect('setup', 5, [0, 0, 319, 88], [...HEADER, 'big:10:65:247:2:1:New game',
                                                   'plain:10:80:247:Input number of players (2-6):']);
  await game.tap('2');
  await game.tap('n');
}

// Waits for the next turn's banner; a match that ended meanwhile is left
// through its result screen and a new one begun.
async function nextBanner(game) {
  const end = Date.now() + 30000;
  while (Date.now() < end) {
    for (const player of [1, 2]) if (await game.shows([0, 190, 319, 199], banner(player))) return;
    if (await game.shows([0, 60, 319, 76], ['big:10:65:247:2:1:The winner is..']) ||
        await game.shows([0, 60, 319, 199], ['big:52:85:100:3:3:DRAW', 'big:52:110:100:3:3:GAME'])) {
      await game.tap('Space');
      await game.expectMenu(1);
      await newMatch(game);
    }
    await sleep(50);
  }
  game.keep('no-banner');
  throw new Error('no turn banner within 30 s');
}

const key = (type, timestamp) => ({
  type, key: ' ', code: 'Space', windowsVirtualKeyCode: 32, nativeVirtualKeyCode: 32,
  ...(type === 'keyDown' ? { text: ' ', unmodifiedText: ' ' } : {}),
  ...(timestamp === undefined ? {} : { timestamp }),
});

async function waitInPage(page, test, what, argument) {
  const end = Date.now() + 10000;
  for (;;) {
    const value = await page.evaluate(test, argument);
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} did not come within 10 s`);
    await sleep(5);
  }
}

// One turn: the banner ended, SPACE pressed during the aim sweep and held,
// and released `steps` power steps after the bar's first look. Returns the
// power, where the release fell among the looks, and whether it reached the
// page before the game had read past its stamp.
async function shot(game, client, steps) {
  const page = game.page;
  await nextBanner(game);
  await game.tap('Space');
  await sleep(1400);  // a second's pause, then some 20 steps of the sweep
  await client.send('Input.dispatchKeyEvent', key('keyDown'));
  // The release is placed from the look AHEAD steps before its place, at
  // the mean step of the looks before that one: the game's work between
  // two steps counts on its clock as measured by the page's clock, which
  // counts in tenths of a millisecond, and that error adds up step by step.
  const last = Math.floor(steps) - AHEAD;
  const looks = await waitInPage(page, (count) => {
    const bar = window.powerTrace.bar;
    return bar.length >= count && bar.slice(0, count).every((look) => look != null) ? bar.slice(0, count) : null;
  }, 'the power bar', last + 1);
  const step = (looks[last] - looks[0]) / last;
  const stamp = looks[last] + (steps - last) * step;
  const origin = await page.evaluate(() => performance.timeOrigin);
  await client.send('Input.dispatchKeyEvent', key('keyUp', (origin + stamp) / 1000));
  const done = await waitInPage(page, () => {
    const trace = window.powerTrace;
    return trace.shots.length > 0 && trace.releases.length > 0 ? { shot: trace.shots.shift(), release: trace.releases.shift() } : null;
  }, 'the shot');
  const { looks: all, upTo } = done.shot;
  const taken = done.shot.stamp === undefined ? done.release.stamp : done.shot.stamp;
  const power = all.length;
  // The release's place among the looks: whole steps and the part of one.
  const before = all[power - 1];
  return {
    power,
    place: power - 1 + (taken - before) / (upTo - before),
    ruleHeld: before < taken && taken <= upTo,
    inTime: done.release.readBefore < taken,
    stamp: taken,
    wanted: stamp,
    looks: `${before.toFixed(1)} .. ${upTo.toFixed(1)}`,
  };
}

async function main() {
  const browser = await launchBrowser(options.browser, options.work);
  const problems = [];
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    listenForProblems(page, problems);
    await page.evaluateOnNewDocument(watchThePowerBar);
    const game = new Session(page, options, 'power-steps');
    await start(page, options.url);
    await game.expectMenu(1);
    const client = await page.createCDPSession();
    await newMatch(game);
    const powers = [];
    for (let k = 0; k < OFFSETS; ++k) {
      const wanted = BASE + k + (k + 0.5) / OFFSETS;
      let result;
      for (let attempt = 1; ; ++attempt) {
        result = await shot(game, client, wanted);
        const said = `release ${k} (${wanted.toFixed(3)} steps after the first look, stamp ${result.stamp.toFixed(1)})`;
        if (!result.ruleHeld) {
          throw new Error(`${said}: power ${result.power}, but the looks around it were at ${result.looks} ms`);
        }
        const inItsEighth = Math.floor(result.place) === BASE + k &&
          Math.floor((result.place - BASE - k) * OFFSETS) === k;
        if (result.inTime && inItsEighth) break;
        const why = !result.inTime ? 'reached the page after the game had read past it'
          : `fell at ${result.place.toFixed(3)} steps, outside its eighth`;
        if (attempt === TRIES) throw new Error(`${said} ${why}, ${TRIES} times`);
        console.log(`${said} ${why}; shot again`);
      }
      console.log(`release ${k}: ${result.place.toFixed(3)} steps after the first look, power ${result.power}`);
      powers.push(result.power);
    }
    const expected = powers.map((_, k) => BASE + k + 1);
    if (powers.join() !== expected.join()) {
      throw new Error(`releases across one power step gave powers ${powers.join(', ')}, not ${expected.join(', ')}`);
    }
    console.log(`every power: the eight releases gave ${powers.join(', ')}`);
  } finally {
    await browser.close();
  }
  if (problems.length) throw new Error(`the developer console showed errors:\n${problems.join('\n')}`);
}

main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
