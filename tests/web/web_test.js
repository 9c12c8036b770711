#!/usr/bin/env node
// The web page (build/dist/web) in a real browser, as a person uses it:
// headless Chromium, driven by puppeteer-core, loads the page from a local
// static server, clicks the emulated PC's screen and types at its prompt.
// The PC's text screen is read back through the player's command interface:
// SCRSAVE, put on drive C: with ci.fsWriteFile, writes it to a file that
// ci.fsReadFile returns; and the page's picture of the screen must show the
// same rows of text. Every wait is for an event or a state, with a time limit.
// The page says that the PC is starting until it is, and each of its download
// links gives the bytes of the build's file (DIST, or DOS for the programs).
//
//   node web_test.js --page DIR --dist DIR --dos DIR --node-modules DIR
//                    --scrsave FILE [--python PYTHON] [--browser CHROMIUM]
//
// --node-modules holds puppeteer-core and pngjs (build/node/web-test).
// Chromium is --browser, else $DOSMAINT_CHROMIUM, else chromium on the PATH.
"use strict";

const childProcess = require("node:child_process");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const DEADLINE_MS = 50000;  // the whole test: about 5 s, 12 s on two busy cores
const START_MS = 20000;     // page load to the player's command interface
const STEP_MS = 10000;      // one command on the emulated PC

function ParseArgs(argv) {
  const args = { python: "python3" };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, "").replace(/-(.)/g, (_, c) => c.toUpperCase());
    if (!argv[i].startsWith("--") || argv[i + 1] === undefined) Usage(`bad argument ${argv[i]}`);
    args[name] = argv[i + 1];
  }
  for (const required of ["page", "dist", "dos", "nodeModules", "scrsave"]) {
    if (!args[required]) Usage(`--${required.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase())} is required`);
  }
  return args;
}

function Usage(message) {
  console.error(`web_test: ${message}\nusage: web_test.js --page DIR --dist DIR --dos DIR ` +
                "--node-modules DIR --scrsave FILE [--python PYTHON] [--browser CHROMIUM]");
  process.exit(2);
}

function FindBrowser(args) {
  const named = args.browser || process.env.DOSMAINT_CHROMIUM;
  if (named) return named;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error("no chromium on the PATH: install it (tools/install-deps) or set DOSMAINT_CHROMIUM");
}

