// The on-screen keys for touch screens: SPACE (held as long as a finger
// stays on it), ESC, Up, Down and ENTER, and a field that brings up the
// device's own keyboard for the setup dialog's digits, Y/N and names. They
// send the game the same key events as a keyboard (volmarkPage.touchKey),
// so a tablet passed around plays a whole match without any network. They
// show by themselves on a device whose pointer is a finger, or at the first
// touch, until the player switches them on or off (#touch-keys-on, which
// is remembered); they stand beside or below the picture, never over it.
"use strict";

(function () {
  const $ = (id) => document.getElementById(id);
  const page = globalThis.volmarkPage;
  const panel = $("touch-keys"), toggle = $("touch-keys-on"), typing = $("touch-typing");

  // --- Shown or not --------------------------------------------------------

  // The player's choice ("on" or "off"), remembered as the page's other
  // choices are; a browser that keeps no data for the site throws at every
  // use of localStorage, and the choice then holds for this visit only.
  const choiceName = "volmark-touch-keys";
  function remembered() {
    try { return localStorage.getItem(choiceName); } catch (error) { return null; }
  }
  function remember(value) {
    try { localStorage.setItem(choiceName, value); } catch (error) { /* for this visit only */ }
  }

  const fingerPointer = matchMedia("(pointer: coarse)");
  let choice = remembered();
  let touched = false;  // a finger has touched the page: a touch screen, whatever the media say

  function wanted() {
    if (choice === "on" || choice === "off") return choice === "on";
    return fingerPointer.matches || touched;
  }

  function show() {
    const on = wanted();
    toggle.checked = on;
    if (panel.hidden === !on) return;
    if (!on) releaseAll();
    panel.hidden = !on;
    // The picture's area changes size with it; the page redraws the picture
    // in its new place (it watches #game's size).
    document.body.classList.toggle("touch-keys", on);
  }

  // Older Safari has only the older name for the listener.
  if (fingerPointer.addEventListener) fingerPointer.addEventListener("change", show);
  else if (fingerPointer.addListener) fingerPointer.addListener(show);
  window.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch" && !touched) {
      touched = true;
      show();
    }
  }, true);
  toggle.addEventListener("change", () => {
    choice = toggle.checked ? "on" : "off";
    remember(choice);
    show();
    toggle.blur();
  });

  // --- The keys -----------------------------------------------------------

  // Each key sends what a keyboard's key sends: its KeyboardEvent code and
  // key, so ENTER also finishes a name and SPACE also types a space there.
  const keys = [
    { id: "touch-space", code: "Space", key: " " },
    { id: "touch-escape", code: "Escape", key: "Escape" },
    { id: "touch-up", code: "ArrowUp", key: "ArrowUp" },
    { id: "touch-down", code: "ArrowDown", key: "ArrowDown" },
    { id: "touch-enter", code: "Enter", key: "Enter" },
  ];

  // A key is down while any finger (or the mouse button) that went down on
  // it stays; the pointers are captured, so a finger sliding off the key
  // still holds it, as a thumb resting on a key does. A key's events carry
  // the time of the touch (undefined: now).
  function press(key, pointer, stamp) {
    const first = key.pointers.size === 0;
    key.pointers.add(pointer);
    if (!first) return;
    key.element.classList.add("held");
    page.touchKey(true, key.code, key.key, stamp);
  }

  function lift(key, pointer, stamp) {
    if (!key.pointers.delete(pointer) || key.pointers.size > 0) return;
    key.element.classList.remove("held");
    page.touchKey(false, key.code, key.key, stamp);
  }

  // Every held key goes up: the page is left, hidden or loses the focus
  // (where the game also counts every key as released), or the keys go away.
  function releaseAll() {
    for (const key of keys) for (const pointer of [...key.pointers]) lift(key, pointer);
  }

  for (const key of keys) {
    key.element = $(key.id);
    key.pointers = new Set();
    const element = key.element;
    element.addEventListener("pointerdown", (event) => {
      if (event.pointerType === "mouse" && event.button !== 0) return;
      // No focus taken from the picture, no text selected, no mouse
      // events made up after the touch.
      event.preventDefault();
      try { element.setPointerCapture(event.pointerId); } catch (error) { /* a pointer already gone */ }
      press(key, event.pointerId, event.timeStamp);
    });
    const up = (event) => lift(key, event.pointerId, event.timeStamp);
    element.addEventListener("pointerup", up);
    element.addEventListener("pointercancel", up);
    element.addEventListener("lostpointercapture", up);
    // A long press opens no menu, and a touch clicks nothing (the focus
    // stays where it was, the device's keyboard up with it).
    element.addEventListener("contextmenu", (event) => event.preventDefault());
    element.addEventListener("touchstart", (event) => event.preventDefault(), { passive: false });
  }

  window.addEventListener("blur", releaseAll);
  window.addEventListener("pagehide", releaseAll);
  document.addEventListener("visibilitychange", () => { if (document.hidden) releaseAll(); });

  // --- The device's keyboard ----------------------------------------------

  // What the field receives becomes key presses: each character typed as a
  // press and release of a key that types it (a letter's or digit's own
  // key, SPACE for a space, and for any other character a key that types
  // whatever it is given), each character taken away as a Backspace. A
  // keyboard's key that has a place of its own (a code: a real keyboard)
  // never reaches the field, as the page gives it to the game at once.
  function codeFor(character) {
    if (/^[a-z]$/i.test(character)) return "Key" + character.toUpperCase();
    if (/^[0-9]$/.test(character)) return "Digit" + character;
    if (character === " ") return "Space";
    return "IntlBackslash";
  }

  function tap(code, key) {
    page.touchKey(true, code, key);
    page.touchKey(false, code, key);
  }

  // The field's text as last turned into presses. The field is emptied
  // after each input outside a composition; within one (a word the
  // keyboard suggests and corrects as it is typed) the game gets every
  // change as Backspaces and characters, as the word stands in the field.
  let sent = "";

  function sendChanges() {
    const now = Array.from(typing.value), before = Array.from(sent);
    let same = 0;
    while (same < now.length && same < before.length && now[same] === before[same]) ++same;
    for (let i = same; i < before.length; ++i) tap("Backspace", "Backspace");
    for (const character of now.slice(same)) tap(codeFor(character), character);
    sent = typing.value;
  }

  function settle() {
    sendChanges();
    typing.value = "";
    sent = "";
  }

  typing.addEventListener("input", (event) => {
    if (event.isComposing) sendChanges();
    else settle();
  });
  typing.addEventListener("compositionend", settle);
  typing.addEventListener("blur", settle);

  // Keys of the device's keyboard without a character of their own come as
  // key events with no code (a real keyboard's do have one, and the page
  // gives those to the game): ENTER, and a Backspace in the empty field,
  // which changes nothing in it.
  const namedKeys = new Set(["Enter", "Backspace", "Escape", "Tab", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"]);
  typing.addEventListener("keydown", (event) => {
    if (event.code !== "" || event.isComposing || !namedKeys.has(event.key)) return;
    if (event.key === "Backspace" && typing.value !== "") return;  // the field's input says it
    event.preventDefault();
    tap(event.key, event.key);
  });

  show();
})();
