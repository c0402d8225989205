// The bare page's animation (see index.html): each frame moves a block of
// 20x120 pixels 4 pixels on and gives it new colours, so that the changed
// rectangle, its old place and its new one, is 24x120 (4.5 % of the
// picture, the middle of the 3-6 % that a flight's one bounding rectangle
// covers in a frame); converts that rectangle through the colour table and
// puts only it.
// window.bare.frames counts the frames drawn, window.bare.wakes the wakes.
"use strict";

(function () {
  const width = 320, height = 200;
  const stride = 4, blockY = 40;

  const query = new URLSearchParams(location.search);
  const [canvasWidth, canvasHeight] = (query.get("canvas") || "320x200").split("x").map(Number);
  const [left, top, placeWidth, placeHeight] = (query.get("place") || "0,0,320,200").split(",").map(Number);
  const [blockWidth, blockHeight] = (query.get("block") || "20x120").split("x").map(Number);

  const screen = document.getElementById("screen");
  screen.width = canvasWidth;
  screen.height = canvasHeight;
  Object.assign(screen.style, {
    left: left + "px", top: top + "px", width: placeWidth + "px", height: placeHeight + "px",
    imageRendering: query.get("rendering") || "pixelated",
  });
  // The game page's flags: opaque, and straight to the compositor.
  const screenContext = screen.getContext("2d", { alpha: false, desynchronized: true });
  const enlarged = canvasWidth !== width || canvasHeight !== height;
  const across = canvasWidth / width, down = canvasHeight / height;
  const source = document.createElement("canvas");
  source.width = width;
  source.height = height;
  const sourceContext = source.getContext("2d", { alpha: false });
  const image = sourceContext.createImageData(width, height);
  const pixels = new Uint32Array(image.data.buffer);

  // A palette picture: 256 colours, bytes R, G, B, A in memory.
  const indices = new Uint8Array(width * height);
  const colours = new Uint32Array(256);
  for (let i = 0; i < 256; ++i) colours[i] = (0xff000000 | (i << 16) | ((255 - i) << 8) | ((i * 7) & 0xff)) >>> 0;

  function put(x, y, w, h) {
    for (let row = y; row < y + h; ++row) {
      for (let at = row * width + x, end = at + w; at < end; ++at) pixels[at] = colours[indices[at]];
    }
    if (!enlarged) {
      screenContext.putImageData(image, 0, 0, x, y, w, h);
      return;
    }
    sourceContext.putImageData(image, 0, 0, x, y, w, h);
    screenContext.drawImage(source, x, y, w, h, x * across, y * down, w * across, h * down);
  }

  let frames = 0, blockX = 0;
  const background = (at) => (at % width + ((at / width) | 0)) & 0x3f;
  for (let i = 0; i < indices.length; ++i) indices[i] = background(i);

  // The block's rows from column x on, w wide: its colours this frame, or
  // the background where it has left.
  function paint(x, w, block) {
    for (let row = blockY; row < blockY + blockHeight; ++row) {
      for (let at = row * width + x, end = at + w; at < end; ++at) {
        indices[at] = block ? 64 + ((frames + at) & 0x7f) : background(at);
      }
    }
  }

  function frame() {
    // The block's old place and its new one: the changed rectangle (two,
    // when it starts again at the left).
    const from = blockX;
    blockX = from + stride + blockWidth <= width ? from + stride : 0;
    paint(from, blockWidth, false);
    paint(blockX, blockWidth, true);
    if (blockX > from) {
      put(from, blockY, blockX + blockWidth - from, blockHeight);
    } else {
      put(from, blockY, blockWidth, blockHeight);
      put(blockX, blockY, blockWidth, blockHeight);
    }
    ++frames;
    requestAnimationFrame(frame);
  }

  // With wakes=N, a timeout N times a second that does nothing: what the
  // page pays for waking as often as the game's waits do, beside drawing.
  const wakes = Number(query.get("wakes") || 0);
  let woken = 0;
  if (wakes > 0) {
    const period = 1000 / wakes;
    let due = performance.now();
    const wake = () => {
      ++woken;
      due += period;
      setTimeout(wake, Math.max(0, due - performance.now()));
    };
    wake();
  }

  screenContext.imageSmoothingEnabled = false;
  put(0, 0, width, height);
  requestAnimationFrame(frame);
  window.bare = { get frames() { return frames; }, get wakes() { return woken; } };
})();
