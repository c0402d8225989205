// The browser build's costs, measured in headless Chromium (tools/measure_web.sh
// prepares the site, the server and puppeteer-core, and runs this):
//
//   node measure_web.js --url URL --browser CHROMIUM --probe XWD_PROBE
//        --palettes DATA_DIR --work DIR --clock SECONDS [--banner-pngs PREFIX]
//        [--bare-page DIR] [--rounds N] [--keep DIR] [--only shot|flights]
//
// Prints, one per line (processor use all told and by kind of process):
//   first picture  milliseconds from navigation to the first picture, over
//                  five loads without the browser's cache (median, range)
//   blank page     the browser with an empty page for 10 s, for comparison
//   idle menu      the browser with the main menu untouched for 10 s
//   shot           a steep full-power shot of the first gun (the aim stopped
//                  0.55 s after the banner is left, SPACE held until the bar is
//                  full): from SPACE down through the power bar, the flight
//                  and the explosion to the next banner or the result screen,
//                  its wall time (three shots, each on a fresh page); then the
//                  same shot again, unwatched, for its processor use, all told
//                  and from the full bar on (the flight and the explosion) in
//                  each picture mode, with the busiest threads by the names
//                  /proc gives them (the page's main thread "chromium", the
//                  gpu-process's software compositing "VizCompositorTh", the
//                  renderer's raster and WebAssembly compiling
//                  "ThreadPoolForeg"); and a later flight of the same page,
//                  which the browser's compiling no longer weighs on, with
//                  the frames the page drew a second
//   traced         before those, one later flight a mode under the
//                  browser's trace: where the page's main thread spends it
//                  (drawing, the rest of each frame, the timeouts and
//                  messages that wake the game's waits), in % of a core and
//                  tasks a second; the trace itself adds to every task
//   bare page      with --bare-page (tools/bare_page/): a page that only
//                  animates a 320x200 palette picture in a canvas of the
//                  game page's size, place, flags and scaling, putting only
//                  what changed, as the yardstick of that mode; and the same
//                  page woken by a timeout as often as the traced flight's
//                  waits woke the game. The later flight and both bare pages
//                  are each measured --rounds times (3), alternately; their
//                  medians give the ratio (the goal: 1.3 at most; the means
//                  too, finer than the processor's 10 ms ticks) and the
//                  flight's split into drawing and compositing (the bare
//                  page), waking (the woken bare page's extra) and the
//                  game's steps with the rest
// --only shot leaves out the first pictures and the idle pages; --only
// flights measures the shot's wall time and the later flights alone.
// The page's clock of day is held at --clock, so the landscape is the one
// the desktop program meets at that instant (tools/fixed_clock.c).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { decodePng, shows } = require('../tests/web/picture.js');
const { commandOptions, sleep, launchBrowser, awaitGame, pagePng, tap } = require('../tests/web/site_page.js');

const options = commandOptions();
const NORMAL = path.join(options.palettes, 'normal.pal');
const HZ = 100;  // clock ticks per second in /proc/PID/stat

// Processor seconds of each thread of a process, by thread name (threads
// of one name summed: Chromium runs several raster workers, say).
function threadCpuSeconds(pid) {
  const threads = new Map();
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      threads.set(name, (threads.get(name) || 0) + (Number(fields[11]) + Number(fields[12])) / HZ);
    } catch (error) { /* the thread ended meanwhile */ }
  }
  return threads;
}

// Processor seconds of each process from the browser down, by process id.
function browserCpuSeconds(rootPid) {
  const children = new Map();
  const stats = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      const type = (fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) || [, 'browser'])[1];
      stats.set(Number(entry), { cpu: (Number(fields[11]) + Number(fields[12])) / HZ, type, threads: threadCpuSeconds(entry) });
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch (error) { /* the process ended meanwhile */ }
  }
  const tree = new Map();
  const walk = (pid) => {
    if (stats.has(pid)) tree.set(pid, stats.get(pid));
    for (const child of children.get(pid) || []) walk(child);
  };
  walk(rootPid);
  return tree;
}

