// node png_pixels.js MODULES FILE.png: writes the picture's width and height
// (one line, "WIDTH HEIGHT") and then its pixels as raw RGBA bytes to
// standard output, decoded by the pinned pngjs (MODULES: its node_modules).
"use strict";
const fs = require("fs");
const path = require("path");

const [modules, file] = process.argv.slice(2);
if (!modules || !file) {
  process.stderr.write("usage: node png_pixels.js MODULES FILE.png\n");
  process.exit(2);
}
const {PNG} = require(path.resolve(modules, "pngjs"));
const png = PNG.sync.read(fs.readFileSync(file));
process.stdout.write(`${png.width} ${png.height}\n`);
process.stdout.write(png.data);
