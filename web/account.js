// The run's account, as d88cut_run returns it, read for the page: why the status is what it is,
// the tool's messages in words of the page's language, and what each record of a track is. The
// account is the one source: nothing here reads the console text, a label or a sector.
// Every function answers messages as {key, args}, for Texts to put into words.
const Account = (() => {
  "use strict";

  // What a D88 record's status byte says when the controller could not read the sector. The
  // format's own codes: 0x00 is a normal read, 0x10 deleted data read well.
  const kStatusNormal = 0x00;
  const kStatusDeletedData = 0x10;
  const statusWords = new Map([
    [0xa0, "statusIdCrc"],
    [0xb0, "statusDataCrc"],
    [0xe0, "statusNoAddressMark"],
    [0xf0, "statusNoDataMark"],
  ]);

  function readError(record) {
    return record.status !== kStatusNormal && record.status !== kStatusDeletedData;
  }

  function hex(number) {
    return number.toString(16).toUpperCase().padStart(2, "0");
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
      const words = message(statusWords.get(record.status) ?? "statusOther");
      said.push(message(keys.status, ...at, words, hex(record.status)));
    }
    if (record.deleted) said.push(message(keys.deleted, ...at));
    if (record.differingCopy) said.push(message(keys.differingCopy, ...at));
    return said;
  }

  // What the dump says of a file's sectors, as the tool says it: [message].
  const consoleNotes = {
    status: "mSectorStatus", deleted: "mDeleted", differingCopy: "mDifferingCopy",
  };
  function sectorNotes(file) {
    return keptSectors(file).flatMap((sector) =>
      healthNotes(sector, consoleNotes, file.name, sector.c, sector.h, sector.r));
  }

  // Every message of the run in the order the tool prints them, each with whether it is a
  // warning (standard error) or not.
  function messages(run) {
    const said = [];
    const warn = (entry) => said.push({ ...entry, warning: true });
    const tell = (entry) => said.push({ ...entry, warning: false });
    if (!run.opened) {
      warn(message(run.outOfMemory ? "mOutOfMemory" : "mCannotOpen"));
      return said;
    }
    // The run's own failures are said once, where the first file they spoiled is cut, or at
    // the start when no file shows one.
    let failuresSaid = false;
    const sayFailures = () => {
      if (failuresSaid) return;
      failuresSaid = true;
      if (run.outOfMemory) warn(message("mOutOfMemory"));
      if (run.readFailed) warn(message("mCannotRead"));
    };
    const spoiled = allFiles(run).some(({ file }) => file.write === "notWrittenAfterReadFailure" ||
      (file.stop && (file.stop.reason === "readFailed" || file.stop.reason === "outOfMemory")));
    if (!spoiled) sayFailures();
    for (const image of run.images) {
      if (image.held < image.diskSize && !run.notD88) {
        warn(message("mImageCutShort", image.index + 1, image.diskSize, image.held));
      }
      if (image.kind === null) continue;
      tell(message("mRecognised", image.kind));
      for (const file of image.files) {
        tell(message("mCutting", file.name));
        const failed = file.write === "notWrittenAfterReadFailure" ||
          (file.stop && (file.stop.reason === "readFailed" || file.stop.reason === "outOfMemory"));
        if (failed) sayFailures();
        for (const note of sectorNotes(file)) warn(note);
        if (file.write === "notWrittenAfterReadFailure") {
          warn(message("mNotWrittenAfterReadFailure", file.name));
          continue;
        }
        if (file.write === "outOfMemory" && failed) {
          warn(message("mCannotWrite", file.name));
          continue;
        }
        if (file.kept < file.length) warn(message("mShortRead", file.name, file.length, file.kept));
        if (file.write !== "written") warn(message("mCannotWrite", file.name));
        if (file.leftBehind != null) warn(message("mLeftBehind", file.leftBehind));
      }
    }
    if (run.notD88) warn(message("mNotD88"));
    else if (!recognised(run).length && !run.readFailed) {
      warn(message("mNoKnownDisk", run.images.length));
    }
    return said;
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

  // How a file came out: {state, words}, the state "whole", "flagged" (whole, but from sectors
  // the dump flags, which the words name), "short" (some of its bytes, and the flagged sectors
  // among them named) or "empty" (none).
  function fileOutcome(file) {
    const flags = keptSectors(file).flatMap((sector) =>
      healthNotes(sector, fileNotes, sector.c, sector.h, sector.r));
    if (file.kept >= file.length) {
      return flags.length ? { state: "flagged", words: message("fileFlagged", { list: flags }) }
        : { state: "whole", words: message("fileWhole") };
    }
    // An empty file holds no sector.
    if (file.kept === 0) return { state: "empty", words: message("fileEmpty", file.length) };
    const short = message("fileShort", file.kept, file.length);
    return { state: "short",
             words: flags.length ? message("fileFlags", short, { list: flags }) : short };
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

  return { messages, why, fileOutcome, cells, flagged, describe, recognised };
})();