// The browser's processor use over `ms`, in % of a core, all told
// (`total`), by kind of process (the page's renderer, the gpu-process that
// composites, the browser itself) and by thread (kind/name): what the
// processes alive at both ends used (one that ends or starts between is not
// counted).
async function cpuUse(browser, ms) {
  const pid = browser.process().pid;
  const before = browserCpuSeconds(pid), start = Date.now();
  await sleep(ms);
  const after = browserCpuSeconds(pid), seconds = (Date.now() - start) / 1000;
  const byType = {}, byThread = {};
  let total = 0;
  for (const [process, { cpu, type, threads }] of after) {
    if (!before.has(process)) continue;
    const share = (100 * (cpu - before.get(process).cpu)) / seconds;
    total += share;
    byType[type] = (byType[type] || 0) + share;
    for (const [name, threadCpu] of threads) {
      const key = `${type}/${name}`;
      byThread[key] = (byThread[key] || 0) + (100 * (threadCpu - (before.get(process).threads.get(name) || 0))) / seconds;
    }
  }
  return { total, byType, byThread };
}

// A use as text: all told and by kind of process; with threadDetail also
// the busiest threads, where the renderer's and the compositing's time goes.
function useText({ total, byType, byThread }, threadDetail) {
  const parts = Object.entries(byType).filter(([, share]) => share > 0)
    .map(([type, share]) => `${type} ${share.toFixed(1)}`).join(', ');
  const text = `${total.toFixed(1)} % of a core (${parts || 'none'})`;
  if (!threadDetail) return text;
  const busiest = Object.entries(byThread).filter(([, share]) => share >= 0.5).sort((a, b) => b[1] - a[1])
    .slice(0, 6).map(([name, share]) => `${name} ${share.toFixed(1)}`).join(', ');
  return `${text}; busiest threads: ${busiest || 'none'}`;
}

async function cpuOver(browser, ms, threadDetail = false) {
  return useText(await cpuUse(browser, ms), threadDetail);
}

async function picture(page) {
  const bytes = await pagePng(page);
  return { bytes, picture: decodePng(bytes) };
}

// The first banner's pictures over 1.5 s, each once: the turn marker goes
// on turning while the banner waits, so the picture of the moment shows
// any of its frames.
async function bannerPictures(page) {
  const kept = new Map();
  for (const end = Date.now() + 1500; Date.now() < end; await sleep(30)) {
    const { bytes } = await picture(page);
    kept.set(bytes.toString('base64'), bytes);
  }
  return [...kept.values()];
}

// Waits for any of the screens, each [texts, rect].
async function waitFor(page, screens, seconds) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(20)) {
    const { picture: shown } = await picture(page);
    if (shown.width !== 320) continue;
    for (const [texts, rect] of screens) {
      if (shows(options.probe, path.join(options.work, 'measure.xwd'), shown, NORMAL, rect, texts)) return;
    }
  }
  const kept = path.join(options.keep || options.work, 'measure-timeout.png');
  fs.writeFileSync(kept, (await picture(page)).bytes);
  throw new Error(`waited ${seconds} s in vain for ${screens.map(([texts]) => texts.join(', ')).join(' or ')} (the last picture: ${kept})`);
}

// A new page of the game; with `scale`, in that picture mode (as the page
// remembers the player's choice).
async function open(browser, cache, scale) {
  const page = await browser.newPage();
  await page.setCacheEnabled(cache);
  await page.evaluateOnNewDocument((milliseconds, mode) => {
    Date.now = () => milliseconds;
    if (mode) localStorage.setItem('volmark-scale', mode);
  }, Math.round(Number(options.clock) * 1000), scale || null);
  await page.goto(options.url, { waitUntil: 'load' });
  await awaitGame(page);
  return page;
}

const banner = (player) => [`plain:10:190:247:Player ${player}'s turn, press SPACE`];
const STRIP = [0, 190, 319, 199];

// From the menu to the first turn's banner of a match of `players`: with
// two, player 1 begins on the fixed landscape; with more, any may.
async function toFirstBanner(page, players = 2) {
  await sleep(300);
  await tap(page, 'Space');
  await sleep(300);
  await tap(page, String(players));
  await tap(page, 'n');
  const first = players === 2 ? [1] : Array.from({ length: players }, (_, i) => i + 1);
  await waitFor(page, first.map((player) => [banner(player), STRIP]), 10);
}

