// Drives the built page in a headless Chromium, opened from disk as a user opens it, and holds
// it to the command-line tool built from the same sources: for each D88 file the page is given,
// the same exit status, the same console text and the same files, byte for byte, and a log
// whose messages are, stream by stream, the bytes the tool writes (with each read of the file
// failing in turn too, where the page reads as the tool does, and else the bytes the page's own
// console got); besides, what only the page shows (the zip, the run's log in it and alone, held
// to its schema, the SHA-1 of each file and how it came out, the status in words, the warnings,
// the messages in English, the map of each image and its use from the keyboard and by touch,
// the two languages, the page on a phone), that axe-core finds nothing against WCAG 2.1 AA, and
// that the page asks for nothing beyond itself and raises no error. Screenshots of what a
// person sees go into the work folder's screens/.
//
//   node page_test.mjs CASE --page=d88cut.html --tool=d88cut --sample-maker=d88cut_sample
//                           --chromium=chromium --strace=strace --work=FOLDER
// CASE: sample, damaged, inputs or reads. Every wait has a time limit, so that nothing hangs.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { createRequire } from "node:module";
import { chromium } from "playwright-core";
import Ajv2020 from "ajv/dist/2020.js";

const [caseName, ...words] = process.argv.slice(2);
const options = Object.fromEntries(words.map((word) => {
  const [key, ...value] = word.replace(/^--/, "").split("=");
  return [key, value.join("=")];
}));
for (const key of ["page", "tool", "sample-maker", "chromium", "strace", "work"]) {
  assert.ok(options[key], `--${key}= is missing`);
  options[key] = path.resolve(options[key]);
}
const work = path.resolve(options.work);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const pageUrl = pathToFileURL(path.resolve(options.page)).href;
const shiftJis = new TextDecoder("shift_jis");
const kWait = 20000;
// The page as a laptop shows it: the map of an image must fit on this screen.
const kScreen = { width: 1280, height: 800 };
// And as a phone shows it, by touch.
const kPhone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true,
                 permissions: ["clipboard-read", "clipboard-write"] };
const screens = path.join(work, "screens");
fs.mkdirSync(screens);
// Every log the page gives is held to the schema the repository documents it by.
const logSchema = JSON.parse(fs.readFileSync(new URL("../../doc/d88cut-log.schema.json",
                                                     import.meta.url), "utf8"));
const validLog = new Ajv2020({ allErrors: true }).compile(logSchema);
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
                                  "utf8");

// ---- D88 files, made from the sample by changing the bytes that matter -------------------

function le16(bytes, at) { return bytes[at] | (bytes[at + 1] << 8); }
function le32(bytes, at) { return (le16(bytes, at) | (le16(bytes, at + 2) << 16)) >>> 0; }

// Where each image starts, as the tool walks the chain (at most 64).
function imageStarts(d88) {
  const starts = [];
  for (let at = 0; starts.length < 64 && at + 0x2b0 <= d88.length; at += le32(d88, at + 0x1c)) {
    starts.push(at);
    if (le32(d88, at + 0x1c) === 0) break;
  }
  return starts;
}

// The record headers of one track's walk: [{at, r}] in file order, up to a header cut short,
// a count of 0 (not taken), the record at position i whose count is i + 1, or the 65,535th.
function records(d88, start, slot) {
  const offset = le32(d88, start + 0x20 + 4 * slot);
  const found = [];
  if (offset === 0 || offset > le32(d88, start + 0x1c)) return found;
  for (let at = start + offset, i = 0; at + 16 <= d88.length && i < 65535; i++) {
    const count = le16(d88, at + 4);
    if (count === 0) break;
    found.push({ at, r: d88[at + 2] });
    if (i === count - 1) break;
    at += 16 + le16(d88, at + 14);
  }
  return found;
}

function recordCount(d88, start) {
  let count = 0;
  for (let slot = 0; slot < 164; slot++) count += records(d88, start, slot).length;
  return count;
}

// A copy of `d88` in which the header of sector R of `slot`, in the image at `start`, has the
// byte at `offset` set to `value`.
function withRecordByte(d88, start, slot, r, offset, value) {
  const copy = Uint8Array.from(d88);
  const record = records(copy, start, slot).find((entry) => entry.r === r);
  assert.ok(record, `no sector R${r} in slot ${slot}`);
  copy[record.at + offset] = value;
  return copy;
}

// The tool no longer finds the sector: its R byte is another.
function withoutSector(d88, start, slot, r) {
  return withRecordByte(d88, start, slot, r, 2, 0xee);
}

function concat(...parts) {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

function makeSample() {
  const file = path.join(work, "sample.d88");
  const made = spawnSync(options["sample-maker"], [file], { encoding: "utf8" });
  assert.equal(made.status, 0, made.stderr);
  return new Uint8Array(fs.readFileSync(file));
}

// ---- The command-line tool -----------------------------------------------------------------

let nativeRuns = 0;
// Runs the tool on `bytes` in an empty folder, both streams into one file as a console shows
// them, and returns its status, what it said (the text, what went to standard error alone, and
// the bytes of each stream and of both), and its files in the order it wrote them. With
// `failRead`, the tool's read of the file that it counts, from 1, fails as a failing disk does.
function runTool(bytes, failRead = 0) {
  const folder = path.join(work, `native-${++nativeRuns}`);
  const cwd = path.join(folder, "out");
  fs.mkdirSync(cwd, { recursive: true });
  const input = path.join(folder, "input.d88");
  fs.writeFileSync(input, bytes);
  const [command, ...args] = failRead ? failingRead(input, failRead) : [options.tool, input];
  const said = path.join(folder, "console");
  const fd = fs.openSync(said, "w");
  const run = spawnSync(command, args, { cwd, stdio: ["ignore", fd, fd] });
  fs.closeSync(fd);
  // Once more for each stream on its own, in a folder of its own.
  const again = path.join(folder, "again");
  fs.mkdirSync(again);
  const apart = spawnSync(command, args, { cwd: again, stdio: ["ignore", "pipe", "pipe"] });
  assert.ifError(run.error ?? apart.error);
  assert.equal(apart.status, run.status, "the tool's status, run again");
  const files = new Map();
  for (const name of fs.readdirSync(cwd).sort()) {
    files.set(name, new Uint8Array(fs.readFileSync(path.join(cwd, name))));
  }
  const all = fs.readFileSync(said);
  return { status: run.status, text: shiftJis.decode(all), errors: shiftJis.decode(apart.stderr),
           bytes: { all, stdout: apart.stdout, stderr: apart.stderr }, files };
}

// The reads of the file at `input`, as the tool makes them under strace: how many pread64 calls
// the process makes before it opens the file (the loader's), and each read of the file as
// [length, position].
function readsOf(input) {
  const trace = `${input}.trace`;
  const cwd = `${input}.out`;
  fs.mkdirSync(cwd);
  const run = spawnSync(options.strace, ["-o", trace, "-e", "trace=openat,pread64", options.tool,
                                         input], { cwd, stdio: "ignore" });
  assert.ifError(run.error);
  const lines = fs.readFileSync(trace, "utf8").split("\n");
  const open = lines.findIndex((line) => line.startsWith(`openat(AT_FDCWD, "${input}"`));
  assert.ok(open >= 0, `no open of ${input} in the trace`);
  const fd = lines[open].match(/= (\d+)$/)[1];
  return {
    before: lines.slice(0, open).filter((line) => line.startsWith("pread64(")).length,
    reads: lines.slice(open).filter((line) => line.startsWith(`pread64(${fd},`))
      .map((line) => line.match(/, (\d+), (\d+)\)\s+= -?\d+$/).slice(1).map(Number)),
  };
}

