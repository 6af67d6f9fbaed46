// The run's account, as d88cut_run returns it, read for the page: the tool's messages, as the
// run recorded them, in words of the page's language; why the status is what it is; how each
// file came out; and what each record of a track is. The account is the one source: nothing
// here reads the console text, a label or a sector, and nothing decides again what was said.
// Every function answers messages as {key, args}, for Texts to put into words.
const Account = (() => {
  "use strict";

  // A record the controller could not read: its status byte's word, the reader's, is neither
  // of these two.
  function readError(record) {
    return record.statusWord !== "normal" && record.statusWord !== "deleted_data";
  }

  function message(key, ...args) {
    return { key, args };
  }

  function count(n, one, many) {
    return n === 1 ? message(one) : message(many, n);
  }

  function recognised(run) {
    return run.images.filter((image) => image.kind !== null);
  }

  function allFiles(run) {
    return run.images.flatMap((image) => image.files.map((file) => ({ image, file })));
  }

  // The sectors of a file whose bytes are in it: found, and not the one it stopped at.
  function keptSectors(file) {
    return file.stop ? file.sectors.slice(0, -1) : file.sectors;
  }

  // What the dump says of a record, each note a message of `keys` with `at` before its own
  // arguments: [message].
  function healthNotes(record, keys, ...at) {
    const said = [];
    if (readError(record)) {
      said.push(message(keys.status, ...at, message(`word:${record.statusWord}`), record.status));
    }
    if (record.deleted) said.push(message(keys.deleted, ...at));
    if (record.differingCopy) said.push(message(keys.differingCopy, ...at));
    return said;
  }

  // A message the run said, in the page's words: its key and its fields. One the page has no
  // words for is shown as the tool said it.
  function messageWords(entry) {
    const key = `said:${entry.key}`;
    return Texts.has(key) ? { key, args: entry.fields } : message("saidAsIs", entry.text.trimEnd());
  }

  // Why the status is what it is, in words: [message], the first one the verdict.
  function why(run) {
    const files = allFiles(run).map(({ file }) => file);
    if (!run.opened) return [message(run.outOfMemory ? "whyOutOfMemory" : "whyNotOpened")];
    if (run.notD88) return [message("whyNotD88")];
    const reasons = [];
    const short = files.filter((file) => file.kept < file.length);
    if (short.length) {
      reasons.push(message("whyShort", count(short.length, "oneFile", "filesCount"),
                           { list: short.map((file) =>
                             message("shortFile", file.name, file.kept, file.length)) }));
    }
    const flagged = files.flatMap((file) => keptSectors(file)
      .filter((sector) => readError(sector) || sector.differingCopy)
      .map((sector) => message("flaggedSector", sector.c, sector.h, sector.r, file.name)));
    if (flagged.length) {
      reasons.push(message("whyFlagged", count(flagged.length, "oneSector", "sectorsCount"),
                           { list: flagged }));
    }
    const unwritten = files.filter((file) => file.write !== "written");
    if (unwritten.length) {
      reasons.push(message("whyNotWritten", { list: unwritten.map((file) => file.name) }));
    }
    const left = files.filter((file) => file.leftBehind != null);
    if (left.length) {
      reasons.push(message("whyLeftBehind", { list: left.map((file) => file.leftBehind) }));
    }
    for (const image of run.images) {
      if (image.held < image.diskSize) {
        reasons.push(message("whyCutShort", image.index + 1, image.held, image.diskSize));
      }
    }
    // The images past the most the tool reads: the run said so, with where the rest begins.
    const past = run.messages.find((entry) => entry.key === "images_past_limit");
    if (past) reasons.push(message("whyImagesPastLimit", past.fields.images, past.fields.unread_from));
    if (run.readFailed) reasons.push(message("whyReadFailed"));
    if (run.outOfMemory) reasons.push(message("whyOutOfMemory"));
    if (!recognised(run).length && !run.readFailed) {
      return [message("whyNoKnownDisk", run.images.length), ...reasons];
    }
    if (run.status === 0 && !reasons.length) {
      return [files.length ? message("whyWhole", files.length) : message("whyWholeNoFiles")];
    }
    return [message("whyNotWhole"), ...reasons];
  }

  const fileNotes = {
    status: "fileSectorStatus", deleted: "fileSectorDeleted",
    differingCopy: "fileSectorDifferingCopy",
  };

  // How a file came out, as the account says (whole, flagged: whole but from a sector the dump
  // flags, short, empty, not_written), in words that name what the dump says of the sectors it
  // holds: {state, words}.
  const cameOutWords = {
    whole: () => message("fileWhole"),
    short: (file) => message("fileShort", file.kept, file.length),
    empty: (file) => message("fileEmpty", file.length),
    not_written: () => message("fileNotWritten"),
  };
  function fileOutcome(file) {
    const state = file.came_out.replace("_", "-");
    const notes = { list: keptSectors(file).flatMap((sector) =>
      healthNotes(sector, fileNotes, sector.c, sector.h, sector.r)) };
    if (file.came_out === "flagged") return { state, words: message("fileFlagged", notes) };
    const words = cameOutWords[file.came_out](file);
    return { state, words: notes.list.length ? message("fileFlags", words, notes) : words };
  }

  const sameId = (a, b) => a.c === b.c && a.h === b.h && a.r === b.r && a.n === b.n;

  // The map of one image: for each slot, its records in file order, then the sectors that cuts
  // looked for and did not find; each cell {slot, c, h, r, n, state, file (index or -1),
  // record (the account's, or null when missing)}. A look-up reaches the first record of an ID.
  function cells(image) {
    const slots = new Map();
    for (const track of image.tracks) {
      slots.set(track.slot, track.records.map((record) => ({
        slot: track.slot, c: record.c, h: record.h, r: record.r, n: record.n,
        state: "present", file: -1, record })));
    }
    const find = (slot, id) => {
      if (!slots.has(slot)) slots.set(slot, []);
      const row = slots.get(slot);
      let cell = row.find((entry) => entry.record && !entry.record.laterCopy && sameId(entry, id)) ??
        row.find((entry) => !entry.record && sameId(entry, id));
      if (!cell) {
        cell = { slot, c: id.c, h: id.h, r: id.r, n: id.n, state: "missing", file: -1, record: null };
        row.push(cell);
      }
      return cell;
    };
    if (image.label.found) find(image.label.slot, image.label).state = "label";
    image.files.forEach((file, index) => {
      file.sectors.forEach((sector, i) => {
        const cell = find(sector.slot, sector);
        cell.file = index;
        const stopped = file.stop && i === file.sectors.length - 1;
        if (!stopped) cell.state = "cut";
        else if (file.stop.reason === "missing") cell.state = "missing";
        else if (file.stop.reason === "short") cell.state = "short";
        else cell.state = "failed";
      });
    });
    return new Map([...slots].sort(([a], [b]) => a - b));
  }

  // What the dump says of a record beside its state: [message].
  const mapNotes = {
    status: "flagStatus", deleted: "flagDeleted", differingCopy: "flagDifferingCopy",
  };
  function flags(cell) {
    const record = cell.record;
    if (!record) return [];
    if (record.laterCopy) return [message("flagLaterCopy")];
    return healthNotes(record, mapNotes);
  }

  // Flagged by the dump: not what the disk held, or a mark worth a look. A later copy is only
  // noted: no read reaches it.
  function flagged(cell) {
    const record = cell.record;
    return Boolean(record && !record.laterCopy &&
                   (readError(record) || record.deleted || record.differingCopy));
  }

  const stateWords = {
    cut: "sectorCut", present: "sectorPresent", missing: "sectorMissing",
    short: "sectorShort", failed: "sectorFailed", label: "sectorLabel",
  };

  // A cell in words: where it is, what it is, what the dump says of it.
  function describe(cell, image) {
    const name = cell.file >= 0 ? image.files[cell.file].name : "";
    let words = message("sectorAt", cell.slot, cell.c, cell.h, cell.r, cell.n,
                        message(stateWords[cell.state], name));
    for (const note of flags(cell)) words = message("withNote", words, note);
    return words;
  }

  return { messageWords, why, fileOutcome, cells, flagged, describe, recognised };
})();
