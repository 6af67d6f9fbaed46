// The map of one disk image: a grid with a column for each cylinder and a band for each head,
// each square a record of that track slot in the order the file holds it, so that a whole image
// fits on one screen. A square is chosen by a click, a tap or the arrow keys (one tab stop for
// the whole grid), and the panel beside it says what the square is.
const DiskMap = (() => {
  "use strict";

  const { say } = Texts;

  // The states a square shows, with the glyph that tells them apart without colour.
  const states = [
    { state: "cut", css: "s-cut", key: "stateCut", glyph: "" },
    { state: "present", css: "s-present", key: "statePresent", glyph: "" },
    { state: "missing", css: "s-missing", key: "stateMissing", glyph: "\u00d7" },
    { state: "short", css: "s-short", key: "stateShort", glyph: "\u00bd" },
    { state: "failed", css: "s-failed", key: "stateFailed", glyph: "?" },
    { state: "label", css: "s-label", key: "stateLabel", glyph: "L" },
  ];
  const byState = new Map(states.map((entry) => [entry.state, entry]));
  const kFlagGlyph = "!";
  const kCylindersPerHeading = 10;

  function make(tag, properties = {}, ...children) {
    const element = document.createElement(tag);
    for (const [name, value] of Object.entries(properties)) {
      if (name === "class") element.className = value;
      else element.setAttribute(name, value);
    }
    element.append(...children);
    return element;
  }

  function counts(image) {
    const tally = { cut: 0, missing: 0, short: 0, failed: 0, present: 0, label: 0, flagged: 0 };
    for (const row of Account.cells(image).values()) {
      for (const cell of row) {
        tally[cell.state]++;
        if (Account.flagged(cell)) tally.flagged++;
      }
    }
    return tally;
  }

  function legend() {
    const list = make("ul", { class: "legend" });
    const item = (css, glyph, key) =>
      make("li", {}, make("span", { class: `swatch ${css}`, "aria-hidden": "true" }, glyph), " ",
           say(make("span"), key));
    for (const entry of states) list.append(item(entry.css, entry.glyph, entry.key));
    list.append(item("s-present s-flagged", kFlagGlyph, "stateFlagged"));
    return make("div", { class: "key" }, say(make("h4"), "legend"), list);
  }

  // The grid of an image: rows are (head, record position), columns cylinders.
  function grid(image, index, panel) {
    const slots = Account.cells(image);
    const lastSlot = Math.max(...slots.keys());
    const cylinders = (lastSlot >> 1) + 1;
    const depth = [0, 0];
    for (const [slot, row] of slots) depth[slot & 1] = Math.max(depth[slot & 1], row.length);

    const table = make("table", { class: "map", role: "grid" });
    table.dataset.cylinders = cylinders;
    table.append(say(make("caption"), "gridCaption", [index + 1]));
    const head = make("tr", {}, make("td", { class: "corner" }));
    for (let first = 0; first < cylinders; first += kCylindersPerHeading) {
      const last = Math.min(first + kCylindersPerHeading, cylinders) - 1;
      head.append(say(make("th", { scope: "colgroup", colspan: String(last - first + 1) }),
                      "cylinders", [first, last]));
    }
    table.append(make("thead", {}, head));
    const body = make("tbody");
    for (let h = 0; h < 2; h++) {
      for (let position = 0; position < depth[h]; position++) {
        const tr = make("tr", { class: position === 0 ? "band" : "" });
        tr.append(say(make("th", { scope: "row" }), "position", [h, position + 1]));
        for (let cylinder = 0; cylinder < cylinders; cylinder++) {
          const slot = cylinder * 2 + h;
          const cell = slots.get(slot)?.[position] ?? null;
          const td = make("td", { tabindex: "-1" });
          td.dataset.slot = slot;
          td.dataset.position = position;
          if (cell) {
            const entry = byState.get(cell.state);
            const flagged = Account.flagged(cell);
            const shade = cell.state === "cut" && cell.file % 2 ? " s-next" : "";
            td.className = entry.css + shade + (flagged ? " s-flagged" : "");
            td.textContent = entry.glyph || (flagged ? kFlagGlyph : "");
            td.dataset.state = cell.state;
            if (cell.record?.laterCopy) td.dataset.laterCopy = "";
          } else {
            td.className = "s-none";
          }
          tr.append(td);
        }
        body.append(tr);
      }
    }
    table.append(body);
    wire(table, image, slots, panel);
    return table;
  }

  // One tab stop: the chosen square; the arrow keys, Home and End move it, as in any grid.
  function wire(table, image, slots, panel) {
    const rows = () => Array.from(table.tBodies[0].rows);
    const at = (td) => [rows().indexOf(td.parentElement), td.cellIndex];
    const squareAt = (row, column) => rows()[row]?.cells[column] ?? null;
    let chosen = null;
    const choose = (td, focus) => {
      if (!td || td.tagName !== "TD") return;
      if (chosen) {
        chosen.tabIndex = -1;
        chosen.removeAttribute("aria-selected");
        chosen.removeAttribute("aria-label");
      }
      chosen = td;
      td.tabIndex = 0;
      td.setAttribute("aria-selected", "true");
      const slot = Number(td.dataset.slot);
      const position = Number(td.dataset.position);
      const cell = slots.get(slot)?.[position];
      const words = cell ? Account.describe(cell, image)
        : { key: "noRecord", args: [slot, position + 1] };
      say(panel, words.key, words.args);
      say(td, words.key, words.args, "aria-label");
      if (focus) td.focus();
    };
    const first = table.querySelector("td[data-state]") ?? table.querySelector("tbody td");
    if (first) first.tabIndex = 0;
    table.addEventListener("click", (event) => choose(event.target.closest("td"), true));
    table.addEventListener("focusin", (event) => {
      const td = event.target.closest("td");
      if (td && td !== chosen) choose(td, false);
    });
    table.addEventListener("keydown", (event) => {
      if (!chosen) return;
      const [row, column] = at(chosen);
      const moves = {
        ArrowUp: [row - 1, column], ArrowDown: [row + 1, column],
        ArrowLeft: [row, column - 1], ArrowRight: [row, column + 1],
        Home: [row, 1], End: [row, chosen.parentElement.cells.length - 1],
      };
      const to = moves[event.key];
      if (!to) return;
      event.preventDefault();
      const td = squareAt(...to);
      if (td && td.tagName === "TD") choose(td, true);
    });
  }

  // An image: a summary with its counts; opened, its key, grid and panel, made on first opening.
  function image(entry, index) {
    const tally = counts(entry);
    const name = new TextDecoder("shift_jis").decode(Uint8Array.from(entry.name));
    const title = entry.kind !== null
      ? say(make("span"), "imageKnown", [index + 1, entry.kind, name])
      : say(make("span"), "imageUnknown", [index + 1, name]);
    const summary = make("summary", {}, title, " \u2014 ",
                         say(make("span"), "counts", [tally.cut, tally.missing, tally.short,
                                                      tally.present + tally.label + tally.failed,
                                                      tally.flagged]));
    const details = make("details", { class: "image" }, summary);
    for (const [key, value] of Object.entries(tally)) details.dataset[key] = value;
    details.addEventListener("toggle", () => {
      if (!details.open || details.childElementCount > 1) return;
      const panel = say(make("p", { class: "chosen" }), "noneChosen");
      const side = make("div", { class: "side" }, legend(),
                        make("div", { class: "panel" }, say(make("h4"), "chosen"), panel));
      const table = grid(entry, index, panel);
      const scroll = make("div", { class: "map-scroll" }, table);
      // Said only while the map is wider than its box, as on a phone: then it scrolls sideways.
      const hint = say(make("p", { class: "scroll-hint" }), "mapScroll",
                       [Number(table.dataset.cylinders)]);
      hint.hidden = true;
      new ResizeObserver(() => {
        hint.hidden = scroll.scrollWidth <= scroll.clientWidth;
      }).observe(scroll);
      details.append(say(make("p", { class: "help" }), "mapHelp"), hint,
                     make("div", { class: "map-view" }, scroll, side));
    });
    return details;
  }

  return { image };
})();
