// The page around the game: the canvas and its three scale modes, the key
// and controller events the game reads, the settings kept in the browser,
// and the page's own buttons (full screen, screenshot, play again, restore
// the shipped settings). The game (volmark.js, compiled from the C++ web
// backend in src/platform/web/) calls into globalThis.volmarkPage; nothing
// here changes a rule of the game.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);

  // --- Display memory and drawing -----------------------------------------

  const pictureWidth = 320, pictureHeight = 200;
  const consoleWidth = 640, consoleHeight = 200;

  let memory = null;     // what the game attached: its heap and the places in it
  let graphics = false;  // graphics mode (the picture) or the text console
  let framePending = false;
  let firstPictureAt = null;
  let framesDrawn = 0;   // the frames in which the page put anything into its canvas
  let shownPlace = null;  // where the canvas stands and how it is scaled, as last set

  const screen = $("screen");
  // Desynchronized: the canvas's pictures go to the compositor without
  // the extra copy a synchronized canvas makes for each frame; the page
  // draws only in animation frames anyway, so nothing shows half-drawn.
  const screenContext = screen.getContext("2d", { alpha: false, desynchronized: true });
  // A canvas whose memory the browser took back comes back empty: as the
  // page puts only what changed, all of it is put again.
  screen.addEventListener("contextrestored", () => {
    shown.valid = false;
    requestDraw();
  });
  const sources = {
    picture: makeCanvas(pictureWidth, pictureHeight),
    console: makeCanvas(consoleWidth, consoleHeight),
  };

  function makeCanvas(width, height) {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext("2d", { alpha: false });
    const image = context.createImageData(width, height);
    return { canvas, context, image, pixels: new Uint32Array(image.data.buffer) };
  }

  // 0x00RRGGBB as the canvas's bytes R, G, B, A in memory (little-endian).
  function canvasColour(rgb) {
    return (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff)) >>> 0;
  }

  // The picture's 256 colours as the canvas's bytes, converted again only
  // when the game's colour table changes.
  const pictureColours = { table: new Uint32Array(256), canvas: new Uint32Array(256), valid: false };

  const colourTable = (heap) => new Uint32Array(heap.buffer, memory.colours, 256);

  function convertColours(heap) {
    const table = colourTable(heap);
    if (pictureColours.valid && sameWords(table, pictureColours.table)) return;
    pictureColours.table.set(table);
    for (let i = 0; i < 256; ++i) pictureColours.canvas[i] = canvasColour(table[i]);
    pictureColours.valid = true;
  }

  function sameWords(a, b) {
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // Converts a rectangle of the display memory into the source image of the
  // current mode: the exact colours, one pixel per byte (the console: one
  // per dot). Only the image: its canvas is filled where it is needed.
  function fillArea(source, { x, y, w, h }) {
    const heap = memory.memory();
    const pixels = source.pixels, width = source.canvas.width;
    if (graphics) {
      const indices = heap.subarray(memory.display, memory.display + pictureWidth * pictureHeight);
      const colours = pictureColours.canvas;
      for (let row = y; row < y + h; ++row) {
        for (let at = row * width + x, end = at + w; at < end; ++at) pixels[at] = colours[indices[at]];
      }
      return;
    }
    const dots = heap.subarray(memory.console, memory.console + consoleWidth * consoleHeight);
    const ink = canvasColour(memory.consoleInk), paper = canvasColour(0);
    for (let row = y; row < y + h; ++row) {
      for (let at = row * width + x, end = at + w; at < end; ++at) pixels[at] = dots[at] ? ink : paper;
    }
  }

  const wholeOf = (source) => ({ x: 0, y: 0, w: source.canvas.width, h: source.canvas.height });

  // The whole source image of the current mode, holding the picture now.
  function fillImage() {
    const source = graphics ? sources.picture : sources.console;
    if (graphics) convertColours(memory.memory());
    fillArea(source, wholeOf(source));
    return source;
  }

  // The source image and its canvas, both holding the picture now.
  function currentSource() {
    const source = fillImage();
    source.context.putImageData(source.image, 0, 0);
    return source;
  }

  // What the canvas shows of the picture: the display memory's bytes and
  // colours as they were last put (not valid: the canvas holds something
  // else, or nothing, and all is put next). The bytes are kept in 4-byte
  // words, so that a row is compared in 80 steps.
  const pictureWords = pictureWidth * pictureHeight / 4, rowWords = pictureWidth / 4;
  const shown = {
    valid: false, picture: new Uint32Array(pictureWords), colours: new Uint32Array(256),
    spare: new Uint32Array(pictureWords),
  };
  // Changed rows this many apart or nearer are put as one rectangle: each
  // put has a cost of its own.
  const joinedGap = 8;

  // The rectangles of the picture that changed since the canvas last showed
  // it (all of it after a change of colours): one for each run of changed
  // rows, as wide as the changes in its rows. What the canvas shows becomes
  // the picture now.
  function changedAreas(heap) {
    const next = shown.spare, before = shown.picture;
    new Uint8Array(next.buffer).set(heap.subarray(memory.display, memory.display + pictureWidth * pictureHeight));
    shown.picture = next;
    shown.spare = before;
    const table = colourTable(heap);
    if (!shown.valid || !sameWords(table, shown.colours)) {
      shown.colours.set(table);
      shown.valid = true;
      return [wholeOf(sources.picture)];
    }
    const areas = [];
    let area = null;
    for (let row = 0; row < pictureHeight; ++row) {
      const start = row * rowWords, end = start + rowWords;
      let first = start;
      while (first < end && next[first] === before[first]) ++first;
      if (first === end) continue;
      let last = end - 1;
      while (next[last] === before[last]) --last;
      const left = (first - start) * 4, right = (last - start + 1) * 4;
      if (area && row - (area.y + area.h) < joinedGap) {
        const from = Math.min(area.x, left);
        area.w = Math.max(area.x + area.w, right) - from;
        area.x = from;
        area.h = row + 1 - area.y;
      } else {
        areas.push(area = { x: left, y: row, w: right - left, h: 1 });
      }
    }
    return areas;
  }

  // Where the picture goes and the canvas's size, and the screenshot's
  // name, come from the game's code (src/platform/web/page_layout.cpp),
  // which the desktop window takes them from too: given by attachLayout
  // before the game attaches its display memory.
  let layout = null;
  // The scale modes by the numbers the game's code gives them.
  const scaleModes = { even: 0, sharp: 1, integer: 2 };

  // Puts a rectangle of the source image into the canvas: at the picture's
  // own size straight from the image; enlarged, through the source's
  // canvas, which drawImage scales by whole numbers.
  function putArea(source, area) {
    const { x, y, w, h } = area;
    if (screen.width === source.canvas.width && screen.height === source.canvas.height) {
      screenContext.putImageData(source.image, 0, 0, x, y, w, h);
      return;
    }
    const across = screen.width / source.canvas.width, down = screen.height / source.canvas.height;
    source.context.putImageData(source.image, 0, 0, x, y, w, h);
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(source.canvas, x, y, w, h, x * across, y * down, w * across, h * down);
  }

  // The canvas holds the picture at its own size (sharp, integer) or
  // enlarged by whole numbers with crisp pixels (even), and the page scales
  // it to its place: crisp in the sharp and integer modes, smoothly in the
  // even mode, so every game pixel has the same size on screen. Scaling in
  // the page's compositor costs a fraction of scaling in the canvas. Only
  // what changed since the last frame is converted and put: in a flight
  // some half a percent of the picture a frame.
  function draw() {
    framePending = false;
    if (!memory || !layout) return;
    const source = graphics ? sources.picture : sources.console;
    const ratio = window.devicePixelRatio || 1;
    const game = $("game");
    const width = Math.max(1, Math.round(game.clientWidth * ratio));
    const height = Math.max(1, Math.round(game.clientHeight * ratio));
    const mode = scaleMode();
    const sw = source.canvas.width, sh = source.canvas.height;
    const rect = layout.place(scaleModes[mode], width, height, sw, sh);
    const backWidth = rect.canvasWidth, backHeight = rect.canvasHeight;
    if (screen.width !== backWidth || screen.height !== backHeight) {
      screen.width = backWidth;  // which clears the canvas
      screen.height = backHeight;
      shown.valid = false;
    }
    if (graphics) {
      const heap = memory.memory();
      convertColours(heap);
      const areas = changedAreas(heap);
      for (const area of areas) {
        fillArea(source, area);
        putArea(source, area);
      }
      if (areas.length > 0) ++framesDrawn;
    } else {
      ++framesDrawn;
      shown.valid = false;  // the console takes the canvas
      fillArea(source, wholeOf(source));
      putArea(source, wholeOf(source));
    }
    // The canvas's place and scaling change with the window and the mode
    // alone: written then only, as every style write has the page work out
    // its style again in the next frame.
    const place = [rect.x, rect.y, rect.w, rect.h, ratio, mode].join();
    if (place !== shownPlace) {
      shownPlace = place;
      screen.style.left = rect.x / ratio + "px";
      screen.style.top = rect.y / ratio + "px";
      screen.style.width = rect.w / ratio + "px";
      screen.style.height = rect.h / ratio + "px";
      screen.style.imageRendering = mode === "even" ? "auto" : "pixelated";
    }
    if (firstPictureAt === null && graphics) firstPictureAt = performance.now();
  }

  function requestDraw() {
    if (!framePending) {
      framePending = true;
      requestAnimationFrame(draw);
    }
  }

  function scaleMode() { return $("scale").value; }

  // --- Events for the game ------------------------------------------------

  const events = [];
  let inputWaiter = null;
  let running = false;  // the game runs and reads keys

  // Every event carries its time on the page's clock (performance.now()):
  // the game takes it at its first key read whose own time is as late, so
  // that a key reaches the step of the game it came in. A key event's time
  // is the browser's stamp of it (event.timeStamp), taken from the same
  // clock; a stamp more than a second ahead is of no such clock and is
  // taken as now. No event is stamped before the one queued ahead of it, so
  // events keep their order, keys and the others alike.
  const farthestStampAhead = 1000;

  function queue(event, stamp) {
    const now = performance.now();
    let at = Number.isFinite(stamp) && stamp <= now + farthestStampAhead ? stamp : now;
    if (events.length > 0) at = Math.max(at, events[events.length - 1].stamp);
    event.stamp = at;
    events.push(event);
    if (inputWaiter) inputWaiter();
  }

  const flags = { repeat: 1, numLock: 2, command: 4, controller: 8 };
  // Enter keys whose last fresh press came with Alt: the page's until
  // released, so the game sees either the whole press or nothing of it.
  // Every fresh press decides again, as on the desktop: a release lost
  // while the switch to full screen moved the focus swallows no later Enter.
  const altEnterHeld = new Set();

  function onKey(event, down) {
    if (!running || asking) return;
    // Typing into a field of the page's own (the session panel's code) is
    // not playing.
    if (event.target instanceof Element && event.target.hasAttribute("data-page-field")) return;
    // A device's own keyboard typing into the on-screen keys' field sends
    // keys with no place (no code): what they type goes into the field,
    // whose input becomes key presses (page-touch-keys.js).
    if (event.code === "" && event.target instanceof Element && event.target.hasAttribute("data-types-for-game")) return;
    // F12 is the browser's alone, as it is the desktop backend's: it never
    // reaches the game.
    if (event.code === "F12") return;
    if ((event.code === "Enter" || event.code === "NumpadEnter")) {
      if (down && !event.repeat) {
        if (event.altKey) {
          altEnterHeld.add(event.code);
          toggleFullscreen();
        } else {
          altEnterHeld.delete(event.code);
        }
      }
      if (altEnterHeld.has(event.code)) {
        if (!down) altEnterHeld.delete(event.code);
        event.preventDefault();
        return;
      }
    }
    // AltGr, which some systems report as Ctrl+Alt, types characters, and so
    // does Alt (Option), as on the desktop; Ctrl and Meta make shortcuts.
    const altGraph = event.getModifierState && event.getModifierState("AltGraph");
    const command = (event.ctrlKey || event.metaKey) && !altGraph;
    // No scrolling, no button presses, no Back; the function keys and the
    // shortcuts reach the game and still do what the browser does with them.
    if (!command && !/^F\d+$/.test(event.code)) event.preventDefault();
    const report = {
      kind: down ? 1 : 2,
      flags: (event.repeat ? flags.repeat : 0) |
             (event.getModifierState && event.getModifierState("NumLock") ? flags.numLock : 0) |
             (command ? flags.command : 0),
      code: event.code,
      key: event.key.length <= 8 ? event.key : "",
    };
    if (event.code === "CapsLock" && lockSendsOneEvent) {
      // One event per press, a keydown when the lock goes on and a keyup
      // when it goes off: the game gets a whole press for each.
      queue({ ...report, kind: 1 }, event.timeStamp);
      queue({ ...report, kind: 2 }, event.timeStamp);
      return;
    }
    queue(report, event.timeStamp);
  }

  // macOS browsers report CapsLock as held while the lock is on.
  const lockSendsOneEvent = /Mac/.test(navigator.platform || navigator.userAgent);

  window.addEventListener("keydown", (event) => onKey(event, true), true);
  window.addEventListener("keyup", (event) => onKey(event, false), true);
  // The page no longer hears the keys: those held count as released.
  window.addEventListener("blur", () => { if (running) queue({ kind: 3, flags: 0 }); });
  document.addEventListener("visibilitychange", () => {
    if (document.hidden && running) queue({ kind: 3, flags: 0 });
  });

  // Game controllers, mapped as on the desktop: A is SPACE, B and Back are
  // ESC, the pad's up and down are the cursor keys, Start is ENTER.
  const buttonKeys = { 0: "Space", 1: "Escape", 8: "Escape", 9: "Enter", 12: "ArrowUp", 13: "ArrowDown" };
  const padsHeld = new Map();  // gamepad index -> Set of held button numbers
  let padsConnected = 0;
  let lastPadPoll = 0;

  // Chromium polls every controller from the moment a page listens for
  // them, at some 3 % of a core, so controllers are a choice on the page
  // (#controllers), remembered, and off until the player makes it.
  function onPadConnected() { ++padsConnected; }
  function onPadDisconnected(event) {
    padsConnected = Math.max(0, padsConnected - 1);
    releasePad(event.gamepad.index);
  }

  function useControllers(on) {
    if (on) {
      window.addEventListener("gamepadconnected", onPadConnected);
      window.addEventListener("gamepaddisconnected", onPadDisconnected);
      // Controllers already known to the browser send no event.
      padsConnected = navigator.getGamepads ? [...navigator.getGamepads()].filter(Boolean).length : 0;
    } else {
      window.removeEventListener("gamepadconnected", onPadConnected);
      window.removeEventListener("gamepaddisconnected", onPadDisconnected);
      for (const index of [...padsHeld.keys()]) releasePad(index);
      padsConnected = 0;
    }
  }

  function padEvent(down, button) {
    queue({ kind: down ? 1 : 2, flags: flags.controller, code: buttonKeys[button], key: "" });
  }

  function releasePad(index) {
    const held = padsHeld.get(index);
    if (held) for (const button of held) padEvent(false, button);
    padsHeld.delete(index);
  }

  function pollPads() {
    if (padsConnected === 0 || !running || !navigator.getGamepads) return;
    lastPadPoll = performance.now();
    for (const pad of navigator.getGamepads()) {
      if (!pad || pad.mapping !== "standard") continue;
      let held = padsHeld.get(pad.index);
      if (!held) padsHeld.set(pad.index, held = new Set());
      for (const key of Object.keys(buttonKeys)) {
        const button = Number(key);
        const down = pad.buttons[button] ? pad.buttons[button].pressed : false;
        if (down !== held.has(button)) {
          if (down) held.add(button); else held.delete(button);
          padEvent(down, button);
        }
      }
    }
  }

  // --- Settings kept in the browser ---------------------------------------

  // The two settings files, by name, in one IndexedDB store that every tab
  // of the site shares. The game brings the stored copy of a file into its
  // file system before each read of it, and a replace of one ends by
  // keeping the new bytes here (src/platform/web/browser_storage.cpp).
  const keptNames = ["options.cfg", "delay.cfg"];
  let persistenceAsked = false;

  const storage = {
    // Replaced in the game and not stored yet. Done replaces options.cfg,
    // then delay.cfg: the first waits here for the second, and the two go
    // into the store in one transaction, so no reload and no other tab finds
    // one file of a Done beside the other's old copy.
    held: new Map(),
    // The kept files whose copy could not be read at their last reading:
    // name -> { reason, storeOpened }. The game plays with the shipped (or
    // its own) file meanwhile, and nothing writes over the copy unasked.
    unreadable: new Map(),

    open() {
      return new Promise((resolve, reject) => {
        const request = indexedDB.open("volmark", 1);
        request.onupgradeneeded = () => request.result.createObjectStore("settings");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    },
    // Runs `work` on the store in one transaction of an open database;
    // resolves once the transaction is complete, with the result of the
    // request that work returned, if any. Writes are made durable before
    // they count as done.
    transact(database, mode, work) {
      return new Promise((resolve, reject) => {
        const transaction = database.transaction("settings", mode,
          mode === "readwrite" ? { durability: "strict" } : undefined);
        let result;
        transaction.oncomplete = () => resolve(result instanceof IDBRequest ? result.result : undefined);
        transaction.onerror = transaction.onabort = () => reject(transaction.error);
        try {
          result = work(transaction.objectStore("settings"));
        } catch (error) {
          transaction.abort();
          reject(error);
        }
      });
    },
    // One connection for the page's life, opened at the first use (every
    // opening costs some milliseconds, and the game reads a settings file at
    // each match); dropped when the browser closes it (the site's data
    // cleared) or another page needs the database changed, and opened again
    // at the next use.
    connection: null,
    async withDatabase(work) {
      if (!storage.connection) {
        const opening = storage.open().then((database) => {
          database.onclose = () => { if (storage.connection === opening) storage.connection = null; };
          database.onversionchange = () => { database.close(); if (storage.connection === opening) storage.connection = null; };
          return database;
        });
        opening.catch(() => { if (storage.connection === opening) storage.connection = null; });
        storage.connection = opening;
      }
      return work(await storage.connection);
    },

    // Names read from the store since the page last gave the browser a
    // turn: reading them again before that (the start-up reads delay.cfg
    // right after bringing in both files) would find the same copy, as no
    // event of the page has run in between, and is left out.
    justRead: new Set(),

    // The stored copies of `names` that can be read, read in one
    // transaction: { name: Uint8Array }. A name with no copy stored is left
    // out, and so is one whose copy cannot be read (noted in unreadable).
    async load(wanted) {
      // A read ends what a Done was holding back: it is stored first.
      try { await storage.storeHeld(); } catch (error) { console.warn("volmark: settings not kept: " + error); }
      const files = {};
      const names = wanted.filter((name) => !storage.justRead.has(name));
      if (names.length === 0) return files;
      try {
        await storage.withDatabase((database) => storage.transact(database, "readonly", (store) => {
          for (const name of names) {
            const request = store.get(name);
            request.onsuccess = () => {
              const value = request.result;
              if (value instanceof Uint8Array) files[name] = value;
              if (value === undefined || value instanceof Uint8Array) storage.unreadable.delete(name);
              else storage.unreadable.set(name, { reason: "it holds no file's bytes", storeOpened: true });
            };
            request.onerror = (event) => {
              event.preventDefault();  // the other file is still read
              storage.unreadable.set(name, { reason: String(request.error), storeOpened: true });
            };
          }
        }));
      } catch (error) {
        // No store at all (a browser that keeps no data for the site): the
        // game plays with the shipped files, and Done finds the store closed.
        for (const name of names) {
          if (!storage.unreadable.has(name)) console.warn("volmark: the stored " + name + " cannot be read: " + error);
          storage.unreadable.set(name, { reason: String(error), storeOpened: false });
        }
      }
      // From here the game goes on at once, until it gives the browser a turn.
      for (const name of names) storage.justRead.add(name);
      setTimeout(() => storage.justRead.clear(), 0);
      return files;
    },

    // A settings file the game replaced: stored with the other file of its
    // Done, once that one comes; throws when the store refuses.
    async keep(name, bytes) {
      storage.held.set(name, bytes);
      if (keptNames.every((kept) => storage.held.has(kept))) await storage.storeHeld();
    },

    async storeHeld() {
      if (storage.held.size === 0) return;
      const files = new Map(storage.held);
      storage.held.clear();
      askForPersistence();
      await storage.withDatabase(async (database) => {
        const over = [...files.keys()].filter((name) => storage.unreadable.has(name));
        if (over.length > 0 && !(await askToWriteOver(over))) {
          for (const name of over) files.delete(name);  // kept as it is; this visit plays with the new file
        }
        await storage.transact(database, "readwrite", (store) => {
          for (const [name, bytes] of files) store.put(bytes, name);
        });
        for (const name of files.keys()) storage.unreadable.delete(name);
      });
    },

    read(name) { return storage.withDatabase((database) => storage.transact(database, "readonly", (store) => store.get(name))); },
    forget(name) { return storage.withDatabase((database) => storage.transact(database, "readwrite", (store) => store.delete(name))); },
  };

  // Asks the browser, once, to keep the site's storage when it runs short
  // of room, instead of clearing it with the other sites' data. Browsers
  // decide by themselves (Chromium) or ask the player (Firefox); either way
  // the game goes on at once.
  function askForPersistence() {
    if (persistenceAsked || !navigator.storage || !navigator.storage.persist) return;
    persistenceAsked = true;
    navigator.storage.persist().catch(() => {});
  }

  // --- Questions to the player --------------------------------------------

  let asking = false;  // a question is open: the keys are the page's, not the game's

  // Shows the text with two buttons and resolves true for the first, false
  // for the second (which has the focus, so ENTER and SPACE take it).
  function ask(text, yes, no) {
    asking = true;
    if (running) queue({ kind: 3, flags: 0 });  // the keys held so far count as released
    $("question-text").textContent = text;
    $("question-yes").textContent = yes;
    $("question-no").textContent = no;
    $("question").hidden = false;
    $("question-no").focus();
    return new Promise((resolve) => {
      const answer = (value) => () => {
        $("question-yes").onclick = $("question-no").onclick = null;
        $("question").hidden = true;
        asking = false;
        screen.focus();
        resolve(value);
      };
      $("question-yes").onclick = answer(true);
      $("question-no").onclick = answer(false);
    });
  }

  const fileList = (names) => names.join(" and ");
  const reasons = (names) => names.map((name) => storage.unreadable.get(name).reason).join("; ");

  function askToWriteOver(names) {
    return ask("The " + fileList(names) + " kept in this browser could not be read (" + reasons(names) + "). " +
               "Write the new settings over " + (names.length > 1 ? "them" : "it") + "?",
               "Write over " + (names.length > 1 ? "them" : "it"),
               "Keep " + (names.length > 1 ? "them" : "it") + ", for this visit only");
  }

  // Before the game starts: a kept file that is there but cannot be read
  // is said, and the shipped one can be put back in its place for good.
  async function unreadableNotice() {
    const names = [...storage.unreadable].filter(([, why]) => why.storeOpened).map(([name]) => name);
    if (names.length === 0) return;
    const restore = await ask("The " + fileList(names) + " kept in this browser cannot be read (" + reasons(names) +
                              "). The game starts with the shipped " + (names.length > 1 ? "files" : "one") +
                              ", and Done asks before it writes over the kept " + (names.length > 1 ? "ones." : "one."),
                              "Restore the shipped " + fileList(names), "Play with the shipped " + (names.length > 1 ? "files" : "one"));
    if (!restore) return;
    for (const name of names) {
      try { await storage.forget(name); } catch (error) { /* the reload shows what is left */ }
    }
    location.reload();
    await new Promise(() => {});  // the game does not start on the page that goes
  }

  // --- Full screen, screenshots, the end ----------------------------------

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
      return;
    }
    // With the on-screen keys shown, the page around the picture goes full
    // screen, so that they stay beside it.
    const game = document.body.classList.contains("touch-keys") ? document.querySelector("main") : $("game");
    if (!game.requestFullscreen) return;
    game.requestFullscreen().then(() => {
      // In full screen ESC belongs to the game where the browser lets a
      // page lock it; elsewhere ESC leaves full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(["Escape"]).catch(() => {});
    }).catch(() => {});
  }

  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
    requestDraw();
  });

  let lastScreenshot = null;

  // The picture at the game's own size in its exact colours (320x200, or
  // 640x200 for the text console), encoded by the browser.
  function takeScreenshot() {
    if (!memory) return Promise.resolve(null);
    const source = currentSource();
    return new Promise((resolve) => source.canvas.toBlob(resolve, "image/png")).then(async (blob) => {
      lastScreenshot = new Uint8Array(await blob.arrayBuffer());
      return blob;
    });
  }

  function saveScreenshot() {
    takeScreenshot().then((blob) => {
      if (!blob) return;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(blob);
      link.download = layout.screenshotName();
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });
  }

  let endStatus = null;
  // What the program wrote to standard error during the run: after a fatal
  // stop that a file caused, the line naming the file and why ("volmark:
  // ./data/options.cfg: read-only"), which the game's console never shows.
  const errorLines = [];

  async function ended(status, settingsFile) {
    running = false;
    endStatus = status;
    events.length = 0;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    $("ended").hidden = false;
    $("ended-message").textContent = status === 0 ? "The game has ended." :
      "The game has stopped.";
    // Beside the console's text, which stays as the game wrote it.
    if (status !== 0 && errorLines.length > 0) {
      $("stop-reason").textContent = errorLines.join("\n");
      $("stop-reason").hidden = false;
    }
    // A settings file that stopped the game and that the browser keeps can
    // be put back to the shipped one; nothing else is reset.
    if (status !== 0 && settingsFile) {
      let kept;
      try { kept = await storage.read(settingsFile); } catch (e) { kept = undefined; }
      if (kept !== undefined) {
        const restore = $("restore-settings");
        restore.textContent = "Restore the shipped " + settingsFile;
        restore.title = "Replaces the " + settingsFile + " kept in this browser with the one the game ships with, then starts again";
        restore.dataset.file = settingsFile;
        $("restore").hidden = false;
      }
    }
    $("restart").focus();
  }

  // --- What the game calls ------------------------------------------------

  globalThis.volmarkPage = {
    attachLayout(functions) { layout = functions; },
    attach(places) {
      memory = places;
      running = true;
      document.body.classList.add("running");
      tellKeepTaps();
      requestDraw();
    },
    changed(isGraphics) {
      graphics = isGraphics;
      requestDraw();
    },
    consoleText(text) { $("console-text").textContent = text; },
    mirrorLine(text, toErrors) { (toErrors ? console.warn : console.log)(text); },
    // A line the program wrote to standard error (index.html's printErr).
    standardError(text) {
      console.warn(text);
      if (text.startsWith("volmark: ")) errorLines.push(text);
    },
    // The first event if it is stamped at or before `upTo`, the game time of
    // the read; later ones wait for later reads.
    takeEvent(upTo) {
      if (events.length === 0 && padsConnected > 0 && performance.now() - lastPadPoll > 8) pollPads();
      return events.length > 0 && events[0].stamp <= upTo ? events.shift() : undefined;
    },
    // Resolves once an event waits whose time has come, or the time is up;
    // with a controller plugged in, its buttons are looked at every frame
    // meanwhile.
    waitForInput(milliseconds) {
      return new Promise((resolve) => {
        const untilFirst = events.length > 0 ? events[0].stamp - performance.now() : Infinity;
        if (untilFirst <= 0) { resolve(); return; }
        milliseconds = Math.min(milliseconds, untilFirst);
        let timer = 0, poller = 0;
        const done = () => {
          clearTimeout(timer);
          clearInterval(poller);
          inputWaiter = null;
          resolve();
        };
        inputWaiter = done;
        timer = setTimeout(done, Math.max(0, milliseconds));
        if (padsConnected > 0) poller = setInterval(pollPads, 16);
      });
    },
    // Whether an input event waits to be handed to the page: where the
    // browser cannot tell, always.
    inputPending() {
      const scheduling = navigator.scheduling;
      return !(scheduling && scheduling.isInputPending) || scheduling.isInputPending();
    },
    yieldFor(milliseconds) {
      if (milliseconds > 0) return new Promise((resolve) => setTimeout(resolve, milliseconds));
      return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
        channel.port2.postMessage(0);
      });
    },
    storage,
    unreadableNotice,
    ended,
    // A press or release of an on-screen key, sent as the keyboard's key
    // with that code and key would be (stamp: the touch's event.timeStamp).
    touchKey(down, code, key, stamp) {
      if (running && !asking) queue({ kind: down ? 1 : 2, flags: 0, code, key }, stamp);
    },
    failed(what) {
      running = false;
      if (location.protocol === "file:") return;  // the page's notice says why
      $("ended").hidden = false;
      $("ended-message").textContent = "The game could not go on: " + what;
    },
  };

  // What tests and tools may use to drive the page (see index.html).
  globalThis.volmark = {
    screenshot: async () => { await takeScreenshot(); return lastScreenshot; },
    screenshotDataUrl: async () => {
      await takeScreenshot();
      if (!lastScreenshot) return null;
      let text = "";
      for (const byte of lastScreenshot) text += String.fromCharCode(byte);
      return "data:image/png;base64," + btoa(text);
    },
    get lastScreenshot() { return lastScreenshot; },
    consoleText: () => $("console-text").textContent,
    get running() { return running; },
    get endStatus() { return endStatus; },
    get firstPictureMs() { return firstPictureAt; },
    get framesDrawn() { return framesDrawn; },
  };

  // --- The page's controls ------------------------------------------------

  // The page's own choices (the picture's scaling, controllers on or off)
  // are remembered in localStorage. A browser that lets the site keep no
  // data throws at every use of it (a SecurityError): the choices then hold
  // for this visit only, and everything else works as before.
  function remembered(name) {
    try { return localStorage.getItem(name); } catch (error) { return null; }
  }
  function remember(name, value) {
    try { localStorage.setItem(name, value); } catch (error) { /* kept for this visit only */ }
  }

  const noFocus = (button) => button.addEventListener("mousedown", (event) => event.preventDefault());
  for (const id of ["fullscreen", "screenshot"]) noFocus($(id));
  $("fullscreen").addEventListener("click", toggleFullscreen);
  $("screenshot").addEventListener("click", saveScreenshot);
  $("restart").addEventListener("click", () => location.reload());
  $("restore-settings").addEventListener("click", async (event) => {
    try { await storage.forget(event.target.dataset.file); } catch (e) { /* the reload shows what is left */ }
    location.reload();
  });
  $("controllers").checked = remembered("volmark-controllers") === "on";
  useControllers($("controllers").checked);
  $("controllers").addEventListener("change", () => {
    remember("volmark-controllers", $("controllers").checked ? "on" : "off");
    useControllers($("controllers").checked);
    $("controllers").blur();
  });
  // Quick taps kept (the desktop's --keep-taps): told to the game as an
  // event of its own, at the start and at every change.
  function tellKeepTaps() { queue({ kind: 4, flags: $("keep-taps").checked ? 1 : 0 }); }
  $("keep-taps").checked = remembered("volmark-keep-taps") === "on";
  $("keep-taps").addEventListener("change", () => {
    remember("volmark-keep-taps", $("keep-taps").checked ? "on" : "off");
    if (running) tellKeepTaps();
    $("keep-taps").blur();
  });
  const savedMode = remembered("volmark-scale");
  if (savedMode && [...$("scale").options].some((option) => option.value === savedMode)) $("scale").value = savedMode;
  $("scale").addEventListener("change", () => {
    remember("volmark-scale", scaleMode());
    $("scale").blur();
    requestDraw();
  });
  window.addEventListener("resize", requestDraw);
  // The picture's area also changes with the page around it (the on-screen
  // keys shown or hidden).
  if (globalThis.ResizeObserver) new ResizeObserver(requestDraw).observe($("game"));

  // Opened as a file the game cannot start (the browser loads neither its
  // module nor its data): the notice takes the place of the picture and of
  // the controls, which would do nothing, so it is seen at once.
  if (location.protocol === "file:") {
    document.body.classList.add("from-file");
    $("file-warning").hidden = false;
  }
})();
