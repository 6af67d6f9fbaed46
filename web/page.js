// The page: runs d88cut on each D88 or D77 file it is given, one after the other, inside this
// page, and shows what the tool said, the files it cut (one zip, and each file on its own, with
// its SHA-1) and a map of each image. Nothing is loaded and nothing is sent: the tool is the
// WebAssembly that this file holds, and its files live in the page's memory.
(() => {
  "use strict";

  const texts = {
    en: {
      title: "d88cut: the files of a D88 disk image, cut in your browser",
      language: "Language",
      intro: "d88cut recognises Disk A, Disk B and the User Disk in a D88 or D77 file and cuts the files of Disk A and Disk B out of it, byte for byte, as the command-line tool does.",
      choose: "Choose D88 or D77 files",
      dropHint: "or drop them here. Several files are cut one after the other.",
      privacy: "Everything happens in this page: your files are not uploaded, and the page loads nothing from elsewhere.",
      loading: "Loading the tool…",
      ready: "Ready.",
      loadFailed: "The tool could not be loaded: {0}",
      working: "Cutting {0}…",
      done: "{0}: done in {1} ms.",
      runFailed: "{0} could not be cut: {1}",
      console: "What the tool said",
      exit: "Exit status {0}:",
      status0: "completed.",
      status1: "failed: the file could not be opened.",
      status2: "completed, but not whole: a file came out short or could not be written, or a read of the file failed.",
      statusOther: "unknown status.",
      zip: "Download all files: {0}",
      noFiles: "The tool cut no file from this one.",
      files: "Files ({0})",
      name: "File",
      bytes: "Bytes",
      sha1: "SHA-1",
      sha1Missing: "(not available in this browser)",
      map: "Map of the disk images",
      noImages: "The file holds no complete disk image.",
      imageKnown: "Image {0}: {1}, \u201c{2}\u201d",
      imageUnknown: "Image {0}: not recognised, \u201c{1}\u201d",
      counts: "{0} sectors cut, {1} missing, {2} short, {3} present, {4} flagged",
      legend: "Key",
      stateCut: "cut (one file after another in two shades)",
      statePresent: "present, not cut",
      stateMissing: "missing",
      stateShort: "short",
      stateLabel: "label",
      stateFlagged: "flagged by the dump",
      sectorCut: "C {0} H {1} R {2} N {3}: cut into {4}",
      sectorPresent: "C {0} H {1} R {2} N {3}: present, not cut",
      sectorMissing: "C {0} H {1} R {2} N {3}: missing; {4} stops here",
      sectorShort: "C {0} H {1} R {2} N {3}: shorter than a sector; {4} stops here",
      sectorLabel: "C {0} H {1} R {2} N {3}: the label sector",
      slot: "Slot {0}",
      gridCaption: "Sectors of image {0}, one row per track slot, in the order the file holds them",
      fileWhole: "{0}: {1} bytes, whole",
      fileShort: "{0}: {1} of {2} bytes",
      withNote: "{0}; {1}",
      flagReadError: "flagged by the dump: it could not be read (status {0})",
      flagDeleted: "flagged by the dump: a deleted-data mark",
      flagDifferingCopy: "flagged by the dump: the track holds another copy with other data",
      flagLaterCopy: "a later copy of a sector with the same ID, which no read reaches",
    },
    ja: {
      title: "d88cut: D88 ディスクイメージのファイルをブラウザで切り出す",
      language: "言語",
      intro: "d88cut は D88・D77 ファイルの中の Disk A、Disk B、User Disk を認識し、Disk A と Disk B のファイルをコマンドライン版と同じく 1 バイトも違えずに切り出します。",
      choose: "D88・D77 ファイルを選ぶ",
      dropHint: "か、ここにドロップしてください。複数のファイルは順に切り出します。",
      privacy: "処理はすべてこのページの中で行われます。ファイルはどこにも送られず、ページはほかから何も読み込みません。",
      loading: "ツールを読み込んでいます…",
      ready: "準備ができました。",
      loadFailed: "ツールを読み込めませんでした: {0}",
      working: "{0} を切り出しています…",
      done: "{0}: {1} ms で終わりました。",
      runFailed: "{0} を切り出せませんでした: {1}",
      console: "ツールの出力",
      exit: "終了ステータス {0}:",
      status0: "完了しました。",
      status1: "失敗: ファイルを開けませんでした。",
      status2: "完了しましたが不完全です: 短くなったか書き込めなかったファイルがあるか、ファイルの読み込みに失敗しました。",
      statusOther: "不明なステータスです。",
      zip: "すべてのファイルをダウンロード: {0}",
      noFiles: "このファイルからは何も切り出されませんでした。",
      files: "ファイル ({0})",
      name: "ファイル",
      bytes: "バイト",
      sha1: "SHA-1",
      sha1Missing: "(このブラウザでは計算できません)",
      map: "ディスクイメージのマップ",
      noImages: "このファイルには完全なディスクイメージがありません。",
      imageKnown: "イメージ {0}: {1}「{2}」",
      imageUnknown: "イメージ {0}: 認識されません「{1}」",
      counts: "切り出し {0} セクター、欠落 {1}、不足 {2}、切り出されないもの {3}、ダンプの警告 {4}",
      legend: "凡例",
      stateCut: "切り出し (ファイルごとに 2 色を交互に)",
      statePresent: "あるが切り出さない",
      stateMissing: "欠落",
      stateShort: "データ不足",
      stateLabel: "ラベル",
      stateFlagged: "ダンプの警告",
      sectorCut: "C {0} H {1} R {2} N {3}: {4} に切り出し",
      sectorPresent: "C {0} H {1} R {2} N {3}: あるが切り出さない",
      sectorMissing: "C {0} H {1} R {2} N {3}: 欠落。{4} はここで終わります",
      sectorShort: "C {0} H {1} R {2} N {3}: データがセクターより短い。{4} はここで終わります",
      sectorLabel: "C {0} H {1} R {2} N {3}: ラベルのセクター",
      slot: "スロット {0}",
      gridCaption: "イメージ {0} のセクター。1 行が 1 トラック スロット、ファイル内の順",
      fileWhole: "{0}: {1} バイト、完全",
      fileShort: "{0}: {2} バイト中 {1} バイト",
      withNote: "{0}。{1}",
      flagReadError: "ダンプの警告: 読めなかったセクター (ステータス {0})",
      flagDeleted: "ダンプの警告: 削除データマーク",
      flagDifferingCopy: "ダンプの警告: 同じ ID で内容の違う別のコピーがある",
      flagLaterCopy: "同じ ID のセクターの後のコピー。どの読み込みにも使われない",
    },
  };

  // What the map's states are called, by the number the tool's description gives them.
  const states = [
    { css: "s-present", key: "statePresent", sector: "sectorPresent" },
    { css: "s-cut", key: "stateCut", sector: "sectorCut" },
    { css: "s-missing", key: "stateMissing", sector: "sectorMissing" },
    { css: "s-short", key: "stateShort", sector: "sectorShort" },
    { css: "s-label", key: "stateLabel", sector: "sectorLabel" },
  ];

  let language = (navigator.languages || [navigator.language || ""]).some((tag) =>
    /^ja\b/i.test(tag)) ? "ja" : "en";

  // A message with its arguments put in; an argument {key, args} is a message itself.
  function text(key, args) {
    const template = texts[language][key] ?? texts.en[key];
    return template.replace(/\{(\d+)\}/g, (_, i) => {
      const arg = args[Number(i)];
      return arg && typeof arg === "object" ? text(arg.key, arg.args) : String(arg);
    });
  }

  // Sets an element's text, or another attribute, to a message that follows the language.
  function say(element, key, args = [], attribute = "") {
    const value = text(key, args);
    if (attribute) {
      element.dataset.i18nAttr = attribute;
      element.setAttribute(attribute, value);
    } else {
      element.textContent = value;
    }
    element.dataset.i18n = key;
    if (args.length) element.dataset.args = JSON.stringify(args);
    return element;
  }

  function translate() {
    document.documentElement.lang = language;
    document.title = text("title", []);
    for (const element of document.querySelectorAll("[data-i18n]")) {
      const args = element.dataset.args ? JSON.parse(element.dataset.args) : [];
      const value = text(element.dataset.i18n, args);
      if (element.dataset.i18nAttr) element.setAttribute(element.dataset.i18nAttr, value);
      else element.textContent = value;
    }
    for (const button of document.querySelectorAll("[data-language]")) {
      button.setAttribute("aria-pressed", String(button.dataset.language === language));
    }
  }

  function make(tag, properties = {}, ...children) {
    const element = document.createElement(tag);
    for (const [name, value] of Object.entries(properties)) {
      if (name === "class") element.className = value;
      else if (name in element && name !== "download") element[name] = value;
      else element.setAttribute(name, value);
    }
    element.append(...children);
    return element;
  }

  const shiftJis = new TextDecoder("shift_jis");
  const ascii = new TextDecoder("ascii");
  const status = document.getElementById("status");
  const runs = document.getElementById("runs");

  // The console of the run in progress: the page gets every byte the tool writes.
  let consoleSink = null;
  function onConsole(stream, bytes) {
    if (consoleSink) consoleSink(stream, bytes);
  }
  let tool = null;
  say(status, "loading");
  const loaded = createD88cut({
    onConsole,
    // Anything written to the standard streams other than through the tool's console also
    // reaches the page as bytes, never decoded as UTF-8 on the way.
    preRun: [(module) => module.FS.init(() => null, (byte) => onConsole(1, [byte]),
                                       (byte) => onConsole(2, [byte]))],
  }).then((module) => {
    tool = module;
    tool.FS.mkdir("/in");
    tool.FS.mkdir("/out");
    say(status, "ready");
  }, (error) => {
    say(status, "loadFailed", [String(error)]);
    status.className = "error";
  });

  // "Disk A" from "Disk A を認識しました.\n": the ASCII words before the Japanese.
  function kindName(message) {
    let end = message.findIndex((byte) => byte >= 0x80 || byte === 0x0a);
    if (end < 0) end = message.length;
    return ascii.decode(Uint8Array.from(message.slice(0, end))).trim();
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((byte, i) => byte === b[i]);
  }

  function collect(FS, folder, prefix, into) {
    for (const name of FS.readdir(folder)) {
      if (name === "." || name === "..") continue;
      const path = `${folder}/${name}`;
      if (FS.isDir(FS.stat(path).mode)) {
        collect(FS, path, `${prefix}${name}/`, into);
        FS.rmdir(path);
      } else {
        into.push({ name: prefix + name, data: FS.readFile(path) });
        FS.unlink(path);
      }
    }
    return into;
  }

  let runNumber = 0;

  // Runs the tool on one file as `d88cut FILE` in an empty folder, and takes what it wrote. When
  // the file holds more than one disk that the tool recognises, each one's files go into a
  // folder of their own: the run moves on to the next folder as it reports the next disk.
  function runTool(bytes) {
    const FS = tool.FS;
    const id = ++runNumber;
    const input = `/in/${id}`;
    const home = `/out/${id}`;
    FS.writeFile(input, bytes);
    const description = JSON.parse(
      tool.ccall("d88cut_describe", "string", ["string"], [input]));
    const recognised = [];
    description.images.forEach((image, index) => {
      if (image.kind >= 0) recognised.push({ image, index });
    });
    const folders = recognised.length > 1
      ? recognised.map(({ image, index }) =>
        `${String(index + 1).padStart(2, "0")} ${kindName(description.kinds[image.kind])}`)
      : [];
    FS.mkdir(home);
    for (const folder of folders) FS.mkdir(`${home}/${folder}`);
    // What the tool said, as runs of bytes from one stream: [{stream, bytes}].
    const said = [];
    let line = [];
    let next = 0;
    consoleSink = (stream, chunk) => {
      if (!said.length || said[said.length - 1].stream !== stream) said.push({ stream, bytes: [] });
      const run = said[said.length - 1].bytes;
      for (const value of chunk) {
        const byte = value & 255;
        run.push(byte);
        if (stream !== 1) continue;
        line.push(byte);
        if (byte !== 0x0a) continue;
        if (next < folders.length && description.kinds.some((kind) => sameBytes(kind, line))) {
          FS.chdir(`${home}/${folders[next++]}`);
        }
        line = [];
      }
    };
    FS.chdir(home);
    let exitStatus;
    try {
      exitStatus = tool.ccall("d88cut_run", "number", ["string"], [input]);
    } finally {
      consoleSink = null;
      FS.chdir("/");
    }
    const files = collect(FS, home, "", []);
    FS.rmdir(home);
    FS.unlink(input);
    return { exitStatus, said, files, description };
  }

  async function sha1(data) {
    if (!(globalThis.crypto && crypto.subtle)) return null;
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-1", data));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
  }

  function zipName(fileName) {
    return `${fileName.replace(/\.d(88|77)$/i, "") || fileName}.zip`;
  }

  function baseName(path) {
    return path.slice(path.lastIndexOf("/") + 1);
  }

  function showFiles(files, hashes) {
    const body = make("tbody");
    files.forEach((file, i) => {
      const link = make("a", { href: "#", download: baseName(file.name) }, file.name);
      link.dataset.file = i;
      const hash = make("td", { class: "hash" });
      if (hashes[i]) hash.textContent = hashes[i];
      else say(hash, "sha1Missing");
      body.append(make("tr", {}, make("td", {}, link),
                       make("td", { class: "number" }, String(file.data.length)), hash));
    });
    const head = make("tr", {}, say(make("th", { scope: "col" }), "name"),
                      say(make("th", { scope: "col" }), "bytes"),
                      say(make("th", { scope: "col" }), "sha1"));
    // Each link gets its file's URL when it is first followed: making hundreds of them at once
    // would take the browser longer than the whole run.
    body.addEventListener("click", (event) => {
      const link = event.target.closest("a[data-file]");
      if (!link || link.href.startsWith("blob:")) return;
      event.preventDefault();
      const blob = new Blob([files[Number(link.dataset.file)].data],
                            { type: "application/octet-stream" });
      link.href = URL.createObjectURL(blob);
      link.click();
    });
    return make("table", { class: "files" }, say(make("caption"), "files", [files.length]),
                make("thead", {}, head), body);
  }

  // What the dump says of a sector, by the bits of its flags.
  const flags = [
    { bit: 1, key: "flagReadError" },
    { bit: 2, key: "flagDeleted" },
    { bit: 4, key: "flagDifferingCopy" },
    { bit: 8, key: "flagLaterCopy" },
  ];
  const kFlaggedByTheDump = 1 | 2 | 4;

  function sectorTitle(sector, files) {
    const [c, h, r, n, state, file, bits, statusByte] = sector;
    const name = file >= 0 ? files[file][0] : "";
    let title = { key: states[state].sector, args: [c, h, r, n, name] };
    for (const flag of flags) {
      if (bits & flag.bit) {
        const note = { key: flag.key, args: [statusByte.toString(16).toUpperCase().padStart(2, "0")] };
        title = { key: "withNote", args: [title, note] };
      }
    }
    return [title.key, title.args];
  }

  function showGrid(image, index) {
    const body = make("tbody");
    for (const [slot, sectors] of image.tracks) {
      const row = make("tr", {}, say(make("th", { scope: "row" }), "slot", [slot]));
      let lastFile = -1;
      let next = true;
      for (const sector of sectors) {
        const flagged = sector[6] & kFlaggedByTheDump ? " s-flagged" : "";
        // Along a track, each file's sectors take the other shade from the file before, so
        // that where one ends and the next begins shows.
        if (sector[4] === 1 && sector[5] !== lastFile) {
          lastFile = sector[5];
          next = !next;
        }
        const shade = sector[4] === 1 && next ? " s-next" : "";
        const cell = make("td", { class: states[sector[4]].css + shade + flagged },
                          String(sector[2]));
        const [key, args] = sectorTitle(sector, image.files);
        say(cell, key, args, "title");
        row.append(cell);
      }
      body.append(row);
    }
    return make("table", { class: "map" }, say(make("caption"), "gridCaption", [index + 1]),
                body);
  }

  function showFileList(image) {
    const list = make("ul");
    for (const [name, length, kept] of image.files) {
      list.append(kept === length ? say(make("li"), "fileWhole", [name, length])
        : say(make("li"), "fileShort", [name, kept, length]));
    }
    return list;
  }

  function showImage(image, index, kinds) {
    const counts = [0, 0, 0, 0, 0];
    let flagged = 0;
    for (const [, sectors] of image.tracks) {
      for (const sector of sectors) {
        counts[sector[4]]++;
        if (sector[6] & kFlaggedByTheDump) flagged++;
      }
    }
    const name = shiftJis.decode(Uint8Array.from(image.name));
    const title = image.kind >= 0
      ? say(make("span"), "imageKnown", [index + 1, kindName(kinds[image.kind]), name])
      : say(make("span"), "imageUnknown", [index + 1, name]);
    const summary = make("summary", {}, title, " \u2014 ",
                         say(make("span"), "counts", [counts[1], counts[2], counts[3],
                                                      counts[0] + counts[4], flagged]));
    const details = make("details", { class: "image" }, summary);
    Object.assign(details.dataset, { cut: counts[1], missing: counts[2], short: counts[3],
                                     present: counts[0], label: counts[4], flagged });
    details.addEventListener("toggle", () => {
      if (details.open && details.childElementCount === 1) {
        details.append(showFileList(image), showGrid(image, index));
      }
    });
    return details;
  }

  function showLegend() {
    const legend = make("p", { class: "legend" }, say(make("span"), "legend"));
    for (const state of states) legend.append(say(make("span", { class: state.css }), state.key));
    legend.append(say(make("span", { class: "s-present s-flagged" }), "stateFlagged"));
    return legend;
  }

  // The tool's standard error (its warnings) stands out from its standard output.
  function showConsole(said) {
    const pre = make("pre", { class: "console", lang: "ja", tabIndex: 0 });
    for (const { stream, bytes } of said) {
      const words = shiftJis.decode(Uint8Array.from(bytes));
      pre.append(stream === 2 ? make("span", { class: "stderr" }, words) : words);
    }
    return pre;
  }

  function showStatus(exitStatus) {
    const known = exitStatus >= 0 && exitStatus <= 2;
    return make("p", { class: known ? `status-${exitStatus}` : "status-other" },
                say(make("span"), "exit", [exitStatus]), " ",
                say(make("span"), known ? `status${exitStatus}` : "statusOther"));
  }

  async function cut(file, dropped) {
    say(status, "working", [file.name]);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const run = runTool(bytes);
    const [hashes, zip] = await Promise.all([
      Promise.all(run.files.map((entry) => sha1(entry.data))),
      run.files.length ? makeZip(run.files) : null]);
    const article = make("article", { class: "run" }, make("h2", {}, file.name));
    article.dataset.status = run.exitStatus;
    article.append(showStatus(run.exitStatus), say(make("h3"), "console"),
                   // Focusable, so that a long one scrolls from the keyboard too.
                   say(showConsole(run.said), "console", [], "aria-label"));
    if (zip) {
      const name = zipName(file.name);
      const link = make("a", { class: "zip", href: URL.createObjectURL(zip), download: name });
      article.append(make("p", {}, say(link, "zip", [name])), showFiles(run.files, hashes));
    } else {
      article.append(say(make("p"), "noFiles"));
    }
    article.append(say(make("h3"), "map"));
    if (run.description.images.length) {
      article.append(showLegend());
      run.description.images.forEach((image, index) => {
        article.append(showImage(image, index, run.description.kinds));
      });
    } else {
      article.append(say(make("p"), "noImages"));
    }
    runs.prepend(article);
    const elapsed = Math.round(performance.now() - dropped);
    article.dataset.ms = elapsed;
    say(status, "done", [file.name, elapsed]);
  }

  let queue = Promise.resolve();
  function cutAll(fileList) {
    const dropped = performance.now();
    for (const file of Array.from(fileList)) {
      queue = queue.then(() => loaded).then(() => {
        if (!tool) return undefined;
        return cut(file, dropped).catch((error) => {
          say(status, "runFailed", [file.name, String(error)]);
          status.className = "error";
        });
      });
    }
  }

  const input = document.getElementById("files");
  input.addEventListener("change", () => {
    cutAll(input.files);
    input.value = "";
  });
  const zone = document.getElementById("drop");
  // A file dropped anywhere on the page is cut, rather than opened in place of the page.
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  document.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) zone.classList.remove("over");
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("over");
    if (event.dataTransfer && event.dataTransfer.files.length) cutAll(event.dataTransfer.files);
  });
  for (const button of document.querySelectorAll("[data-language]")) {
    button.addEventListener("click", () => {
      language = button.dataset.language;
      translate();
    });
  }
  translate();
})();