// Python's static server on a free port of 127.0.0.1, as tools/dosrun --web
// serves the page. Resolves to { origin, stop }.
function Serve(python, dir) {
  return new Promise((resolve, reject) => {
    const server = childProcess.spawn(
        python, ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", dir],
        { stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    server.on("error", reject);
    server.on("exit", (code) => reject(new Error(`the static server ended (${code}): ${out}`)));
    server.stdout.on("data", (data) => {
      out += data;
      const port = /port (\d+)/.exec(out);
      if (port) resolve({ origin: `http://127.0.0.1:${port[1]}`, stop: () => server.kill() });
    });
  });
}

// The key that types `c` on a US keyboard, and whether it needs Shift.
// Shift is pressed as a person would: typed without it, capitals would
// arrive as small letters and ':' as ';'.
function KeyOf(c) {
  if (/[A-Za-z]/.test(c)) return ["Key" + c.toUpperCase(), c !== c.toLowerCase()];
  if (/[0-9]/.test(c)) return ["Digit" + c, false];
  const keys = { " ": ["Space", false], ".": ["Period", false], ":": ["Semicolon", true],
                 "\\": ["Backslash", false], "\n": ["Enter", false] };
  if (!(c in keys)) throw new Error(`no key for ${JSON.stringify(c)}`);
  return keys[c];
}

async function Type(page, text) {
  for (const c of text) {
    const [key, shift] = KeyOf(c);
    if (shift) await page.keyboard.down("Shift");
    await page.keyboard.press(key);
    if (shift) await page.keyboard.up("Shift");
  }
}

// What DOS has written through the console since the command interface was
// ready (the shell's echo of each command line, HEADSWP's texts).
const Stdout = (page) => page.evaluate(() => window.dosmaintTestStdout);

// Types a command line at the prompt and waits until the shell has run it:
// its echo, then the empty line that the shell writes once the program has
// ended, before its next prompt. Keys typed while a program still ran were
// seen lost, so a line waits for the one before, as a person would.
async function Run(page, command) {
  await Type(page, `${command}\n`);
  await WaitForStdout(page, `C:\\>${command}\r\n\r\n`);
}

async function WaitForStdout(page, text, count = 1) {
  try {
    await page.waitForFunction((text, count) => window.dosmaintTestStdout.split(text).length > count,
                               { timeout: STEP_MS, polling: 50 }, text, count);
  } catch (e) {
    throw new Error(`DOS did not write ${JSON.stringify(text)} (x${count}); ` +
                    `its output so far ends ${JSON.stringify((await Stdout(page)).slice(-300))}`);
  }
}

// Runs SCRSAVE NAME at the prompt and returns the text screen it wrote:
// { rows, columns, cursorRow, lines }.
async function ReadScreen(page, name) {
  await Type(page, `SCRSAVE ${name}\n`);
  const header = /^ROWS (\d{3}) COLUMNS (\d{3}) CURSOR (\d{3}) (\d{3})\r\n/;
  const started = Date.now();
  for (;;) {
    // Read only once the file is there: reading a missing one raises an
    // error in the page.
    const size = await page.evaluate(async (name) => {
      const tree = await window.dosmaintCi.fsTree();
      const node = tree.nodes.find((n) => n.name === name);
      return node ? node.size : -1;
    }, name);
    if (size > 0) {
      const bytes = await page.evaluate(
          async (name) => Array.from(await window.dosmaintCi.fsReadFile(name)), name);
      const text = Buffer.from(bytes).toString("latin1");
      const m = header.exec(text);
      if (m) {
        const [rows, columns, cursorRow] = [m[1], m[2], m[3]].map(Number);
        if (text.length === m[0].length + rows * (columns + 2)) {
          const lines = text.slice(m[0].length).split("\r\n").slice(0, rows);
          return { rows, columns, cursorRow, lines };
        }
      }
    }
    if (Date.now() - started > STEP_MS) {
      throw new Error(`SCRSAVE did not write ${name} (size ${size}); DOS's output ends ` +
                      JSON.stringify((await Stdout(page)).slice(-300)));
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The first and last column of each row that shows something, or null.
function TextExtents(screen) {
  return screen.lines.map((line) => {
    const first = line.search(/[^ \0]/);
    return first < 0 ? null : [first, line.replace(/[ \0]+$/, "").length - 1];
  });
}

function PictureExtents(png, rows, columns) {
  const rowHeight = png.height / rows;
  const columnWidth = png.width / columns;
  const extents = [];
  for (let row = 0; row < rows; ++row) {
    let first = Infinity, last = -1;
    // The middle of each character cell, where the glyphs are.
    const top = Math.ceil((row + 0.15) * rowHeight), bottom = Math.floor((row + 0.85) * rowHeight);
    for (let y = top; y < bottom; ++y) {
      for (let x = 0; x < png.width; ++x) {
        const i = (y * png.width + x) * 4;
        const light = 0.3 * png.data[i] + 0.59 * png.data[i + 1] + 0.11 * png.data[i + 2];
        if (light > 96) {
          first = Math.min(first, x);
          last = Math.max(last, x);
        }
      }
    }
    extents.push(last < 0 ? null : [Math.floor(first / columnWidth), Math.floor(last / columnWidth)]);
  }
  return extents;
}

// Whether the page's picture shows the rows of `screen` that cannot change
// any more (up to SCRSAVE's command line), each with text from the same
// first to the same last column (give or take one for scaling), blank rows
// dark; what the shell writes after SCRSAVE may have scrolled them up a few
// rows. Returns null, or what the picture shows instead.
async function PictureDifference(page, canvas, screen, PNG) {
  const expected = TextExtents(screen).slice(0, screen.cursorRow + 1);
  const near = (a, b) => (a === null ? b === null
                                     : b !== null && Math.abs(a[0] - b[0]) <= 1 && Math.abs(a[1] - b[1]) <= 1);
  const started = Date.now();
  let shown;
  for (;;) {
    const box = await canvas.boundingBox();
    if (!box || box.width < 320 || box.height < 200) return `the PC's screen is ${JSON.stringify(box)}`;
    const png = PNG.sync.read(await page.screenshot({ clip: box }));
    shown = PictureExtents(png, screen.rows, screen.columns);
    for (let scrolled = 0; scrolled <= 4; ++scrolled) {
      const rows = expected.slice(scrolled);
      if (rows.every((e, row) => near(e, shown[row]))) return null;
    }
    if (Date.now() - started > STEP_MS) {
      return `rows with text from/to column ${JSON.stringify(shown)}, expected ${JSON.stringify(expected)}`;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

// One check's result, counted in `results` ({ passed, failed }).
function Expect(results, what, condition) {
  console.log(`${condition ? "[  OK  ]" : "[FAILED]"} ${what}`);
  results[condition ? "passed" : "failed"] += 1;
}

function Holds(screen, line) {
  return screen.lines.some((l) => l.replace(/[ \0]+$/, "") === line);
}

// What a visitor can take away: each file by the build folder that makes it.
const DOWNLOADS = ["UARTSET.COM", "HEADSWP.COM", "dosmaint-360k.img", "dosmaint-720k.img",
                   "dosmaint-1200k.img", "dosmaint-1440k.img", "dosmaint.zip", "SHA256.TXT"];

function Sha256(data) {
  return crypto.createHash("sha256").update(data).digest("hex");
}

// Follows each download link in the page: [] when every one gives the same
// bytes as the build's file, else what went wrong.
async function DownloadDifferences(page, args, origin) {
  const links = await page.$$eval("#downloads a[href]", (as) => as.map((a) => a.href));
  const names = links.map((link) => decodeURIComponent(new URL(link).pathname.slice(1)));
  const problems = [];
  if (JSON.stringify([...names].sort()) !== JSON.stringify([...DOWNLOADS].sort())) {
    problems.push(`links to ${JSON.stringify(names)}, expected ${JSON.stringify(DOWNLOADS)}`);
  }
  for (const [i, link] of links.entries()) {
    if (!link.startsWith(origin + "/")) {
      problems.push(`${link} is not on the page's server`);
      continue;
    }
    const got = await page.evaluate(async (url) => {
      const response = await fetch(url, { cache: "no-store" });
      const data = await response.arrayBuffer();
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
      return { status: response.status, size: data.byteLength,
               sha256: Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("") };
    }, link);
    const name = names[i];
    const built = path.join(name.endsWith(".COM") ? args.dos : args.dist, name);
    let expected;
    try {
      expected = fs.readFileSync(built);
    } catch {
      problems.push(`${name}: no ${built}`);
      continue;
    }
    if (got.status !== 200 || got.size !== expected.length || got.sha256 !== Sha256(expected)) {
      problems.push(`${name}: HTTP ${got.status}, ${got.size} bytes of SHA-256 ` +
                    `${got.sha256.slice(0, 12)}..., not the ${expected.length} of ${built} ` +
                    `(${Sha256(expected).slice(0, 12)}...)`);
    }
  }
  return problems;
}

async function RunTest(args, results) {
  const modules = args.nodeModules;
  const puppeteer = require(path.join(modules, "puppeteer-core"));
  const { PNG } = require(path.join(modules, "pngjs"));
  const started = Date.now();
  const elapsed = () => `${((Date.now() - started) / 1000).toFixed(1)} s`;
  const server = await Serve(args.python, args.page);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "dosmaint-chromium-"));
  // Chromium refuses to start as root with its sandbox; nobody else needs
  // it turned off. The network flags keep it from calling out.
  const flags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: FindBrowser(args), headless: true,
                                           userDataDir: profile, args: flags });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    const errors = [], outside = [];
    page.on("console", (m) => { if (m.type() === "error") errors.push(`console: ${m.text()}`); });
    page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
    page.on("requestfailed", (r) => errors.push(`request failed: ${r.url()}`));
    page.on("response", (r) => { if (r.status() >= 400) errors.push(`HTTP ${r.status()}: ${r.url()}`); });
    // The PC's bundle is held back until the page has been seen starting, so
    // that a quick start cannot hide that state.
    let releaseBundle;
    const bundleHeld = new Promise((resolve) => { releaseBundle = resolve; });
    await page.setRequestInterception(true);
    page.on("request", (r) => {
      const url = r.url();
      if (!url.startsWith(server.origin + "/") && !/^(data|blob):/.test(url)) outside.push(url);
      if (new URL(url).pathname === "/dosmaint.jsdos") bundleHeld.then(() => r.continue());
      else r.continue();
    });

    await page.goto(server.origin + "/", { waitUntil: "load", timeout: START_MS });
    const starting = await page.$eval("#starting", (e) => (e.offsetHeight > 0 ? e.innerText : ""));
    Expect(results, "until the PC is ready the page says that it is starting " +
           `(${JSON.stringify(starting)})`, /starting/i.test(starting));
    releaseBundle();
    const help = await page.$eval("#try", (e) => (e.offsetHeight > 0 ? e.innerText : ""));
    Expect(results, "the page shows what to type",
           ["UARTSET COM3 3E8", "UARTSET", "HEADSWP A:", "Return"].every((t) => help.includes(t)));
    const links = await page.$$eval("a[href]", (as) => as.map((a) => a.href));
    const broken = [];
    for (const link of links) {
      const status = await page.evaluate(async (url) => (await fetch(url)).status, link);
      if (status !== 200 || !link.startsWith(server.origin + "/")) broken.push(`${link} (${status})`);
    }
    Expect(results, `the page's links (licences, manuals, downloads) lead to its own files` +
           (broken.length ? `: ${broken.join(", ")}` : ""), links.length >= 4 && broken.length === 0);
    const downloads = await DownloadDifferences(page, args, server.origin);
    Expect(results, `each download link gives the build's file, byte for byte` +
           (downloads.length ? `: ${downloads.join("; ")}` : ""), downloads.length === 0);
    await page.waitForFunction(() => window.dosmaintCi, { timeout: START_MS }).catch(() => {
      throw new Error(`the player gave no command interface in ${START_MS / 1000} s` +
                      (errors.length ? `: ${errors.join("; ")}` : ""));
    });
    await page.evaluate(() => {
      window.dosmaintTestStdout = "";
      window.dosmaintTestFrames = 0;
      window.dosmaintCi.events().onStdout((text) => { window.dosmaintTestStdout += text; });
      window.dosmaintCi.events().onFrame(() => { window.dosmaintTestFrames += 1; });
    });
    const scrsave = Array.from(fs.readFileSync(args.scrsave));
    await page.evaluate(async (bytes) => {
      await window.dosmaintCi.fsWriteFile("SCRSAVE.COM", new Uint8Array(bytes));
    }, scrsave);
    console.log(`The player's command interface is ready after ${elapsed()}`);
    const stillStarting = await page.$eval("#starting", (e) => e.offsetHeight > 0);
    Expect(results, "once the PC is ready, the starting note is gone", !stillStarting);

    const canvas = await page.waitForSelector("#pc canvas", { visible: true, timeout: STEP_MS });
    await canvas.click();
    // Keys pressed before the shell reads them are lost: Return until the
    // shell answers with its prompt.
    let prompt = false;
    for (let tries = 0; !prompt && tries < 60; ++tries) {
      await page.keyboard.press("Enter");
      prompt = await page.waitForFunction(() => window.dosmaintTestStdout.includes("C:\\>"),
                                          { timeout: 250, polling: 50 }).then(() => true, () => false);
    }
    // A PC that stopped shows it here: a few frames and little or no output.
    const progress = prompt ? "" : await page.evaluate(
        () => `; it showed ${window.dosmaintTestFrames} frames and wrote ` +
              JSON.stringify(window.dosmaintTestStdout.slice(-300)));
    Expect(results, `the PC reaches the C:\\> prompt (after ${elapsed()}${progress})`, prompt);
    if (!prompt) return;

    await Run(page, "CLS");
    await Run(page, "UARTSET COM3 3E8");
    const uartset = await ReadScreen(page, "S1.TXT");
    Expect(results, "keys typed into the page reach DOS (the command line on the screen)",
           Holds(uartset, "C:\\>UARTSET COM3 3E8") && Holds(uartset, "C:\\>SCRSAVE S1.TXT"));
    const old = uartset.lines.findIndex((l) => l.startsWith("OLD SETTINGS :"));
    Expect(results, "the PC starts with COM1 at 03F8 and COM2 at 02F8, and no COM3",
           old >= 0 && uartset.lines.slice(old + 1, old + 6).map((l) => l.trim()).filter((l) => l)
                           .join("|") === "COM1 : 03F8|COM2 : 02F8");
    Expect(results, 'after UARTSET COM3 3E8 the screen holds "NEW SETTINGS :" and "COM3 : 03E8"',
           Holds(uartset, "NEW SETTINGS :") && Holds(uartset, "    COM3 : 03E8"));
    // The page says it draws the PC's screen pixel for pixel: the canvas has
    // the frame's size, and so has its box (no bars beside it).
    const drawn = await page.evaluate(() => {
      const size = (e) => [e.getBoundingClientRect().width, e.getBoundingClientRect().height].map(Math.round);
      return { frame: [window.dosmaintCi.width(), window.dosmaintCi.height()],
               canvas: size(document.querySelector("#pc canvas")), box: size(document.getElementById("pc")) };
    });
    Expect(results, `the PC's screen is drawn at its size, filling its box (${JSON.stringify(drawn)})`,
           drawn.canvas.join() === drawn.frame.join() && drawn.box.join() === drawn.frame.join());
    const uartsetPicture = await PictureDifference(page, canvas, uartset, PNG);
    Expect(results, "the page's picture shows that screen" + (uartsetPicture ? `: ${uartsetPicture}` : ""),
           !uartsetPicture);

    await Type(page, "HEADSWP A:\n");
    // The console's text arrives a line at a time, so the prompt line
    // itself comes only with its Return: wait for the line before it.
    for (const before of ["put it in disk drive\r\n", "Remove cleaning diskette from the drive"]) {
      await WaitForStdout(page, before);
      await Type(page, "\n");
    }
    await WaitForStdout(page, "Done");
    const headswp = await ReadScreen(page, "S2.TXT");
    Expect(results, 'after HEADSWP A: and two Returns the screen holds "Done"',
           Holds(headswp, "C:\\>HEADSWP A:") && Holds(headswp, "Cleaning 80 track drive. . .") &&
           Holds(headswp, "Done"));
    const headswpPicture = await PictureDifference(page, canvas, headswp, PNG);
    Expect(results, "the page's picture shows that screen" + (headswpPicture ? `: ${headswpPicture}` : ""),
           !headswpPicture);

    Expect(results, "no error in the browser's console, no failed request" +
           (errors.length ? `: ${errors.join("; ")}` : ""), errors.length === 0);
    Expect(results, "nothing fetched from outside the page's server" +
           (outside.length ? `: ${outside.join(", ")}` : ""), outside.length === 0);
    console.log(`Done after ${elapsed()}`);
  } finally {
    await browser.close();
    server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function main() {
  const args = ParseArgs(process.argv.slice(2));
  const results = { passed: 0, failed: 0 };
  const deadline = setTimeout(() => {
    console.error(`web_test: no result after ${DEADLINE_MS / 1000} s`);
    process.exit(1);
  }, DEADLINE_MS);
  try {
    await RunTest(args, results);
  } catch (e) {
    Expect(results, e.message, false);
  }
  clearTimeout(deadline);
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed || !results.passed ? 1 : 0);
}

main();
