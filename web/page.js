// The page: runs d88cut on each D88 or D77 file it is given, one after the other, inside this
// page, and shows for each what happened: the status in words, the warnings first, the tool's
// exact console text (and the same messages in English), the files it cut (one zip with the
// run's log beside them, and each file on its own, with its SHA-1 and how it came out), the log
// alone, and a map of each image. Everything shown comes from the run's account (account.js),
// the console text too: it is the messages the run recorded. Nothing is loaded and nothing is
// sent: the tool is the WebAssembly this file holds.
(() => {
  "use strict";

  const { say } = Texts;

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

  const status = document.getElementById("status");
  const runs = document.getElementById("runs");
  let ready = false;
  say(status, "loading");
  const loaded = ToolRun.load().then(() => {
    ready = true;
    say(status, "ready");
  }, (error) => {
    say(status, "loadFailed", [String(error)]);
    status.className = "error";
  });

  function stem(fileName) {
    return fileName.replace(/\.d(88|77)$/i, "") || fileName;
  }

  // The run's log: its account as JSON, in the zip beside the files under this name, and alone
  // under the D88 file's name before it, so that the logs of several files can stand together.
  const kLogName = "d88cut-log.json";

  // The log of a run: its account as the tool gave it but for each image's tracks, every record
  // that the map draws, which tell what the D88 file holds rather than what the run did (and
  // would make the log of 64 images ten times the size).
  function logOf(account) {
    const images = account.images.map(({ tracks, ...image }) => image);
    return `${JSON.stringify({ ...account, images }, null, 2)}\n`;
  }

  function baseName(path) {
    return path.slice(path.lastIndexOf("/") + 1);
  }

  // A window as narrow as a phone shows each SHA-1 in short, and the whole value where it has
  // the focus: there, and only there, each one is a tab stop.
  const narrow = matchMedia("(max-width: 40rem)");
  narrow.addEventListener("change", () => {
    for (const hash of document.querySelectorAll("code.sha1")) {
      hash.tabIndex = narrow.matches ? 0 : -1;
    }
  });

  // A SHA-1, whole in the text (so that a copy or a screen reader gets all of it), shortened
  // by the style where the window is narrow. Focused, it is selected, ready to be copied.
  function showHash(td, hash) {
    const code = make("code", { class: "sha1", tabIndex: narrow.matches ? 0 : -1 }, hash);
    code.addEventListener("focus", () => getSelection().selectAllChildren(code));
    td.append(code);
  }

  function showFiles(files) {
    const body = make("tbody");
    files.forEach((entry, i) => {
      const link = make("a", { href: "#", download: baseName(entry.name) }, entry.name);
      link.dataset.file = i;
      const hash = make("td", { class: "hash" });
      showHash(hash, entry.file.sha1);
      const { state, words } = Account.fileOutcome(entry.file);
      body.append(make("tr", { class: `file-${state}` }, make("td", {}, link),
                       make("td", { class: "number" }, String(entry.data.length)),
                       say(make("td", { class: "state" }), words.key, words.args), hash));
    });
    const head = make("tr", {}, ...["name", "bytes", "state", "sha1"].map((key) =>
      say(make("th", { scope: "col" }), key)));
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

  // The status: its number, then why, in words from the account.
  function showStatus(account) {
    const known = account.status >= 0 && account.status <= 2;
    const [verdict, ...reasons] = Account.why(account);
    const line = make("div", { class: `status ${known ? `status-${account.status}` : "status-other"}` },
                      make("p", {}, say(make("span"), "exit", [account.status]), " ",
                           say(make("span", { class: "verdict" }), verdict.key, verdict.args)));
    if (reasons.length) {
      line.append(make("ul", { class: "reasons" },
                       ...reasons.map((reason) => say(make("li"), reason.key, reason.args))));
    }
    return line;
  }

  // An element that says one of the run's messages, in the words of its language.
  function sayMessage(element, entry) {
    const words = Account.messageWords(entry);
    return say(element, words.key, words.args);
  }

  // The warnings, first: what the tool wrote to standard error, in the page's language.
  function showWarnings(messages) {
    const warnings = messages.filter((entry) => entry.stream === "stderr");
    if (!warnings.length) return null;
    return make("section", { class: "warnings" }, say(make("h3"), "warnings", [warnings.length]),
                make("ul", {}, ...warnings.map((entry) => sayMessage(make("li"), entry))));
  }

  // The tool's console text, each message as the run recorded it, its warnings standing out;
  // beside it, in English, the same messages line for line. A run that memory left unable to
  // keep all it said says how many it could not.
  function showConsole(account) {
    // Focusable, so that a long one scrolls from the keyboard too.
    const pre = say(make("pre", { class: "console", lang: "ja", tabIndex: 0 }), "console", [],
                    "aria-label");
    const english = make("ol", { class: "console-en", lang: "en", tabIndex: 0 });
    say(english, "consoleEnglish", [], "aria-label");
    for (const entry of account.messages) {
      const warning = entry.stream === "stderr";
      pre.append(warning ? make("span", { class: "stderr" }, entry.text) : entry.text);
      // Always English, whatever the page's language: that is what this column is for.
      english.append(sayMessage(make("li", { class: warning ? "stderr" : "", "data-lang": "en" }),
                                entry));
    }
    const consoles = make("div", { class: "consoles" },
                          make("div", {}, say(make("h3"), "console"), pre),
                          make("div", { class: "english" }, say(make("h3"), "consoleEnglish"),
                               english));
    if (!account.messages_lost) return consoles;
    return make("div", {}, consoles,
                say(make("p", { class: "lost" }), "messagesLost", [account.messages_lost]));
  }

  async function cut(file, dropped) {
    say(status, "working", [file.name]);
    const bytes = new Uint8Array(await file.arrayBuffer());
    const { account, files } = ToolRun.run(bytes);
    const logFile = { name: kLogName, data: new TextEncoder().encode(logOf(account)) };
    const zip = files.length ? await makeZip([...files, logFile]) : null;
    const article = make("article", { class: "run" }, make("h2", {}, file.name));
    article.dataset.status = account.status;
    article.append(showStatus(account));
    const warnings = showWarnings(account.messages);
    if (warnings) article.append(warnings);
    article.append(showConsole(account));
    const logName = `${stem(file.name)}-${kLogName}`;
    const logBlob = new Blob([logFile.data], { type: "application/json" });
    const logLink = say(make("a", { class: "log", href: URL.createObjectURL(logBlob),
                                    download: logName }), "log", [logName]);
    if (zip) {
      const name = `${stem(file.name)}.zip`;
      const link = make("a", { class: "zip", href: URL.createObjectURL(zip), download: name });
      article.append(make("p", {}, say(link, "zip", [name, kLogName])), make("p", {}, logLink),
                     showFiles(files));
    } else {
      article.append(say(make("p"), "noFiles"), make("p", {}, logLink));
    }
    article.append(say(make("h3"), "map"));
    if (account.images.length) {
      account.images.forEach((image, index) => article.append(DiskMap.image(image, index)));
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
        if (!ready) return undefined;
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
    button.addEventListener("click", () => Texts.setLanguage(button.dataset.language));
  }
  Texts.translate();
})();