// The steep shot; with `watch`, its wall time in milliseconds.
async function steepShot(page, watch) {
  await tap(page, 'Space');
  await sleep(550);
  await page.keyboard.down('Space');
  const start = Date.now();
  if (!watch) {
    await sleep(1600);
    await page.keyboard.up('Space');
    await sleep(1400);
    return 0;
  }
  // The bar is full after 320 steps of pause(4), some 1.3 s; the key comes
  // up well before the shot can end, where the next turn waits for it.
  const release = sleep(1600).then(() => page.keyboard.up('Space'));
  await waitFor(page, [[banner(2), STRIP], [['big:10:65:247:2:1:The winner is..'], [0, 60, 319, 76]]], 30);
  await release;
  return Date.now() - start;
}

// The game page's canvas as it stands: its own size, its place on the page
// (CSS pixels) and its scaling, which the bare page copies.
function canvasShape(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen');
    return {
      canvas: `${screen.width}x${screen.height}`,
      place: ['left', 'top', 'width', 'height'].map((side) => parseFloat(screen.style[side])).join(),
      rendering: screen.style.imageRendering,
    };
  });
}

// Serves the bare page's folder (tools/bare_page/) on 127.0.0.1 at a free
// port; resolves with its address. Only the folder's own files, by name.
function serveBarePage(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript' };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname) || 'index.html';
    const file = path.join(folder, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  server.unref();
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/`)));
}

// The bare page in the given canvas shape: its processor use over `ms`
// after a second of drawing, and the frames it drew a second meanwhile.
async function barePage(browser, address, shape, ms) {
  const page = await browser.newPage();
  await page.goto(`${address}index.html?${new URLSearchParams(shape)}`, { waitUntil: 'load' });
  await sleep(1000);
  const before = await page.evaluate(() => window.bare.frames), start = Date.now();
  const use = await cpuUse(browser, ms);
  use.framesPerSecond = ((await page.evaluate(() => window.bare.frames)) - before) * 1000 / (Date.now() - start);
  await page.close();
  return use;
}

// Where the page's main thread (its busiest CrRendererMain in the trace)
// spends its time, by the kind of task, in % of a core and tasks a second:
// drawing (the animation-frame callbacks, where the page converts and puts
// the picture), frame (the rest of each main frame: style, paint, commit),
// timeouts and messages (the wakes of the game's waits: each runs the
// game's steps up to its next yield), other (the browser's own messages).
function mainThreadSplit(events) {
  const threads = new Set();
  for (const e of events) {
    if (e.ph === 'M' && e.name === 'thread_name' && e.args.name === 'CrRendererMain') threads.add(`${e.pid}:${e.tid}`);
  }
  const byThread = new Map();
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || !threads.has(key)) continue;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const taskTime = (list) => list.reduce((sum, e) => sum + (e.name === 'RunTask' ? e.dur : 0), 0);
  const main = [...byThread.values()].sort((a, b) => taskTime(b) - taskTime(a))[0] || [];
  main.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const kinds = {};
  const add = (kind, microseconds, count = 1) => {
    const entry = kinds[kind] || (kinds[kind] = { tasks: 0, microseconds: 0 });
    entry.tasks += count;
    entry.microseconds += microseconds;
  };
  // Each task with the events inside it (the trace lists them in order).
  const tasks = [];
  for (const e of main) {
    const task = tasks[tasks.length - 1];
    if (e.name === 'RunTask' && (!task || e.ts >= task.end)) tasks.push({ start: e.ts, end: e.ts + e.dur, inner: new Map() });
    else if (task && e.ts < task.end) task.inner.set(e.name, (task.inner.get(e.name) || 0) + e.dur);
  }
  for (const { start, end, inner } of tasks) {
    const length = end - start;
    if (inner.has('ProxyMain::BeginMainFrame')) {
      const drawing = inner.get('FireAnimationFrame') || 0;
      add('drawing', drawing, drawing > 0 ? 1 : 0);
      add('frame', length - drawing);
    } else if (inner.has('TimerFire')) add('timeouts', length);
    else if (inner.has('FunctionCall')) add('messages', length);
    else add('other', length);
  }
  const seconds = tasks.length ? (tasks[tasks.length - 1].end - tasks[0].start) / 1e6 : 1;
  const perSecond = (kind) => (kinds[kind] ? kinds[kind].tasks / seconds : 0);
  return {
    text: Object.entries(kinds).map(([kind, { tasks: count, microseconds }]) =>
      `${kind} ${(microseconds / seconds / 1e4).toFixed(1)} % (${(count / seconds).toFixed(0)}/s)`).join(', '),
    wakesPerSecond: perSecond('timeouts') + perSecond('messages'),
  };
}

// A later flight, from the full bar on, for `ms`: on a new page in `mode`,
// the second shot of a three-player match (the first one also pays for the
// browser compiling the game's flight code to faster machine code, in
// ThreadPoolForeg, once a page; three players, so that it cannot end the
// match). Measured by `measure(page)`; resolves with what that gave and the
// page's canvas shape.
async function laterFlight(browser, mode, measure) {
  const page = await open(browser, true, mode);
  await toFirstBanner(page, 3);
  await steepShot(page, false);
  // The next turn's banner proves the match went on to a later flight.
  await waitFor(page, [1, 2, 3].map((player) => [banner(player), STRIP]), 10);
  await sleep(500);
  const shot = steepShot(page, false);
  await sleep(1500);
  const result = await measure(page);
  await shot;
  const shape = await canvasShape(page);
  await page.close();
  return { result, shape };
}

// The later flight beside the bare page of the same canvas, in each mode:
// first one flight under the browser's trace, for the split of the page's
// main thread and the game's wakes a second; then `rounds` times each,
// alternately, the flight, the bare page, and the bare page woken by a
// timeout as often as the game's waits woke the page (what pacing costs
// beside drawing); the medians printed with every round's total. The goal
// is a flight within 1.3 times its bare page.
async function laterFlights(browser, flight, rounds) {
  const address = options['bare-page'] ? await serveBarePage(options['bare-page']) : null;
  const seconds = (flight / 1000).toFixed(1);
  // The bare page draws alike all along: a longer look, for a steadier figure.
  const bareWindow = Math.max(flight, 3000);
  const median = (uses) => [...uses].sort((a, b) => a.total - b.total)[Math.floor(uses.length / 2)];
  // The processor's time comes in ticks of 10 ms, some 2 % of a core over a
  // flight's half second: the mean of the rounds is the finer figure.
  const mean = (uses) => uses.reduce((sum, use) => sum + use.total, 0) / uses.length;
  const totals = (uses) => uses.map((use) => use.total.toFixed(1)).join(', ');
  for (const mode of ['even', 'sharp', 'integer']) {
    const { result: split, shape } = await laterFlight(browser, mode, async (page) => {
      await page.tracing.start({ categories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'cc'] });
      await sleep(flight);
      return mainThreadSplit(JSON.parse(Buffer.from(await page.tracing.stop()).toString()).traceEvents);
    });
    const wakes = Math.round(split.wakesPerSecond);
    const flights = [], bares = [], woken = [];
    for (let round = 0; round < rounds; ++round) {
      const later = await laterFlight(browser, mode, async (page) => {
        const frames = () => page.evaluate(() => window.volmark.framesDrawn || 0);
        const before = await frames(), start = Date.now();
        const use = await cpuUse(browser, flight);
        use.framesPerSecond = ((await frames()) - before) * 1000 / (Date.now() - start);
        return use;
      });
      flights.push(later.result);
      if (!address) continue;
      bares.push(await barePage(browser, address, shape, bareWindow));
      woken.push(await barePage(browser, address, { ...shape, wakes }, bareWindow));
    }
    const game = median(flights);
    console.log(`later flight and explosion, ${mode}, unwatched: ${useText(game, true)}, ${game.framesPerSecond.toFixed(0)}` +
                ` frames/s over ${seconds} s after the bar is full (median of ${rounds}: ${totals(flights)})`);
    console.log(`later flight, ${mode}, traced, the page's main thread: ${split.text}`);
    if (!address) continue;
    const bare = median(bares), bareWoken = median(woken);
    const bareText = (use) => `${useText(use, true)}, ${use.framesPerSecond.toFixed(0)} frames/s over ${(bareWindow / 1000).toFixed(1)} s`;
    console.log(`bare page, ${mode} (canvas ${shape.canvas} at ${shape.place}, ${shape.rendering}): ${bareText(bare)}` +
                ` (median of ${rounds}: ${totals(bares)})`);
    console.log(`bare page, ${mode}, woken ${wakes} times a second: ${bareText(bareWoken)} (median of ${rounds}: ${totals(woken)})`);
    console.log(`later flight / bare page, ${mode}, means of ${rounds}: ${(mean(flights) / mean(bares)).toFixed(2)}` +
                ` (${mean(flights).toFixed(1)} / ${mean(bares).toFixed(1)} %; woken as often ${mean(woken).toFixed(1)} %)`);
    console.log(`later flight / bare page, ${mode}: ${(game.total / bare.total).toFixed(2)} (goal: 1.3 at most); of the` +
                ` flight's ${game.total.toFixed(1)} %, drawing and compositing as the bare page ${bare.total.toFixed(1)},` +
                ` waking as often ${(bareWoken.total - bare.total).toFixed(1)}, the game's steps and the rest` +
                ` ${(game.total - bareWoken.total).toFixed(1)}`);
  }
}

