// The game's 320x200 picture as the browser test reads it: PNG files decoded
// (8-bit greyscale-free kinds: RGB, RGBA and palette, not interlaced), compared
// pixel for pixel, and handed to the display tests' probe (tools/xwd_probe) as
// a window dump, so that the browser's screens are judged by the same drawn
// expectations as the desktop's.
'use strict';
const fs = require('fs');
const zlib = require('zlib');
const { spawnSync } = require('child_process');

// { width, height, rgb: Buffer of width * height * 3 }
function decodePng(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (bytes.length < 8 || !bytes.subarray(0, 8).equals(signature)) throw new Error('not a PNG file');
  let at = 8, width = 0, height = 0, depth = 0, kind = 0, interlace = 0, palette = null;
  const data = [];
  while (at + 8 <= bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      depth = body[8]; kind = body[9]; interlace = body[12];
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    else if (type === 'IEND') break;
    at += 12 + length;
  }
  const channels = { 2: 3, 3: 1, 6: 4 }[kind];
  if (depth !== 8 || !channels || interlace !== 0) throw new Error(`PNG kind ${kind}/${depth}/${interlace} not read here`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0, b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (line[x] + add) & 255;
    }
    for (let x = 0; x < width; ++x) {
      const o = (y * width + x) * 3;
      if (kind === 3) {
        const i = line[x];
        rgb[o] = palette[3 * i]; rgb[o + 1] = palette[3 * i + 1]; rgb[o + 2] = palette[3 * i + 2];
      } else {
        rgb[o] = line[x * channels]; rgb[o + 1] = line[x * channels + 1]; rgb[o + 2] = line[x * channels + 2];
      }
    }
    previous = line;
  }
  return { width, height, rgb };
}

// null when the pictures are equal, else what differs first.
function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  let count = 0, first = null;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) {
      if (!first) {
        const p = i / 3, hex = (s, j) => s.rgb.subarray(j, j + 3).toString('hex');
        first = `(${p % a.width}, ${Math.floor(p / a.width)}) is ${hex(a, i)} against ${hex(b, i)}`;
      }
      ++count;
    }
  }
  return count === 0 ? null : `${count} pixels differ, the first at ${first}`;
}

// A 640x480 true-colour window dump of the picture (each pixel widened 2x2.4
// by nearest neighbour), which the probe reads as it reads an X server's.
function toWindowDump(picture) {
  const width = 640, height = 480, headerSize = 104;
  const dump = Buffer.alloc(headerSize + width * height * 4);
  const fields = [headerSize, 7, 2, 24, width, height, 0, 1, 32, 1, 32, 32, width * 4, 4,
                  0xff0000, 0xff00, 0xff, 8, 0, 0, width, height, 0, 0, 0];
  fields.forEach((value, i) => dump.writeUInt32BE(value >>> 0, i * 4));
  for (let y = 0; y < height; ++y) {
    const py = Math.floor(y * picture.height / height);
    for (let x = 0; x < width; ++x) {
      const px = Math.floor(x * picture.width / width), o = (py * picture.width + px) * 3;
      const at = headerSize + (y * width + x) * 4;
      dump[at + 1] = picture.rgb[o]; dump[at + 2] = picture.rgb[o + 1]; dump[at + 3] = picture.rgb[o + 2];
    }
  }
  return dump;
}

// Whether the probe finds the expected texts (its TEXT arguments) on colour 0
// in the rectangle of the picture, in the palette's colours.
function shows(probe, dumpPath, picture, palette, rect, texts) {
  fs.writeFileSync(dumpPath, toWindowDump(picture));
  const run = spawnSync(probe, ['picture', dumpPath, palette, ...rect.map(String), ...texts], { encoding: 'utf8' });
  if (run.status === 2) throw new Error(`the probe failed: ${run.stderr}`);
  return run.status === 0;
}

module.exports = { decodePng, difference, toWindowDump, shows };
