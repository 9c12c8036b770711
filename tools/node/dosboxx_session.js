// One DOSBox-X session in node (npm package "emulators"), for
// tools/dospc/dosboxx.py:
//
//   node dosboxx_session.js --modules DIR --drive DIR --conf FILE --out DIR
//        --marker TEXT --time-limit SECONDS [--screenshot FILE.png]
//
// Every file of --drive, in its folders too, becomes a file of drive C: (mounted from the
// emulator's own file system by the conf's [autoexec]). The session ends
// when the emulated console prints a line that ends with --marker, at the
// time limit, or when the emulator crashes; in each case the files of drive
// C: as they are then are written to --out, and --screenshot, when given,
// gets the last frame as a PNG. The last line on standard output is a JSON
// report: {"end": "marker"|"time-limit"|"crash"|"startup", "error", "console",
// "files", "ms"}. Exit status 0 only for "marker".
"use strict";

const fs = require("fs");
const path = require("path");

function ParseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) {
      throw new Error(`bad argument ${argv[i]}`);
    }
    args[argv[i].slice(2)] = argv[i + 1];
  }
  for (const name of ["modules", "drive", "conf", "out", "marker", "time-limit"]) {
    if (args[name] === undefined) throw new Error(`--${name} missing`);
  }
  return args;
}

const args = ParseArgs(process.argv.slice(2));
// Every write to standard output comes as a stdout event, redirected or
// not: only the end of it is worth reporting.
const kConsoleKept = 20000;
const started = Date.now();
let consoleText = "";
let ci = null;
let ending = null;
let frame = null;  // {width, height, rgb}: the emulator keeps one rgb buffer

// A fresh copy: a Buffer from readFileSync may be a view on node's shared
// pool, and the emulator would write the whole pool as the file.
// A folder's files come as DIR/NAME.
function DriveFiles(folder, within = "") {
  return fs.readdirSync(folder).flatMap((name) => {
    const host = path.join(folder, name);
    if (fs.statSync(host).isDirectory()) return DriveFiles(host, `${within}${name}/`);
    return [{path: within + name, contents: new Uint8Array(fs.readFileSync(host))}];
  });
}

function WithTimeout(promise, ms) {
  return Promise.race([promise, new Promise((_, reject) =>
    setTimeout(() => reject(new Error(`no answer in ${ms} ms`)), ms).unref())]);
}

async function SaveFiles() {
  const tree = await WithTimeout(ci.fsTree(), 3000);
  const names = [];
  async function Save(nodes, within) {
    for (const node of nodes || []) {
      if (node.name.startsWith(".")) continue;  // .jsdos: the conf
      const name = within + node.name;
      if (node.nodes !== null) {
        fs.mkdirSync(path.join(args.out, name), {recursive: true});
        await Save(node.nodes, `${name}/`);
        continue;
      }
      const data = await WithTimeout(ci.fsReadFile(name), 3000);
      fs.writeFileSync(path.join(args.out, name), data);
      names.push(name);
    }
  }
  await Save(tree.nodes, "");
  return names;
}

function SaveScreenshot() {
  const {PNG} = require(path.join(args.modules, "pngjs"));
  if (!frame) throw new Error("no frame was drawn");
  const png = new PNG({width: frame.width, height: frame.height});
  for (let i = 0, j = 0; i < frame.width * frame.height * 3; i += 3, j += 4) {
    png.data[j] = frame.rgb[i];
    png.data[j + 1] = frame.rgb[i + 1];
    png.data[j + 2] = frame.rgb[i + 2];
    png.data[j + 3] = 255;
  }
  fs.writeFileSync(args.screenshot, PNG.sync.write(png));
}

// Ends the session once, whatever ended it first.
async function End(how, error) {
  if (ending) return;
  ending = how;
  const report = {end: how, error: error ? String(error.stack || error) : null, files: [],
                  ms: Date.now() - started};
  if (ci) {
    // The last frame can be a little older than the screen it shows.
    if (args.screenshot && how === "marker") await new Promise((done) => setTimeout(done, 300));
    try {
      report.files = await SaveFiles();
    } catch (e) {
      report.error = (report.error ? report.error + "\n" : "") + "reading drive C: " + e;
    }
    if (args.screenshot) {
      try {
        SaveScreenshot();
      } catch (e) {
        report.error = (report.error ? report.error + "\n" : "") + "screenshot: " + e;
      }
    }
  }
  report.console = consoleText.slice(-kConsoleKept);
  process.stdout.write(JSON.stringify(report) + "\n", () => process.exit(how === "marker" ? 0 : 1));
}

// The crash the emulator raises now and then (see tools/dospc/dosboxx.py)
// comes as an uncaught exception, a WebAssembly RuntimeError, from its loop.
process.on("uncaughtException", (e) => End("crash", e));
process.on("unhandledRejection", (e) => End("crash", e));
setTimeout(() => End("time-limit", null), Number(args["time-limit"]) * 1000).unref();
// Keeps node alive while the emulator is between events.
setInterval(() => {}, 1000);

async function Main() {
  require(path.join(args.modules, "emulators"));  // sets the global "emulators"
  emulators.pathPrefix = path.join(args.modules, "emulators", "dist") + "/";
  const dosboxConf = fs.readFileSync(args.conf, "utf8");
  try {
    ci = await emulators.dosboxXNode([...DriveFiles(args.drive),
                                      {dosboxConf, jsdosConf: {version: "8"}}]);
  } catch (e) {
    return End("startup", e);
  }
  const events = ci.events();
  let pending = "";
  events.onStdout((text) => {
    consoleText += text;
    pending += text;
    const lines = pending.split("\n");
    pending = lines.pop();
    // Text without a line end (a program's, or CLS's escape sequence) may
    // come before the marker on its line.
    if (lines.some((line) => line.replace(/\r$/, "").endsWith(args.marker))) End("marker", null);
  });
  events.onFrameSize(() => { frame = null; });
  events.onFrame((rgb) => {
    if (rgb) frame = {width: ci.width(), height: ci.height(), rgb};
  });
  events.onExit(() => End("exit", null));
}

Main().catch((e) => End("startup", e));