// The command that runs the tool on `input` with its read `n` of the file failing (EIO).
let loaderReads = null;
function failingRead(input, n) {
  loaderReads ??= readsOf(input).before;
  return [options.strace, "-o", "/dev/null", "-e", "trace=pread64", "-e",
          `inject=pread64:error=EIO:when=${loaderReads + n}`, options.tool, input];
}

// ---- The page ------------------------------------------------------------------------------

function sha1(bytes) {
  return crypto.createHash("sha1").update(bytes).digest("hex");
}

// The files of a zip, read by Python's zipfile, which checks each one's CRC: [[name, bytes]].
function unzip(file) {
  const folder = `${file}.d`;
  const script = "import sys, zipfile\n" +
    "z = zipfile.ZipFile(sys.argv[1])\n" +
    "bad = z.testzip()\n" +
    "assert bad is None, bad\n" +
    "z.extractall(sys.argv[2])\n" +
    "print('\\n'.join(z.namelist()))\n";
  const run = spawnSync("python3", ["-c", script, file, folder], { encoding: "utf8" });
  assert.equal(run.status, 0, `the zip does not read back: ${run.stderr}`);
  return run.stdout.split("\n").filter(Boolean).map((name) =>
    [name, new Uint8Array(fs.readFileSync(path.join(folder, name)))]);
}

