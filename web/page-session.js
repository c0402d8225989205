// Playing together from the page: the session panel (host a game, join or
// watch one by its code), the relay's WebSockets that the game's network
// client (src/platform/web/browser_socket.cpp) uses, and what the page
// tells the game when it starts (play alone, host, join or watch).
//
// The relay is the server that served the page (volmark-relay --site, or
// volmark --host --site): its WebSocket is at ws:// (wss:// for https) of
// the page's own host. A code comes in the link's fragment (#join=CODE,
// #watch=CODE), which the browser sends to no server and puts into no
// Referer. Hosting asks the game to start again in a room of its own; the
// page's address then holds the play code, so that a reload comes back to
// the room as a player.
//
// Everything the page shows of a session is set as text (textContent):
// codes, device names and the relay's reasons come from outside.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const hostFlag = "volmark-host";  // sessionStorage: the next start hosts
  const codePattern = /^[A-Za-z0-9-]{1,64}$/;

  // --- The relay's WebSockets ---------------------------------------------

  const sockets = new Map();
  let lastSocket = 0;

  function socketOf(id) {
    const socket = sockets.get(id);
    if (!socket) throw new Error("no such socket: " + id);
    return socket;
  }

  function wake(socket) {
    const waiters = socket.waiters;
    socket.waiters = [];
    for (const waiter of waiters) waiter();
  }

  // A promise that resolves when `socket` changes (a message, the end) or
  // after `milliseconds`.
  function changeOf(socket, milliseconds) {
    return new Promise((resolve) => {
      const timer = setTimeout(done, Math.max(0, milliseconds));
      function done() {
        clearTimeout(timer);
        // A wait that timed out leaves no waiter behind: a quiet socket is
        // waited on twenty times a second.
        const at = socket.waiters.indexOf(done);
        if (at >= 0) socket.waiters.splice(at, 1);
        resolve();
      }
      socket.waiters.push(done);
    });
  }

  const socketApi = {
    open(url) {
      const id = ++lastSocket;
      const socket = { ws: null, inbox: [], reason: "", opened: false, waiters: [] };
      sockets.set(id, socket);
      try {
        socket.ws = new WebSocket(url);
      } catch (error) {
        socket.reason = String(error.message || error);
        return id;
      }
      socket.ws.binaryType = "arraybuffer";
      socket.ws.onopen = () => { socket.opened = true; wake(socket); };
      socket.ws.onmessage = (event) => {
        if (event.data instanceof ArrayBuffer) socket.inbox.push(new Uint8Array(event.data));
        wake(socket);
      };
      socket.ws.onclose = (event) => {
        if (!socket.reason) {
          socket.reason = event.reason || (socket.opened ? "the connection closed (" + event.code + ")" :
            "no relay answered at " + url);
        }
        wake(socket);
      };
      return id;
    },
    async awaitOpen(id, milliseconds) {
      const socket = socketOf(id);
      const until = performance.now() + milliseconds;
      while (!socket.opened && !socket.reason && performance.now() < until) {
        await changeOf(socket, until - performance.now());
      }
      return socket.opened && !socket.reason ? 1 : 0;
    },
    send(id, bytes) {
      const socket = socketOf(id);
      if (socket.ws && socket.ws.readyState === WebSocket.OPEN) socket.ws.send(bytes);
    },
    nextLength(id) {
      const socket = socketOf(id);
      return socket.inbox.length > 0 ? socket.inbox[0].length : -1;
    },
    take(id) { return socketOf(id).inbox.shift(); },
    async wait(id, milliseconds) {
      const socket = socketOf(id);
      if (socket.inbox.length > 0 || socket.reason) return;
      await changeOf(socket, milliseconds);
    },
    closedReason(id) { return socketOf(id).reason; },
    // The socket's entry stays, closed, so that a late look finds it so.
    close(id) {
      const socket = socketOf(id);
      if (!socket.reason) socket.reason = "this device closed the connection";
      if (socket.ws) socket.ws.close(1000);
      socket.ws = null;
      socket.inbox = [];
      wake(socket);
    },
  };

  // --- Whether the page is hidden -----------------------------------------

  const visibleWaiters = [];
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") return;
    for (const waiter of visibleWaiters.splice(0)) waiter();
  });
  function waitVisible(milliseconds) {
    if (document.visibilityState !== "hidden") return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(done, milliseconds);
      function done() {
        clearTimeout(timer);
        // A wait that timed out leaves no waiter behind: a hidden page is
        // waited on once a second until it is shown.
        const at = visibleWaiters.indexOf(done);
        if (at >= 0) visibleWaiters.splice(at, 1);
        resolve();
      }
      visibleWaiters.push(done);
    });
  }

  // --- What the game is told at its start ---------------------------------

  // The relay that served the page, in parts; null for a page that no
  // relay can have served (opened from a file).
  function relayOfPage() {
    if (location.protocol !== "http:" && location.protocol !== "https:") return null;
    const secure = location.protocol === "https:";
    return { secure, host: location.hostname, port: location.port || (secure ? "443" : "80"), path: "/" };
  }
  const relayAddress = (relay) =>
    (relay.secure ? "wss://" : "ws://") + (relay.host.includes(":") ? "[" + relay.host + "]" : relay.host) +
    ":" + relay.port + relay.path;

  // A code as typed or linked, read as the desktop reads one: spaces
  // anywhere are left out (capitals and missing dashes the relay takes);
  // null when what is left is no code.
  function readCode(text) {
    const code = text.replace(/\s+/g, "");
    return codePattern.test(code) ? code : null;
  }

  // #join=CODE or #watch=CODE: { mode, code }, the code null when the link
  // holds none that can be read (cut short when pasted, or made up: a
  // broken %-escape is no code either); null for any other fragment.
  function fragmentIntent() {
    const match = /^#(join|watch)=(.*)$/.exec(location.hash);
    if (!match) return null;
    let code = null;
    try {
      code = readCode(decodeURIComponent(match[2]));
    } catch (error) { /* URIError: no code */ }
    return { mode: match[1], code };
  }
  const linkNotUnderstood = "The link's code was not understood; ask for the link again.";

  function readIntent() {
    let hosting = false;
    try {
      hosting = sessionStorage.getItem(hostFlag) === "yes";
      sessionStorage.removeItem(hostFlag);
    } catch (error) { /* no storage: no hosting by reload */ }
    const relay = relayOfPage();
    if (!relay) return { mode: "alone" };
    if (hosting) return { mode: "host", relay };
    const fromLink = fragmentIntent();
    if (!fromLink) return { mode: "alone" };
    if (!fromLink.code) return { mode: "alone", badLink: true };
    return { mode: fromLink.mode, code: fromLink.code, relay };
  }
  const intent = readIntent();
  const modeNumbers = { alone: 0, host: 1, join: 2, watch: 3 };

  // --- The panel ----------------------------------------------------------

  const state = {
    mode: intent.mode,  // alone, host, join, watch
    phase: intent.mode === "alone" ? "alone" : "connecting",  // connecting, playing, ended, failed
    device: 0, leader: 0, leading: false, devices: [], playCode: "", watchCode: "",
    present: null, watchers: 0,  // who the relay says is in the room (null: not said yet)
    frames: 0, digest: "", logDigest: "", caughtUp: false, away: false,
    lines: intent.badLink ? [linkNotUnderstood + " This page plays alone."] : [], problem: "", log: null, status: null,
    catchUp: null,  // { frames, milliseconds } of the first catching up
  };

  const panel = $("session");
  function element(tag, id, text) {
    const made = document.createElement(tag);
    if (id) made.id = id;
    if (text !== undefined) made.textContent = text;
    return made;
  }
  const heading = element("h2", null, "Play together");
  const summary = element("p", "session-state");
  const roster = element("ul", "session-devices");
  const links = element("div", "session-links");
  const say = element("p", "session-said");
  const actions = element("div", "session-actions");
  const hostButton = element("button", "session-host", "Host a game");
  const codeField = element("input", "session-code");
  codeField.placeholder = "code";
  codeField.maxLength = 64;
  codeField.autocomplete = "off";
  codeField.spellcheck = false;
  codeField.setAttribute("data-page-field", "");  // its keys are not the game's (volmark-page.js)
  codeField.setAttribute("aria-label", "The room's code");
  const joinButton = element("button", "session-join", "Join");
  const watchButton = element("button", "session-watch", "Watch");
  const aloneButton = element("button", "session-alone", "Play alone");
  for (const button of [hostButton, joinButton, watchButton, aloneButton]) button.type = "button";
  actions.append(hostButton, codeField, joinButton, watchButton, aloneButton);
  if (panel) panel.append(heading, summary, roster, links, actions, say);

  const deviceName = (device) => (device === 0 ? "a watcher" : "device " + device);

  function linkTo(kind, code) {
    return location.origin + location.pathname + location.search + "#" + kind + "=" + encodeURIComponent(code);
  }

  // A link to pass on opens in a tab of its own: followed in this one, it
  // would start this page again as a watcher or a second player of its own
  // room, and a host alone in it would end the room.
  function showLink(label, kind, code) {
    const row = element("p");
    const address = linkTo(kind, code);
    const anchor = element("a", "session-" + kind + "-link", address);
    anchor.href = address;
    anchor.target = "_blank";
    anchor.rel = "noopener";
    row.append(element("span", null, label + " "), anchor, element("span", null, " (code " + code + ") "));
    // The clipboard is there only for pages of a secure origin (https, or this machine).
    if (navigator.clipboard && window.isSecureContext) {
      const copy = element("button", "session-" + kind + "-copy", "Copy");
      copy.type = "button";
      copy.addEventListener("click", () => {
        navigator.clipboard.writeText(address).then(
          () => { state.lines.push("The link is copied."); render(); },
          () => { state.lines.push("The link could not be copied; select its text instead."); render(); });
      });
      row.append(copy);
    }
    links.append(row);
  }

  function render() {
    if (!panel) return;
    const inSession = state.mode !== "alone" && state.phase !== "failed";
    aloneButton.hidden = !inSession;
    hostButton.hidden = codeField.hidden = joinButton.hidden = watchButton.hidden = inSession;
    links.replaceChildren();
    roster.replaceChildren();
    if (state.phase === "alone") {
      summary.textContent = "This page plays alone.";
    } else if (state.phase === "connecting") {
      summary.textContent = state.mode === "host" ? "Opening a room on the relay…" :
        "Entering the room as a " + (state.mode === "watch" ? "watcher" : "player") + "…";
    } else if (state.phase === "failed") {
      summary.textContent = "No session: " + state.problem + " This page plays alone.";
    } else {
      const role = state.device === 0 ? "watches" : state.leading ? "plays and leads" : "plays";
      const where = state.phase === "ended" ? "The session has ended. " : "";
      summary.textContent = where + "This page (" + deviceName(state.device) + ") " + role +
        (state.away ? "; it left the lead while hidden and comes back as a player." : ".");
      // Who is in the room, as the relay says; before it has, the players
      // this page has heard of.
      for (const device of state.present || state.devices) {
        const marks = [];
        if (device === state.leader) marks.push("leads");
        if (device === state.device) marks.push("this page");
        roster.append(element("li", null, deviceName(device) + (marks.length ? " (" + marks.join(", ") + ")" : "")));
      }
      if (state.present && state.watchers > 0) {
        roster.append(element("li", null, state.watchers === 1 ? "1 watcher" : state.watchers + " watchers"));
      }
      if (state.present && state.leader && !state.present.includes(state.leader)) {
        roster.append(element("li", null, deviceName(state.leader) + " (leads, no longer in the room)"));
      }
      if (state.playCode) showLink("Link to play:", "join", state.playCode);
      if (state.watchCode) showLink("Link to watch:", "watch", state.watchCode);
    }
    say.textContent = state.lines.slice(-3).join("\n");
  }

  // Hosting and joining need the relay to have served the page: a plain
  // file server has no WebSocket to offer. The page looks before it starts
  // the game again, so that such a server's page goes on playing alone.
  function relayAnswers(relay) {
    return new Promise((resolve) => {
      let ws;
      try { ws = new WebSocket(relayAddress(relay)); } catch (error) { resolve(false); return; }
      const timer = setTimeout(() => finish(false), 5000);
      function finish(answered) {
        clearTimeout(timer);
        ws.onopen = ws.onerror = ws.onclose = null;
        try { ws.close(1000); } catch (error) { /* closing anyway */ }
        resolve(answered);
      }
      ws.onopen = () => finish(true);
      ws.onerror = ws.onclose = () => finish(false);
    });
  }

  const needsRelay = "Hosting and joining need the page as a relay serves it " +
    "(volmark-relay --site=DIR, or volmark --host --site=DIR, and its address in the browser).";

  async function startAgain(how) {
    const relay = relayOfPage();
    if (!relay || !(await relayAnswers(relay))) {
      state.lines.push(needsRelay);
      render();
      return;
    }
    how();
    location.reload();
  }

  hostButton.addEventListener("click", () => startAgain(() => {
    try { sessionStorage.setItem(hostFlag, "yes"); } catch (error) { /* played alone after all */ }
    history.replaceState(null, "", location.pathname + location.search);
  }));
  function enter(kind) {
    const code = readCode(codeField.value);
    if (!code) {
      state.lines.push("A code is letters, digits and dashes (spaces are left out), as the host's link shows it.");
      render();
      return;
    }
    startAgain(() => history.replaceState(null, "", linkTo(kind, code)));
  }
  joinButton.addEventListener("click", () => enter("join"));
  watchButton.addEventListener("click", () => enter("watch"));
  codeField.addEventListener("keydown", (event) => {
    if (event.key === "Enter") enter("join");
  });
  aloneButton.addEventListener("click", () => {
    history.replaceState(null, "", location.pathname + location.search);
    location.reload();
  });
  // A link of another room opened in this tab changes only the fragment.
  window.addEventListener("hashchange", () => {
    const now = fragmentIntent();
    if (!now) return;
    if (!now.code) {
      state.lines.push(linkNotUnderstood);
      render();
    } else if (now.mode !== state.mode || now.code !== intent.code) {
      location.reload();
    }
  });
  render();

  // --- What the game calls ------------------------------------------------

  const sameDevices = (a, b) => a.length === b.length && a.every((device, i) => device === b[i]);

  globalThis.volmarkSession = {
    sockets: socketApi,
    waitVisible,
    hidden: () => document.visibilityState === "hidden",
    intent: () => modeNumbers[intent.mode],
    intentCode: () => intent.code || "",
    relay: () => intent.relay || { secure: false, host: "", port: "", path: "/" },
    // The room is open: a host's codes, or a guest's (a watcher has only
    // the watch code).
    entered(device, playCode, watchCode) {
      state.phase = "playing";
      state.device = device;
      state.playCode = playCode;
      state.watchCode = watchCode;
      // A reload comes back to the room as what this page is now.
      if (playCode) history.replaceState(null, "", linkTo("join", playCode));
      render();
    },
    failed(problem) {
      state.phase = "failed";
      state.problem = problem;
      render();
    },
    // Who leads, who is known, and what this page shows, when any of it changes.
    status(s) {
      const devices = Array.from(s.devices).sort((a, b) => a - b);
      const present = s.present ? Array.from(s.present) : null;
      const samePresent = present === null ? state.present === null :
        state.present !== null && sameDevices(present, state.present);
      const changed = s.device !== state.device || s.leader !== state.leader || s.leading !== state.leading ||
        s.away !== state.away || !sameDevices(devices, state.devices) || !samePresent || s.watchers !== state.watchers;
      Object.assign(state, { device: s.device, leader: s.leader, leading: s.leading, away: s.away, devices,
        present, watchers: s.watchers,
        frames: s.frames, digest: s.digest, logDigest: s.logDigest, caughtUp: s.caughtUp });
      if (changed) render();
    },
    // A device that joined a session under way has caught up with its log.
    caughtUp(frames, milliseconds) { state.catchUp = { frames, milliseconds }; },
    say(line) {
      state.lines.push(line);
      console.log("session: " + line);
      render();
    },
    // The session is over for this page: its log (a copy), and the status.
    finished(log, status, problem) {
      state.phase = "ended";
      state.log = log;
      state.status = status;
      if (problem) state.lines.push(problem);
      render();
    },
  };

  // What tests and tools may read: window.volmark.session (see index.html).
  const view = {
    get mode() { return state.mode; },
    get phase() { return state.phase; },
    get device() { return state.device; },
    get leader() { return state.leader; },
    get leading() { return state.leading; },
    get devices() { return state.devices.slice(); },
    get present() { return state.present ? state.present.slice() : null; },
    get watchers() { return state.watchers; },
    get playCode() { return state.playCode; },
    get watchCode() { return state.watchCode; },
    get frames() { return state.frames; },
    get frameDigest() { return state.digest; },
    get logFrameDigest() { return state.logDigest; },
    get caughtUp() { return state.caughtUp; },
    get away() { return state.away; },
    get lines() { return state.lines.slice(); },
    get problem() { return state.problem; },
    get catchUp() { return state.catchUp; },
    get status() { return state.status; },
    // The session's log as this page has it at the end, base64 (null before).
    logBase64() {
      if (!state.log) return null;
      let text = "";
      for (let at = 0; at < state.log.length; at += 0x8000) {
        text += String.fromCharCode.apply(null, state.log.subarray(at, at + 0x8000));
      }
      return btoa(text);
    },
  };
  if (globalThis.volmark) globalThis.volmark.session = view;
})();