// The steep shot's wall time, three times, each on a fresh page (sorted).
async function shotWalls(browser) {
  const walls = [];
  for (let i = 0; i < 3; ++i) {
    const page = await open(browser, true);
    await toFirstBanner(page);
    if (i === 0 && options['banner-pngs']) {
      (await bannerPictures(page)).forEach((bytes, k) => fs.writeFileSync(`${options['banner-pngs']}-${k + 1}.png`, bytes));
    }
    walls.push(await steepShot(page, true));
    await page.close();
  }
  walls.sort((a, b) => a - b);
  console.log(`shot: median ${walls[1]} ms (${walls.join(', ')}) from SPACE down to the next banner or result`);
  return walls;
}

// The flight alone: from the full bar (320 steps of pause(4) and their
// pictures, some 1.4 s) to shortly before the shot's end.
const flightWindow = (walls) => walls[0] - 1500 - 300;

async function main() {
  const browser = await launchBrowser(options.browser, options.work);
  try {
    if (options.only === 'flights') {
      await laterFlights(browser, flightWindow(await shotWalls(browser)), Number(options.rounds || 3));
      return;
    }
    const firsts = [];
    for (let i = 0; i < (options.only === 'shot' ? 0 : 5); ++i) {
      const page = await open(browser, false);
      firsts.push(await page.evaluate(() => window.volmark.firstPictureMs));
      await page.close();
    }
    firsts.sort((a, b) => a - b);
    if (firsts.length) console.log(`first picture: median ${firsts[2].toFixed(0)} ms (${firsts[0].toFixed(0)}-${firsts[4].toFixed(0)}) after navigation`);

    const blank = await browser.newPage();
    await sleep(1000);
    if (options.only !== 'shot') {
      console.log(`blank page: ${await cpuOver(browser, 10000)} over 10 s`);
    }
    await blank.close();
    let page = await open(browser, true);
    if (options.only !== 'shot') {
      await sleep(1000);
      console.log(`idle menu: ${await cpuOver(browser, 10000)} over 10 s`);
    }

    await page.close();
    const walls = await shotWalls(browser);

    page = await open(browser, true);
    await toFirstBanner(page);
    let shot = steepShot(page, false);
    console.log(`shot, unwatched: ${await cpuOver(browser, walls[0] * 0.9)} over its first ${(walls[0] * 0.9 / 1000).toFixed(1)} s`);
    await shot;
    await page.close();
    // The flight alone, in each picture mode (even is the page's first choice).
    const flight = flightWindow(walls);
    for (const mode of ['even', 'sharp', 'integer']) {
      page = await open(browser, true, mode);
      await toFirstBanner(page);
      shot = steepShot(page, false);
      await sleep(1500);
      const use = await cpuOver(browser, flight, true);
      console.log(`flight and explosion, ${mode}, unwatched: ${use} over ${(flight / 1000).toFixed(1)} s after the bar is full`);
      await shot;
      await page.close();
    }
    await laterFlights(browser, flight, Number(options.rounds || 3));
  } finally {
    await browser.close();
  }
}

main().catch((error) => { console.error(`measure_web: ${error.message}`); process.exit(1); });