// Opens the page in a fresh browser, runs `body(page)`, and then checks that the page asked
// for nothing but itself (and the WebAssembly inside it, as a data: URL) and raised no error,
// but for those that match `expected`. `before` runs in the page before its own script.
async function withPage(locale, body, expected = /^$/, before = null, contextOptions = {}) {
  const browser = await chromium.launch({
    executablePath: options.chromium,
    args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [],
    timeout: kWait,
  });
  const problems = [];
  try {
    const context = await browser.newContext({ locale, acceptDownloads: true, viewport: kScreen,
                                               ...contextOptions });
    context.setDefaultTimeout(kWait);
    const page = await context.newPage();
    if (before) await page.addInitScript(before);
    page.on("request", (request) => {
      const url = request.url();
      if (url !== pageUrl && !url.startsWith("data:") && !url.startsWith("blob:")) {
        problems.push(`asked for ${url}`);
      }
    });
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    page.on("console", (message) => {
      if (message.type() === "error") {
        problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    await page.goto(pageUrl);
    await page.waitForFunction(() => typeof window.createD88cut === "function" &&
      document.querySelector("#status").dataset.i18n === "ready");
    await body(page);
  } finally {
    await browser.close();
  }
  assert.deepEqual(problems.filter((problem) => !expected.test(problem)), []);
}

let pageRuns = 0;
// Gives the page one file through its <input type="file"> and waits for the run's article.
async function cutInPage(page, name, bytes) {
  const before = await page.locator("article.run").count();
  await page.setInputFiles("#files", { name, mimeType: "application/octet-stream",
                                      buffer: Buffer.from(bytes) });
  await page.waitForFunction((count) => document.querySelectorAll("article.run").length > count,
                             before);
  const article = page.locator("article.run").first();
  const shown = await article.evaluate((element) => ({
    name: element.querySelector("h2").textContent,
    status: Number(element.dataset.status),
    statusText: element.querySelector(".status p").textContent,
    reasons: Array.from(element.querySelectorAll(".status .reasons li"), (li) => li.textContent),
    warnings: Array.from(element.querySelectorAll(".warnings li"), (li) => li.textContent),
    english: Array.from(element.querySelectorAll(".console-en li"), (li) => li.textContent),
    text: element.querySelector("pre.console").textContent,
    errors: Array.from(element.querySelectorAll("pre.console .stderr"),
                       (span) => span.textContent).join(""),
    ms: Number(element.dataset.ms),
    files: Array.from(element.querySelectorAll("table.files tbody tr"), (row) => ({
      name: row.cells[0].textContent,
      bytes: Number(row.cells[1].textContent),
      state: row.cells[2].textContent,
      marked: row.className,
      sha1: row.cells[3].textContent,
    })),
    images: Array.from(element.querySelectorAll("details.image"), (details) => ({
      cut: Number(details.dataset.cut),
      missing: Number(details.dataset.missing),
      short: Number(details.dataset.short),
      present: Number(details.dataset.present),
      label: Number(details.dataset.label),
      failed: Number(details.dataset.failed),
      flagged: Number(details.dataset.flagged),
    })),
  }));
  assert.equal(shown.name, name);
  const stem = name.replace(/\.d(88|77)$/i, "");
  const run = ++pageRuns;
  // The run's log, alone: the account as JSON.
  const logName = `${stem}-d88cut-log.json`;
  const log = new Uint8Array(fs.readFileSync(await download(page, article.locator("a.log"),
                                                            logName, `page-${run}-${logName}`)));
  let zip = [];
  if (shown.files.length) {
    const expected = `${stem}.zip`;
    zip = unzip(await download(page, article.locator("a.zip"), expected, `page-${run}-${expected}`));
    // The log stands beside the files, once, the same bytes.
    const logs = zip.filter(([entry]) => entry === "d88cut-log.json");
    assert.equal(logs.length, 1, "the log in the zip");
    assertSameBytes(logs[0][1], log, "the log in the zip");
    zip = zip.filter(([entry]) => entry !== "d88cut-log.json");
  } else {
    assert.equal(await article.locator("a.zip").count(), 0, "no zip without files");
  }
  const parsed = JSON.parse(new TextDecoder().decode(log));
  assert.ok(validLog(parsed), `${name}: the log against its schema: ` +
            JSON.stringify(validLog.errors?.slice(0, 5)));
  return { ...shown, zip, log: parsed, article };
}

// Gives the page one file and returns the run's log alone, held to its schema: for the many
// runs whose files and words other tests hold, a faster way, on a page with pageHooks. The
// runs before it are taken off the page, which would otherwise grow with each.
async function logInPage(page, name, bytes) {
  await page.evaluate(() => document.querySelectorAll("article.run").forEach((run) => run.remove()));
  await page.setInputFiles("#files", { name, mimeType: "application/octet-stream",
                                      buffer: Buffer.from(bytes) });
  const article = page.locator("article.run").first();
  await article.waitFor();
  const stem = name.replace(/\.d(88|77)$/i, "");
  // The blob the log link gives, read in the page (through pageHooks) rather than downloaded:
  // Chromium drops, without a word, a frame's download past its tenth in a second, which these
  // runs, one after another, reach. cutInPage follows the same link as a download.
  const link = article.locator("a.log");
  assert.equal(await link.getAttribute("download"), `${stem}-d88cut-log.json`);
  const text = await link.evaluate((a) => window.blobAt(a.href).text());
  fs.writeFileSync(path.join(work, `page-${++pageRuns}-${stem}-d88cut-log.json`), text);
  const log = JSON.parse(text);
  assert.ok(validLog(log), `${name}: the log against its schema: ` +
            JSON.stringify(validLog.errors?.slice(0, 5)));
  return log;
}

// Follows a download link that names its file `expected`, and saves what it gives as `saveAs`
// in the work folder: its path.
async function download(page, link, expected, saveAs) {
  const [started] = await Promise.all([page.waitForEvent("download"), link.click()]);
  assert.equal(started.suggestedFilename(), expected);
  const saved = path.join(work, saveAs);
  await started.saveAs(saved);
  return saved;
}

// What the page cut, as the tool leaves it in one folder: a later file of the same name, from
// a later image, replaces an earlier one.
function flattened(zip) {
  const files = new Map();
  for (const [name, bytes] of zip) files.set(name.slice(name.lastIndexOf("/") + 1), bytes);
  return new Map([...files].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
}

function assertSameBytes(actual, expected, what) {
  assert.ok(actual, `${what}: missing`);
  assert.equal(actual.length, expected.length, `${what}: ${actual.length} bytes, not ${expected.length}`);
  assert.ok(Buffer.from(actual).equals(Buffer.from(expected)), `${what}: other bytes`);
}

// The page answered `bytes` as the tool does: status, console text, files byte for byte, and
// the SHA-1 that it shows for each file is that file's.
function assertAsTheTool(shown, native, what) {
  assert.equal(shown.status, native.status, `${what}: exit status`);
  assert.equal(shown.text, native.text, `${what}: console text`);
  assert.equal(shown.errors, native.errors, `${what}: the warnings shown as such`);
  // The summary above the console holds one line for each of the tool's warnings.
  assert.equal(shown.warnings.length, native.errors.split("\n").filter(Boolean).length,
               `${what}: the warnings summary`);
  assertEnglishBeside(shown, what);
  // A run that is not whole says why.
  if (shown.status === 2) assert.ok(shown.reasons.length > 0, `${what}: the reasons`);
  // A folder per recognised disk when there are two or more, named by the image's number.
  const recognised = (native.text.match(/を認識しました/g) ?? []).length;
  for (const [name] of shown.zip) {
    if (recognised > 1) assert.match(name, /^\d\d (Disk A|Disk B|User Disk)\/[^/]+$/, what);
    else assert.doesNotMatch(name, /\//, what);
  }
  // The log says the same: the exit status, what the tool wrote to each stream and to both in
  // turn, each message's text as its bytes read, and each file written with its SHA-1.
  assert.equal(shown.log.status, native.status, `${what}: the log's exit status`);
  const said = (stream) => shown.log.messages.filter((entry) => !stream || entry.stream === stream)
    .map((entry) => entry.sjis).join("");
  const hex = (bytes) => Buffer.from(bytes).toString("hex");
  assert.equal(said("stdout"), hex(native.bytes.stdout), `${what}: the log's standard output`);
  assert.equal(said("stderr"), hex(native.bytes.stderr), `${what}: the log's standard error`);
  assert.equal(said(), hex(native.bytes.all), `${what}: the log's messages in the order said`);
  for (const entry of shown.log.messages) {
    assert.equal(entry.text, shiftJis.decode(Buffer.from(entry.sjis, "hex")), `${what}: ${entry.key}`);
  }
  const logged = shown.log.images.flatMap((image) => image.files
    .filter((file) => file.write === "written"));
  assert.deepEqual(logged.map((file) => file.name),
                   shown.zip.map(([name]) => name.slice(name.lastIndexOf("/") + 1)),
                   `${what}: the log's files written`);
  logged.forEach((file, i) => assert.equal(file.sha1, sha1(shown.zip[i][1]),
                                           `${what}: the log's SHA-1 of ${file.name}`));
  for (const image of shown.log.images) {
    for (const file of image.files.filter((entry) => entry.write !== "written")) {
      assert.equal(file.sha1, null, `${what}: no SHA-1 of ${file.name}, not written`);
    }
  }
  const cut = flattened(shown.zip);
  assert.deepEqual([...cut.keys()], [...native.files.keys()], `${what}: file names`);
  for (const [name, bytes] of native.files) assertSameBytes(cut.get(name), bytes, `${what}: ${name}`);
  assert.equal(shown.files.length, shown.zip.length, `${what}: files listed`);
  shown.zip.forEach(([name, bytes], i) => {
    assert.equal(shown.files[i].name, name, `${what}: file ${i}`);
    assert.equal(shown.files[i].bytes, bytes.length, `${what}: size of ${name}`);
    assert.equal(shown.files[i].sha1, sha1(bytes), `${what}: SHA-1 of ${name}`);
  });
}

// The map of each image against the file itself: every record of the image is on the map, and
// the sectors shown as cut are those whose bytes are in the image's files.
function assertMap(shown, d88, expectedMissing, expectedShort = []) {
  const starts = imageStarts(d88);
  assert.equal(shown.images.length, starts.length, "images on the map");
  const sizes = new Map();
  for (const [name, bytes] of shown.zip) {
    const folder = name.includes("/") ? name.slice(0, name.indexOf("/")) : "";
    sizes.set(folder, (sizes.get(folder) ?? 0) + bytes.length);
  }
  const single = [...sizes.keys()].every((folder) => folder === "");
  shown.images.forEach((image, i) => {
    const folder = single ? "" : [...sizes.keys()].find((name) =>
      name.startsWith(`${String(i + 1).padStart(2, "0")} `));
    const bytes = single ? (image.cut ? sizes.get("") : 0) : sizes.get(folder) ?? 0;
    assert.equal(image.cut * 256, bytes, `image ${i + 1}: sectors cut`);
    assert.equal(image.missing, expectedMissing[i] ?? 0, `image ${i + 1}: sectors missing`);
    assert.equal(image.short, expectedShort[i] ?? 0, `image ${i + 1}: sectors short`);
    const label = records(d88, starts[i], 0).some((record) => record.r === 17);
    assert.equal(image.label, label ? 1 : 0, `image ${i + 1}: the label sector`);
    assert.equal(image.present + image.cut + image.short + image.label,
                 recordCount(d88, starts[i]), `image ${i + 1}: records on the map`);
  });
}

// axe-core on the page as it stands: no violation of WCAG 2.1 A or AA. Run from the test, not
// from the page: the page's policy lets no other script in.
async function assertAccessible(page, what) {
  await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
    });
    return result.violations.map((violation) =>
      `${violation.id}: ${violation.nodes.map((node) => node.html.slice(0, 160)).slice(0, 5)}`);
  });
  assert.deepEqual(violations, [], `${what}: axe-core`);
}

async function screenshot(page, name) {
  const file = path.join(screens, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  console.log(`screenshot: ${file}`);
}

// The English column holds one line for each line of the console, in the same order: the
// "cutting" lines as they are, each recognition in English.
function assertEnglishBeside(shown, what) {
  const lines = shown.text.split("\n").filter(Boolean);
  assert.equal(shown.english.length, lines.length, `${what}: English lines`);
  lines.forEach((line, i) => {
    const recognised = line.match(/^(Disk A|Disk B|User Disk) を認識しました\.$/);
    if (line.startsWith("cutting ... ")) assert.equal(shown.english[i], line, `${what}: line ${i}`);
    else if (recognised) assert.equal(shown.english[i], `${recognised[1]} recognised.`, what);
    else assert.doesNotMatch(shown.english[i], /cutting|recognised/, `${what}: line ${i}`);
  });
}

// Opens the map of image `index` and returns it with its grid and panel.
async function openMap(article, index) {
  const details = article.locator("details.image").nth(index);
  await details.locator("summary").click();
  const grid = details.locator("table.map");
  await grid.waitFor();
  return { details, grid, panel: details.locator(".panel p") };
}

// Goes from the grid's one tab stop to the square of `slot` at `position` with the arrow keys
// alone, and returns what the panel and the square then say.
async function walkTo(page, grid, panel, slot, position) {
  const stop = grid.locator("td[tabindex='0']");
  assert.equal(await stop.count(), 1, "the grid has one tab stop");
  await stop.focus();
  const [from, to] = await grid.evaluate((table, target) => {
    const rows = Array.from(table.tBodies[0].rows);
    const where = (td) => [rows.indexOf(td.parentElement), td.cellIndex];
    const goal = table.querySelector(`td[data-slot="${target.slot}"][data-position="${target.position}"]`);
    return [where(document.activeElement), where(goal)];
  }, { slot, position });
  const steps = [[to[0] - from[0], "ArrowDown", "ArrowUp"], [to[1] - from[1], "ArrowRight", "ArrowLeft"]];
  for (const [count, forward, back] of steps) {
    for (let i = 0; i < Math.abs(count); i++) await page.keyboard.press(count > 0 ? forward : back);
  }
  const reached = await page.evaluate(() => ({
    slot: Number(document.activeElement.dataset.slot),
    position: Number(document.activeElement.dataset.position),
    label: document.activeElement.getAttribute("aria-label"),
    tabIndex: document.activeElement.tabIndex,
  }));
  assert.deepEqual([reached.slot, reached.position, reached.tabIndex], [slot, position, 0],
                   "the arrow keys reach the square");
  const said = await panel.textContent();
  assert.equal(reached.label, said, "the square is named as the panel says");
  return said;
}

// How the SHA-1 of each file of the table stands: the lines it takes, where its box ends, whether
// it shows in short (its text cut off by the style), whether it is a tab stop, and its text.
function hashLayout(article) {
  return article.locator("table.files code.sha1").evaluateAll((codes) => codes.map((code) => {
    const box = code.getBoundingClientRect();
    return { lines: Math.round(box.height / parseFloat(getComputedStyle(code).lineHeight)),
             left: box.left, right: box.right, short: code.scrollWidth > code.clientWidth,
             tabStop: code.tabIndex === 0, text: code.textContent };
  }));
}

// The page as a phone shows it, after a file: nothing wider than the screen but the map, which
// scrolls in a box of its own and says so; the console text and, in English, its gloss one under
// the other; each SHA-1 on one line, in short, and whole where it has the focus (a tap, or Tab
// from its file's link) and in what a copy takes.
async function assertFitsPhone(page, shown, language, cylinders) {
  const width = kPhone.viewport.width;
  const { article } = shown;
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width,
               `${language}: the page is as wide as the screen`);
  const consoles = await article.evaluate((element) => {
    const box = (selector) => {
      const found = element.querySelector(selector);
      return found.offsetParent ? found.getBoundingClientRect().toJSON() : null;
    };
    return { text: box("pre.console"), english: box(".console-en") };
  });
  assert.ok(consoles.text.width > width * 0.8, `${language}: console ${consoles.text.width} px`);
  if (language === "en") {
    assert.ok(consoles.english.top >= consoles.text.bottom, "the English comes under the console");
    assert.ok(consoles.english.width > width * 0.8, `the English: ${consoles.english.width} px`);
  } else {
    assert.equal(consoles.english, null, "no English beside the Japanese");
  }

  const hashes = await hashLayout(article);
  assert.equal(hashes.length, shown.files.length);
  hashes.forEach((hash, i) => {
    assert.equal(hash.text, shown.files[i].sha1, `SHA-1 ${i}: its whole text`);
    assert.deepEqual([hash.lines, hash.short, hash.tabStop], [1, true, true],
                     `SHA-1 ${i}: one line, in short, a tab stop`);
    assert.ok(hash.right <= width, `SHA-1 ${i} ends at ${hash.right}`);
  });
  const row = 3;
  const code = article.locator("table.files code.sha1").nth(row);
  await code.tap();
  const tapped = (await hashLayout(article))[row];
  assert.deepEqual([tapped.lines, tapped.short], [1, false], "a tapped SHA-1: whole, on one line");
  assert.ok(tapped.left >= 0 && tapped.right <= width,
            `a tapped SHA-1: ${tapped.left} to ${tapped.right}`);
  assert.equal(await page.evaluate(() => getSelection().toString()), shown.files[row].sha1);
  await page.keyboard.press("ControlOrMeta+C");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), shown.files[row].sha1,
               "a copy takes the whole SHA-1");
  await article.locator("table.files a").nth(0).focus();
  await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => document.activeElement.textContent),
               shown.files[0].sha1, "Tab from a file's link comes to its SHA-1");
  assert.equal((await hashLayout(article))[0].short, false, "a SHA-1 with the focus is whole");

  // The map, wider than the screen, scrolls in its own box and says so; a square reached from
  // the keyboard is scrolled into sight.
  const { details, grid } = await openMap(article, 2);
  const hint = details.locator(".scroll-hint");
  assert.equal(await hint.isVisible(), true, "the map's sideways scroll is said");
  assert.equal(await hint.textContent(), language === "en"
    ? `The map is wider than the window: scroll it sideways for all ${cylinders} cylinders.`
    : `マップは画面より広いので、横にスクロールするとシリンダー ${cylinders} 本をすべて見られます。`);
  const scroller = details.locator(".map-scroll");
  const box = await scroller.boundingBox();
  assert.ok(box.x >= 0 && box.x + box.width <= width, `the map's box: ${box.x}+${box.width}`);
  assert.ok(await scroller.evaluate((element) => element.scrollWidth > element.clientWidth));
  const last = grid.locator("tbody tr").first().locator("td").last();
  await last.focus();
  const seen = await last.boundingBox();
  assert.ok(seen.x >= 0 && seen.x + seen.width <= width, `the last cylinder's square at ${seen.x}`);
}

// Put into the page before its script: the tool's reads of the D88 file it is given are
// noted, and the one that window.failRead(n) names (from 1; 0 for none) fails as a failing disk
// does, with EIO; the bytes the tool writes to its console are noted too. window.failRead
// starts both notes again; window.readsMade() gives the reads as [length, position] and
// window.consoleGot() the console's bytes of each stream, 1 and 2, and of both in turn, in
// hexadecimal. window.accountChange, when set, changes the account the run gives: {rename:
// [key, another]} gives its messages of one key another, {lost: n} says n messages were lost.
// window.blobAt(url) gives the Blob the page made that URL for.
function pageHooks() {
  const blobs = new Map();
  const createURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    const url = createURL.call(URL, blob);
    blobs.set(url, blob);
    return url;
  };
  window.blobAt = (url) => blobs.get(url);
  let create;
  Object.defineProperty(window, "createD88cut", {
    configurable: true,
    get: () => create,
    set: (made) => {
      let reads = [];
      let failAt = 0;
      let got = [];
      window.failRead = (n) => {
        reads = [];
        failAt = n;
        got = [];
      };
      window.readsMade = () => reads;
      window.consoleGot = () => {
        const hex = (stream) => got.filter((chunk) => !stream || chunk.stream === stream)
          .map((chunk) => chunk.hex).join("");
        return { 1: hex(1), 2: hex(2), all: hex(0) };
      };
      create = (settings) => made({
        ...settings,
        onConsole: (stream, bytes) => {
          got.push({ stream, hex: Array.from(bytes, (byte) =>
            (byte & 255).toString(16).padStart(2, "0")).join("") });
          settings.onConsole(stream, bytes);
        },
      }).then((tool) => {
        const { FS, ccall } = tool;
        tool.ccall = (...call) => {
          const json = ccall(...call);
          const change = window.accountChange;
          if (!change) return json;
          const account = JSON.parse(json);
          for (const entry of account.messages) {
            if (change.rename && entry.key === change.rename[0]) entry.key = change.rename[1];
          }
          if (change.lost) account.messages_lost = change.lost;
          return JSON.stringify(account);
        };
        const read = FS.read;
        FS.read = (stream, buffer, offset, length, position) => {
          if (stream.path?.startsWith("/in/")) {
            reads.push([length, position]);
            if (reads.length === failAt) throw new FS.ErrnoError(29);
          }
          return read(stream, buffer, offset, length, position);
        };
        return tool;
      });
    },
  });
}

// ---- The cases -----------------------------------------------------------------------------

const cases = {
  // The sample: the zip holds the tool's files byte for byte, one folder per disk; a file can
  // be taken on its own; the page follows the browser's language and switches on request, is
  // used from the keyboard, cuts a dropped file, zips without CompressionStream too, and its
  // policy refuses what would come from elsewhere.
  async sample() {
    const d88 = makeSample();
    const native = runTool(d88);
    assert.equal(native.files.size, 37);
    await withPage("en-US", async (page) => {
      await assertAccessible(page, "English, before a file");
      await screenshot(page, "en-before");
      const shown = await cutInPage(page, "sample.d88", d88);
      assertAsTheTool(shown, native, "sample");
      assert.deepEqual(shown.warnings, []);
      assert.deepEqual(shown.reasons, []);
      // The schema holds a log to what it documents: no other field, none left out, no value
      // outside its range.
      const { images, ...rest } = shown.log;
      const file = { ...images[2].files[0], write: "done" };
      for (const [change, changed] of [
        ["another field", { ...shown.log, extra: 1 }],
        ["no images", rest],
        ["status 3", { ...shown.log, status: 3 }],
        ["an image with no name", { ...rest, images: [{ ...images[0], name: undefined }] }],
        ["a file of another write", { ...rest, images: [{ ...images[2], files: [file] }] }],
      ]) {
        assert.equal(validLog(JSON.parse(JSON.stringify(changed))), false, `a log with ${change}`);
      }
      assert.ok(shown.files.every((file) => file.state === "whole" && file.marked === "file-whole"));
      assert.deepEqual([...new Set(shown.zip.map(([name]) => name.split("/")[0]))],
                       ["02 Disk B", "03 Disk A"]);
      assertMap(shown, d88, []);
      console.log(`sample: ${d88.length} bytes, drop to zip link ${shown.ms} ms`);

      const saved = await download(page, shown.article.locator("table.files a",
                                                               { hasText: "03 Disk A/OPMPRG" }),
                                   "OPMPRG", "OPMPRG");
      assertSameBytes(new Uint8Array(fs.readFileSync(saved)), native.files.get("OPMPRG"), "OPMPRG");

      assert.match(shown.statusText, /^Exit status 0: whole: 37 files cut, every one complete\.$/);

      // On a laptop's screen each SHA-1 is whole, on one line, and no tab stop of its own; a
      // window made as narrow as a phone's shows each in short, as a tab stop, and one made wide
      // again as before.
      const hashesAt = async (viewport) => {
        await page.setViewportSize(viewport);
        // The page hears of the new width from its media query's "change" event, which comes at
        // the next rendering of the page, before that frame's callbacks: not when the resize
        // returns, by which time the layout already has the new width.
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
        return (await hashLayout(shown.article)).map((hash) => [hash.lines, hash.short,
                                                                 hash.tabStop]);
      };
      const hashes = shown.files.length;
      assert.deepEqual(await hashesAt(kScreen), Array(hashes).fill([1, false, false]));
      assert.deepEqual(await hashesAt(kPhone.viewport), Array(hashes).fill([1, true, true]));
      assert.deepEqual(await hashesAt(kScreen), Array(hashes).fill([1, false, false]));

      // Disk A's map fits on the screen, and its squares are reached from the keyboard.
      const { details, grid, panel } = await openMap(shown.article, 2);
      assert.equal(await details.locator(".scroll-hint").isVisible(), false,
                   "no sideways scroll to speak of");
      const box = await grid.boundingBox();
      console.log(`map of Disk A at ${kScreen.width} px: ${Math.round(box.width)} x ` +
                  `${Math.round(box.height)} px`);
      assert.ok(box.x >= 0 && box.x + box.width <= kScreen.width, `map width ${box.width}`);
      assert.ok(box.height <= kScreen.height, `map height ${box.height}`);
      const diskA = imageStarts(d88)[2];
      const first = records(d88, diskA, 9).findIndex((record) => record.r === 1);
      assert.equal(await walkTo(page, grid, panel, 9, first),
                   "Slot 9, C 4 H 1 R 1 N 1: cut into OPMPRG");
      assert.equal(await walkTo(page, grid, panel, 0,
                                records(d88, diskA, 0).findIndex((record) => record.r === 17)),
                   "Slot 0, C 0 H 0 R 17 N 1: the label sector");
      await assertAccessible(page, "English, after a file, its map open");
      await screenshot(page, "en-after");

      await page.getByRole("button", { name: "日本語" }).click();
      assert.equal(await page.locator("html").getAttribute("lang"), "ja");
      assert.match(await shown.article.locator(".status p").textContent(),
                   /^終了ステータス 0: 完全: 37 個のファイルをすべて切り出しました。$/);
      assert.match(await panel.textContent(), /^スロット 0、C 0 H 0 R 17 N 1: ラベルのセクター$/);
      assert.equal(await shown.article.locator(".english").isVisible(), false);
      await assertAccessible(page, "Japanese, after a file");
      await screenshot(page, "ja-after");
      assert.equal(await page.getByRole("button", { name: "日本語" }).getAttribute("aria-pressed"),
                   "true");
    });
    // In Japanese, and in a browser that can neither deflate nor hash: the zip then stores the
    // files as they are, the same files, and each SHA-1, the run's, is shown all the same.
    await withPage("ja-JP", async (page) => {
      assert.equal(await page.locator("html").getAttribute("lang"), "ja");
      assert.equal(await page.locator("#status").textContent(), "準備ができました。");
      await assertAccessible(page, "Japanese, before a file");
      await screenshot(page, "ja-before");
      // Labelled, and reached from the keyboard: Tab from the top comes to the two language
      // buttons and then to the file chooser.
      assert.equal(await page.getByLabel("D88・D77 ファイルを選ぶ").count(), 1);
      const reached = [];
      for (let i = 0; i < 3; i++) {
        await page.keyboard.press("Tab");
        reached.push(await page.evaluate(() => document.activeElement.id ||
          document.activeElement.dataset.language));
      }
      assert.deepEqual(reached, ["ja", "en", "files"]);

      const stored = await cutInPage(page, "sample.d88", d88);
      assertAsTheTool(stored, native, "sample, stored");
      assert.match(stored.statusText, /^終了ステータス 0: 完全: 37 個のファイルをすべて切り出しました。$/);

      // A file dropped on the page is cut as one chosen.
      const dropped = await page.evaluateHandle(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(0)], "dropped.d88"));
        return transfer;
      });
      await page.dispatchEvent("#drop", "drop", { dataTransfer: dropped });
      await page.locator("article.run h2", { hasText: "dropped.d88" }).waitFor();
      assert.equal(await page.locator("article.run").first().getAttribute("data-status"), "0");

      // The page's policy lets nothing else in and nothing out: a fetch and an image from
      // elsewhere are refused before they leave.
      const tried = await page.evaluate(async () => {
        const refused = [];
        document.addEventListener("securitypolicyviolation",
                                  (event) => refused.push(event.effectiveDirective));
        const fetched = await fetch("http://127.0.0.1:9/").then(() => "loaded", () => "refused");
        const image = await new Promise((resolve) => {
          const element = new Image();
          element.onload = () => resolve("loaded");
          element.onerror = () => resolve("refused");
          element.src = "http://127.0.0.1:9/x.png";
        });
        await new Promise((resolve) => setTimeout(resolve, 200));
        return { fetched, image, refused: refused.sort() };
      });
      assert.deepEqual(tried, { fetched: "refused", image: "refused",
                                refused: ["connect-src", "img-src"] });
    }, /Content Security Policy|127\.0\.0\.1:9|Failed to fetch/,
    () => {
      delete window.CompressionStream;
      Object.defineProperty(window.crypto, "subtle", { value: undefined });
    });

    // On a phone, in both languages.
    let lastSlot = 0;
    for (let slot = 0; slot < 164; slot++) {
      if (records(d88, imageStarts(d88)[2], slot).length) lastSlot = slot;
    }
    for (const [locale, language] of [["en-US", "en"], ["ja-JP", "ja"]]) {
      await withPage(locale, async (page) => {
        await assertAccessible(page, `${language}, on a phone, before a file`);
        await screenshot(page, `phone-${language}-before`);
        const shown = await cutInPage(page, "sample.d88", d88);
        assertAsTheTool(shown, native, `sample on a phone, ${language}`);
        await assertFitsPhone(page, shown, language, (lastSlot >> 1) + 1);
        await assertAccessible(page, `${language}, on a phone, after a file, its map open`);
        await screenshot(page, `phone-${language}-after`);
      }, /^$/, null, kPhone);
    }
  },

  // Two sectors that Disk A's files need are gone: the page shows the tool's warnings and the
  // incomplete status, the files hold what could be read, and the map shows where they stop.
  // Three more the dump flags, one that a file holds (a data CRC error), one that none does
  // (a deleted-data mark) and one with a later copy: the map shows them. Every colour of text
  // reads well. Last, a file that ends inside a sector: short, and the files after it stop.
  async damaged() {
    const sample = makeSample();
    const diskA = imageStarts(sample)[2];
    let d88 = withoutSector(withoutSector(sample, diskA, 12, 12), diskA, 69, 5);
    d88 = withRecordByte(d88, diskA, 9, 3, 0x08, 0xb0);
    d88 = withRecordByte(d88, diskA, 20, 7, 0x07, 0x10);
    // The one sector MA000 keeps holds deleted data, as its status byte says (0x10: read well).
    d88 = withRecordByte(d88, diskA, 12, 11, 0x08, 0x10);
    // R8 becomes a second R9 with other data: the first R9 is flagged, this one never read.
    d88 = withRecordByte(d88, diskA, 20, 8, 0x02, 9);
    const native = runTool(d88);
    await withPage("en-US", async (page) => {
      const shown = await cutInPage(page, "damaged.D88", d88);
      assertAsTheTool(shown, native, "damaged");
      assert.match(shown.text, /^MA000 は 4864 バイト中 256 バイトしか読めませんでした\.$/m);
      assert.match(shown.text, /^MA004 は 4096 バイト中 1024 バイトしか読めませんでした\.$/m);
      assert.equal(shown.status, 2);
      // Why, in words: the two short files and the one flagged sector that a file holds.
      assert.equal(shown.statusText, "Exit status 2: not whole.");
      assert.deepEqual(shown.reasons, [
        "2 files short: MA000 (256 of 4,864 bytes), MA004 (1,024 of 4,096 bytes).",
        "the dump flags 1 sector: C 4 H 1 R 3 in OPMPRG.",
      ]);
      // Warnings first, in English, above the console.
      assert.deepEqual(shown.warnings, [
        "OPMPRG: sector C 4 H 1 R 3 has a data CRC error (status B0).",
        "MA000: sector C 6 H 0 R 11 holds deleted data.",
        "MA000: only 256 of its 4,864 bytes could be read.",
        "MA000 stops at sector C 6 H 0 R 12, which is missing.",
        "MA004: only 1,024 of its 4,096 bytes could be read.",
        "MA004 stops at sector C 34 H 1 R 5, which is missing.",
      ]);
      assert.ok(await shown.article.evaluate((article) =>
        article.querySelector(".warnings").compareDocumentPosition(
          article.querySelector("pre.console")) & Node.DOCUMENT_POSITION_FOLLOWING));
      // The table says how each file came out: a whole one that holds a sector the dump flags
      // names it, and so does a short one; the others are whole.
      const marked = shown.files.filter((file) => file.marked !== "file-whole");
      assert.deepEqual(marked.map((file) => [file.name, file.state, file.marked]), [
        ["03 Disk A/OPMPRG",
         "whole, from sectors the dump flags: C 4 H 1 R 3 has a data CRC error (status B0)",
         "file-flagged"],
        ["03 Disk A/MA000",
         "short: 256 of 4,864 bytes; the dump flags: C 6 H 0 R 11 holds deleted data",
         "file-short"],
        ["03 Disk A/MA004", "short: 1,024 of 4,096 bytes", "file-short"],
      ]);
      assert.ok(shown.files.filter((file) => file.marked === "file-whole")
        .every((file) => file.state === "whole"));
      assertMap(shown, d88, [0, 0, 2]);
      const { grid, panel } = await openMap(shown.article, 2);
      const missing = grid.locator("td.s-missing");
      assert.equal(await missing.count(), 2);
      const squares = await missing.evaluateAll((cells) => cells.map((cell) =>
        [Number(cell.dataset.slot), Number(cell.dataset.position)]));
      assert.match(await walkTo(page, grid, panel, ...squares[0]),
                   /^Slot 12, C 6 H 0 R 12 N 1: missing; MA000 stops here$/);
      assert.match(await walkTo(page, grid, panel, ...squares[1]),
                   /^Slot 69, C 34 H 1 R 5 N 1: missing; MA004 stops here$/);
      assert.equal(shown.images[2].flagged, 4);
      assert.deepEqual([shown.images[0].flagged, shown.images[1].flagged], [0, 0]);
      // By touch: a tap on a square says what it is.
      const flagged = grid.locator("td.s-flagged");
      assert.equal(await flagged.count(), 4);
      const tapped = [];
      for (let i = 0; i < 4; i++) {
        await flagged.nth(i).tap();
        tapped.push(await panel.textContent());
      }
      // In the grid's order: row by row, and so not in slot order.
      tapped.sort();
      assert.match(tapped[0],
                   /^Slot 12, C 6 H 0 R 11 N 1: cut into MA000; flagged by the dump: a deleted-data mark$/);
      assert.match(tapped[1],
                   /^Slot 20, C 10 H 0 R 7 N 1: present, not cut; flagged by the dump: a deleted-data mark$/);
      assert.match(tapped[2],
                   /^Slot 20, C 10 H 0 R 9 N 1: present, not cut; flagged by the dump: the track holds another copy/);
      assert.match(tapped[3],
                   /^Slot 9, C 4 H 1 R 3 N 1: cut into OPMPRG; flagged by the dump: it has a data CRC error \(status B0\)$/);
      const later = grid.locator("td[data-later-copy]");
      assert.equal(await later.count(), 1);
      await later.tap();
      assert.match(await panel.textContent(), /a later copy of a sector with the same ID/);
      assert.match(shown.errors, /MA004 は 4096/);
      await assertAccessible(page, "English, a damaged file, its map open");
      await screenshot(page, "damaged-en");

      // Every kind of text the page colours reads at a contrast of 4.5 : 1 or more (WCAG AA):
      // the map's key and cells, the status, the warnings, links, the language switch.
      const contrasts = await page.evaluate(() => {
        const channels = (color) => color.match(/[\d.]+/g).map(Number);
        const luminance = (color) => {
          const [r, g, b] = channels(color).slice(0, 3).map((value) => {
            const c = value / 255;
            return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
          });
          return 0.2126 * r + 0.7152 * g + 0.0722 * b;
        };
        const background = (element) => {
          for (let at = element; at; at = at.parentElement) {
            const color = getComputedStyle(at).backgroundColor;
            if (channels(color)[3] !== 0) return color;
          }
          return "rgb(255, 255, 255)";
        };
        const selectors = [".legend li span", "table.map td", ".status span", ".reasons li",
                           ".warnings h3", ".warnings li", "pre.console .stderr",
                           ".console-en .stderr", "td.state", "a", "button", "h1", "label", "th"];
        const seen = new Map();
        for (const element of document.querySelectorAll(selectors.join(","))) {
          const style = getComputedStyle(element);
          const key = `${element.className}|${style.color}|${background(element)}`;
          if (seen.has(key)) continue;
          const [a, b] = [luminance(style.color), luminance(background(element))];
          seen.set(key, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05));
        }
        return [...seen];
      });
      assert.ok(contrasts.length >= 10, "the colours looked at");
      for (const [what, ratio] of contrasts) assert.ok(ratio >= 4.5, `${what}: ${ratio.toFixed(2)} : 1`);

      // In Japanese the warnings and the file table follow, each message put into words again
      // from its fields; the English beside the console stays English. And back.
      const texts = (selector) => shown.article.locator(selector).allTextContents();
      const english = await texts(".console-en li");
      await page.getByRole("button", { name: "日本語" }).click();
      assert.deepEqual((await texts(".warnings li")).slice(0, 2), [
        "OPMPRG のセクタ C 4 H 1 R 3 はデータの CRC エラーです (状態 B0)。",
        "MA000 のセクタ C 6 H 0 R 11 は削除データです。",
      ]);
      assert.equal((await texts("td.state")).find((state) => state.startsWith("短い")),
                   "短い: 4,864 バイト中 256 バイト。ダンプの警告: C 6 H 0 R 11 は削除データです");
      assert.deepEqual(await texts(".console-en li"), english);
      await page.getByRole("button", { name: "English" }).click();
      assert.deepEqual(await texts(".warnings li"), shown.warnings);

      // A file that ends inside a sector that OPMPRG needs: that sector is short, and every file
      // after it stops at its first sector.
      const third = records(sample, diskA, 9).find((record) => record.r === 3).at;
      const cutShort = sample.slice(0, third + 16 + 100);
      const short = await cutInPage(page, "cut-short.d88", cutShort);
      assertAsTheTool(short, runTool(cutShort), "cut-short.d88");
      assertMap(short, cutShort, [0, 0, 17], [0, 0, 1]);
      assert.match(short.reasons.at(-1), /^the file ends inside image 3: [\d,]+ of [\d,]+ bytes\.$/);
      assert.match(short.warnings[0], /^Image 3 should be [\d,]+ bytes, but the file holds only [\d,]+\.$/);
      // A file the run got nothing of is marked empty, not listed as an ordinary file.
      const empty = short.files.filter((file) => file.bytes === 0);
      assert.equal(empty.length, 17);
      for (const file of empty) {
        assert.equal(file.marked, "file-empty", file.name);
        assert.match(file.state, /^empty: none of its [\d,]+ bytes$/, file.name);
      }
    }, /^$/, null, { hasTouch: true });
  },

  // Every kind of file the page can be given, each answered as the tool answers it: the same
  // status, text and files. One page cuts them all, one after the other.
  async inputs() {
    const sample = makeSample();
    const [user, diskB, diskA] = imageStarts(sample).map((start, i, all) =>
      sample.slice(start, all[i + 1] ?? sample.length));
    const labelOf = (image) => records(image, 0, 0).find((entry) => entry.r === 17).at + 16;
    const changed = (image, at, value) => {
      const copy = Uint8Array.from(image);
      copy[at] = value;
      return copy;
    };
    const many = concat(...Array(22).fill(sample));
    const inputs = [
      ["empty.d88", new Uint8Array(0)],
      ["not-a-d88.d88", Uint8Array.from({ length: 4096 }, (_, i) => (i * 37 + 11) & 255)],
      ["no-known-disk.d88", concat(changed(user, labelOf(user), 0x2a),
                                   changed(diskA, labelOf(diskA) + 15, 0x20))],
      ["label-sector-gone.d88", concat(withoutSector(diskB, 0, 0, 17), diskA)],
      ["label-differs-after-16.d88", changed(diskA, labelOf(diskA) + 16, 0x00)],
      ["disk-a-twice.d88", concat(diskA, withoutSector(diskA, 0, 70, 2))],
      ["truncated.d88", sample.slice(0, 700000)],
      ["66-images.d88", many],
    ];
    await withPage("en-US", async (page) => {
      for (const [name, d88] of inputs) {
        const shown = await cutInPage(page, name, d88);
        assertAsTheTool(shown, runTool(d88), name);
        // Bytes that were never a D88 file are said to be none, not a D88 file cut short.
        if (name === "empty.d88" || name === "not-a-d88.d88") {
          assert.match(shown.statusText, /not a D88 file/, name);
          assert.deepEqual(shown.english, ["This is not a D88 file."], name);
        }
        if (name === "66-images.d88") {
          assert.equal(shown.images.length, 64);
          // The two images past the 64th are said, and make the run not whole.
          assert.equal(shown.status, 2);
          assert.ok(shown.reasons.some((reason) => /goes on past 64 images/.test(reason)), name);
          assert.equal(new Set(shown.zip.map(([entry]) => entry.split("/")[0])).size, 42);
          console.log(`64 images: ${d88.length} bytes, drop to zip link ${shown.ms} ms`);
        }
      }
      // Several files at once are cut one after the other, each with its own result.
      const before = await page.locator("article.run").count();
      const given = [["first.d88", inputs[2][1]], ["second.d77", sample]];
      await page.setInputFiles("#files", given.map(([name, bytes]) => ({
        name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) })));
      await page.waitForFunction((count) => document.querySelectorAll("article.run").length ===
                                 count + 2, before);
      const results = await page.locator("article.run").evaluateAll((articles) =>
        articles.slice(0, 2).map((article) => [article.querySelector("h2").textContent,
                                               article.querySelector("a.zip")?.download ?? ""]));
      assert.deepEqual(results, [["second.d77", "second.zip"], ["first.d88", ""]]);
    });
  },

  async reads() {
    // Each read of the D88 file failing in turn, on a file of two disks and on one cut short:
    // the page's log says, stream by stream, what the tool in the page wrote to its console;
    // and while the page has read the file as the command line does (the page reads more, to
    // draw the map), it says what the command line says with the same read failing.
    const sample = makeSample();
    const inputs = [["two-disks.d88", sample.slice(imageStarts(sample)[1])],
                    ["truncated.d88", sample.slice(0, 700000)]];
    await withPage("en-US", async (page) => {
      for (const [name, d88] of inputs) {
        const input = path.join(work, name);
        fs.writeFileSync(input, d88);
        const native = readsOf(input).reads;
        await page.evaluate(() => window.failRead(0));
        assertAsTheTool(await cutInPage(page, name, d88), runTool(d88), name);
        const reads = await page.evaluate(() => window.readsMade());
        let same = 0;
        while (same < Math.min(reads.length, native.length) &&
               reads[same].join() === native[same].join()) same++;
        assert.ok(same >= 3, `${name}: the first reads, as the command line makes them`);
        for (let n = 1; n <= reads.length; n++) {
          await page.evaluate((at) => window.failRead(at), n);
          const what = `${name}, read ${n} of ${reads.length} failing`;
          let log;
          if (n <= same) {
            const shown = await cutInPage(page, name, d88);
            assertAsTheTool(shown, runTool(d88, n), what);
            // The first read is of the first image's header: nothing is recognised.
            if (n === 1) {
              assert.deepEqual(shown.warnings, ["A read of the file failed."], what);
              assert.deepEqual(shown.reasons, ["a read of the file failed."], what);
            }
            log = shown.log;
          } else {
            log = await logInPage(page, name, d88);
          }
          const got = await page.evaluate(() => window.consoleGot());
          const said = (stream) => log.messages.filter((entry) => !stream || entry.stream === stream)
            .map((entry) => entry.sjis).join("");
          assert.deepEqual({ 1: said("stdout"), 2: said("stderr"), all: said() }, got,
                           `${what}: the log, as the console got it`);
          assert.deepEqual([log.readFailed, log.status], [true, 2], what);
        }
        console.log(`${name}: each of its ${reads.length} reads failing in turn, ` +
                    `the first ${same} as the command line's`);
      }
      // A message the page has no words for is shown as the tool said it; a run that could not
      // keep all it said says how many messages it lost.
      await page.evaluate(() => {
        window.failRead(1);
        window.accountChange = { rename: ["cannot_read", "a_later_message"], lost: 2 };
      });
      const changed = await cutInPage(page, "changed.d88", inputs[0][1]);
      assert.deepEqual(changed.english, ["ファイルを読み込めませんでした."]);
      assert.deepEqual(changed.warnings, ["ファイルを読み込めませんでした."]);
      assert.equal(await changed.article.locator("p.lost").textContent(),
                   "Memory ran out for 2 more of the tool's messages, which the console got but " +
                   "the account could not keep.");
    }, /^$/, pageHooks);
  },
};

assert.ok(cases[caseName], `no case ${caseName}: ${Object.keys(cases).join(", ")}`);
await cases[caseName]();
console.log(`${caseName}: passed`);
