"use strict";

// Builds the page from the stockpile JSON embedded in it. Every text from the save goes into
// the document as text (textContent, attribute values), never as markup.
(function () {
  // First, so that a page whose data cannot be read still reloads into a good one.
  scheduleReload();
  const stockpiles = JSON.parse(document.getElementById("stockpile-data").textContent);
  const svgNamespace = "http://www.w3.org/2000/svg";
  const stateKey = "stockrill-report-state";
  // Sorted columns of tables not built yet when the page restored its state: table id ->
  // [column, order].
  const pendingSorts = new Map();

  // --- Small builders ---------------------------------------------------------------------

  function element(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (value !== undefined && value !== null) node.setAttribute(name, value);
    }
    for (const child of children) {
      if (child === undefined || child === null) continue;
      node.append(child instanceof Node ? child : String(child));
    }
    return node;
  }

  function svgElement(tag, attributes) {
    const node = document.createElementNS(svgNamespace, tag);
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
    return node;
  }

  // A cell; `sortValue` orders the column where the text would not (numbers, time stamps).
  function cell(content, options) {
    const { number = false, sortValue } = options || {};
    return element("td", { class: number ? "number" : null, "data-sort": sortValue }, content);
  }

  // A table whose columns sort on a click of their header's button. `columns` holds
  // {label, number}; each row is an array of cells.
  function sortableTable(id, caption, columns, rows) {
    const table = element("table", { class: "sortable", id });
    if (caption) table.append(element("caption", {}, caption));
    const headerRow = element("tr");
    columns.forEach((column, index) => {
      const button = element("button", { type: "button" }, column.label);
      button.addEventListener("click", () => sortTable(table, index));
      headerRow.append(
        element("th", { scope: "col", class: column.number ? "number" : null }, button));
    });
    table.append(element("thead", {}, headerRow));
    const body = element("tbody");
    rows.forEach((cells, index) => {
      const row = element("tr", { "data-order": index }, ...cells);
      body.append(row);
    });
    table.append(body);
    // A column sorted before the page reloaded, in a table built only now.
    const sort = pendingSorts.get(id);
    if (sort && sort[0] < columns.length) sortTable(table, sort[0], sort[1]);
    return table;
  }

  function sortKey(row, column) {
    const target = row.cells[column];
    const value = target.dataset.sort !== undefined ? target.dataset.sort : target.textContent;
    const number = Number(value);
    return value !== "" && Number.isFinite(number) ? number : value;
  }

  function compareKeys(a, b) {
    if (typeof a === "number" && typeof b === "number") return a - b;
    if (typeof a === "number") return -1;
    if (typeof b === "number") return 1;
    return a.localeCompare(b);
  }

  // Sorts by `column`: ascending first, then each click turns the order round.
  function sortTable(table, column, direction) {
    const header = table.tHead.rows[0].cells[column];
    const order =
      direction || (header.getAttribute("aria-sort") === "ascending" ? "descending" : "ascending");
    for (const other of table.tHead.rows[0].cells) other.removeAttribute("aria-sort");
    header.setAttribute("aria-sort", order);
    const sign = order === "ascending" ? 1 : -1;
    const body = table.tBodies[0];
    const rows = Array.from(body.rows, (row) => ({ row, key: sortKey(row, column) }));
    rows.sort(
      (a, b) =>
        sign * compareKeys(a.key, b.key) || Number(a.row.dataset.order) - Number(b.row.dataset.order));
    // One by one: a spread of a large table's rows would overflow the call's argument list.
    const sorted = document.createDocumentFragment();
    for (const entry of rows) sorted.append(entry.row);
    body.append(sorted);
  }

  // --- Facts about the stockpiles ---------------------------------------------------------

  const times = stockpiles.map((s) => (s.timestamp ? Date.parse(s.timestamp) : NaN));
  const knownTimes = times.filter((t) => !Number.isNaN(t));
  const newest = knownTimes.reduce((a, b) => Math.max(a, b), -Infinity);
  const oldest = knownTimes.reduce((a, b) => Math.min(a, b), Infinity);
  const hasNames = stockpiles.some((s) => s.items.some((item) => "name" in item));
  const hasUnits = stockpiles.some((s) => s.items.some((item) => "units" in item));

  // RFC 3339 in UTC, as the save's time stamps are written.
  function timeText(milliseconds) {
    return new Date(milliseconds).toISOString().replace(".000Z", "Z");
  }

  function plural(count, word, words) {
    return count + " " + (count === 1 ? word : words || word + "s");
  }

  // "2 d 4 h", "3 h 12 min", "45 s".
  function duration(milliseconds) {
    let seconds = Math.round(milliseconds / 1000);
    const days = Math.floor(seconds / 86400);
    seconds -= days * 86400;
    const hours = Math.floor(seconds / 3600);
    seconds -= hours * 3600;
    const minutes = Math.floor(seconds / 60);
    seconds -= minutes * 60;
    if (days) return days + " d " + hours + " h";
    if (hours) return hours + " h " + minutes + " min";
    if (minutes) return minutes + " min " + seconds + " s";
    return seconds + " s";
  }

  function age(index) {
    return Number.isNaN(times[index]) ? "unknown" : duration(newest - times[index]);
  }

  // A stockpile without a time stamp counts as the oldest.
  function ageSortValue(index) {
    return String(Number.isNaN(times[index]) ? Number.MAX_VALUE : newest - times[index]);
  }

  function kind(stockpile) {
    return stockpile.is_reserve ? "reserve" : "public";
  }

  function title(stockpile) {
    return stockpile.type + " · " + (stockpile.hex || "no hex") + " · " + label(stockpile);
  }

  function label(stockpile) {
    return stockpile.is_reserve ? stockpile.name + " (reserve)" : "Public";
  }

  // A link to the stockpile's items, named in full or, where the hex is known, by type and name.
  function stockpileLink(index, text) {
    return element("a", { href: "#stockpile-" + index }, text || title(stockpiles[index]));
  }

  function countBy(key) {
    const counts = new Map();
    for (const stockpile of stockpiles) {
      const value = key(stockpile);
      counts.set(value, (counts.get(value) || 0) + 1);
    }
    return [...counts].sort((a, b) => a[0].localeCompare(b[0]));
  }

  // --- The sections -----------------------------------------------------------------------

  function buildOverview() {
    const hexCount = new Set(stockpiles.map((s) => s.hex).filter((h) => h !== undefined)).size;
    let text = plural(stockpiles.length, "stockpile") + " in " + plural(hexCount, "hex", "hexes");
    if (knownTimes.length) text += "; newest update " + timeText(newest);
    document.getElementById("overview").textContent = text + ".";
  }

  function buildSummary() {
    const section = document.getElementById("summary");
    const facts = element("dl");
    const fact = (term, value) => facts.append(element("dt", {}, term), element("dd", {}, value));
    fact("Stockpiles", String(stockpiles.length));
    if (knownTimes.length) {
      fact("Newest update", timeText(newest));
      fact("Oldest update", timeText(oldest) + " (" + duration(newest - oldest) +
        " older)");
    }
    section.append(facts);

    const countTable = (id, caption, heading, counts) =>
      sortableTable(id, caption, [{ label: heading }, { label: "Stockpiles", number: true }],
        counts.map(([value, count]) => [cell(value), cell(String(count), { number: true })]));
    section.append(element("div", { class: "summary-tables" },
      countTable("per-faction", "Per faction", "Faction", countBy((s) => s.faction)),
      countTable("per-hex", "Per hex", "Hex", countBy((s) => s.hex || "(no hex)")),
      countTable("per-type", "Per type", "Type", countBy((s) => s.type))));

    // A table of thousands of rows takes a browser seconds to lay out: this one is built when
    // it is first opened.
    const ages = element("details", { id: "ages" },
      element("summary", {}, "Every stockpile by age (relative to the newest update)"));
    ages.addEventListener("toggle", () => {
      if (!ages.open || ages.querySelector("table")) return;
      ages.append(sortableTable("ages-table", null,
        [{ label: "Stockpile" }, { label: "Faction" }, { label: "Updated" },
          { label: "Age", number: true }],
        stockpiles.map((s, index) => [
          cell(stockpileLink(index)),
          cell(s.faction),
          cell(s.timestamp || "unknown", { sortValue: s.timestamp || "" }),
          cell(age(index), { number: true, sortValue: ageSortValue(index) }),
        ])));
    });
    section.append(ages);

    const withErrors = stockpiles.map((s, index) => index).filter((i) => stockpiles[i].errors);
    section.append(element("h3", {}, "Stockpiles with errors"));
    if (withErrors.length === 0) {
      section.append(element("p", { class: "muted" }, "None."));
    } else {
      const list = element("ul", { id: "errors" });
      for (const index of withErrors) {
        list.append(element("li", {}, stockpileLink(index), ": ",
          element("span", { class: "error" }, stockpiles[index].errors.join("; "))));
      }
      section.append(list);
    }
  }

  // A flat-topped hexagon filling a 100 × 86.6 box, the shape of a map region; map
  // coordinates run from 0 to 1 across that box.
  const hexWidth = 100;
  const hexHeight = 86.6;
  const hexPins = []; // {pin, index}

  function hexDrawing(hex, indices) {
    const svg = svgElement("svg", {
      class: "hex-map",
      viewBox: "-4 -4 " + (hexWidth + 8) + " " + (hexHeight + 8),
      role: "img",
      "aria-label": "Map of " + hex + " with its stockpiles",
    });
    const corners = [[0.25, 0], [0.75, 0], [1, 0.5], [0.75, 1], [0.25, 1], [0, 0.5]];
    svg.append(svgElement("polygon", {
      points: corners.map(([x, y]) => x * hexWidth + "," + y * hexHeight).join(" "),
    }));
    // Public stockpiles first, so that the smaller reserve pins at the same place stay visible.
    const placed = indices.filter((i) => stockpiles[i].coords);
    placed.sort((a, b) => Number(stockpiles[a].is_reserve) - Number(stockpiles[b].is_reserve));
    for (const index of placed) {
      const stockpile = stockpiles[index];
      const pin = svgElement("circle", {
        class: "pin " + kind(stockpile),
        cx: stockpile.coords.x * hexWidth,
        cy: stockpile.coords.y * hexHeight,
        r: stockpile.is_reserve ? 2.4 : 3.6,
        "data-stockpile": index,
      });
      const tooltip = svgElement("title", {});
      tooltip.textContent = (stockpile.is_reserve ? stockpile.name : "Public") + " · " +
        stockpile.type;
      pin.append(tooltip);
      svg.append(pin);
      hexPins.push({ pin, index });
    }
    return svg;
  }

  const hexRows = []; // {row, index, section}

  function buildHexes() {
    const section = document.getElementById("hexes");
    const groups = new Map();
    stockpiles.forEach((s, index) => {
      const key = s.hex === undefined ? null : s.hex;
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(index);
    });
    const keys = [...groups.keys()].sort((a, b) =>
      a === null ? 1 : b === null ? -1 : a.localeCompare(b));
    section.append(element("p", { class: "legend" }, "Pins: ",
      element("span", { class: "public" }, "● public"), ", ",
      element("span", { class: "reserve" }, "● reserve"), "."));
    for (const [position, hex] of keys.entries()) {
      const indices = groups.get(hex);
      const name = hex === null ? "No hex" : hex;
      const hexSection = element("section", { class: "hex", "data-hex": name },
        element("h3", {}, name));
      if (hex !== null) hexSection.append(hexDrawing(name, indices));
      const table = sortableTable("hex-" + position, "Stockpiles in " + name,
        [{ label: "Stockpile" }, { label: "Faction" }, { label: "Items", number: true },
          { label: "Age", number: true }],
        indices.map((index) => {
          const s = stockpiles[index];
          return [
            cell(stockpileLink(index, s.type + " · " + label(s))),
            cell(s.faction),
            cell(String(s.items.length), { number: true }),
            cell(age(index), { number: true, sortValue: ageSortValue(index) }),
          ];
        }));
      Array.from(table.tBodies[0].rows).forEach((row, position) =>
        hexRows.push({ row, index: indices[position], section: hexSection }));
      hexSection.append(element("div", {}, table));
      section.append(hexSection);
    }
  }

  // Item tables are built when their stockpile comes near the window: a large save has hundreds
  // of thousands of items, which as table rows would take a browser minutes to lay out.
  const itemRows = new Map(); // stockpile index -> [{row, item}] of its built table
  const stockpileSections = [];
  let currentQuery = "";

  function itemTable(index) {
    const s = stockpiles[index];
    const columns = [];
    if (hasNames) columns.push({ label: "Name" });
    columns.push({ label: "Code" }, { label: "Quantity", number: true }, { label: "Packed" });
    if (hasUnits) columns.push({ label: "Units", number: true });
    if (hasNames) columns.push({ label: "Category" });
    const table = sortableTable("items-" + index, "Items of " + title(s), columns,
      s.items.map((item) => {
        const cells = [];
        if (hasNames) cells.push(cell(item.name || ""));
        cells.push(cell(element("code", {}, item.code)),
          cell(String(item.quantity), { number: true }),
          cell(item.crated ? "crated" : "loose"));
        if (hasUnits) cells.push(cell("units" in item ? String(item.units) : "", { number: true }));
        if (hasNames) cells.push(cell(item.category || ""));
        return cells;
      }));
    const rows = Array.from(table.tBodies[0].rows, (row, position) =>
      ({ row, item: s.items[position] }));
    for (const entry of rows) entry.row.hidden = !matches(entry.item, currentQuery);
    itemRows.set(index, rows);
    return table;
  }

  const nearWindow = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      nearWindow.unobserve(entry.target);
      const index = Number(entry.target.dataset.index);
      entry.target.querySelector(".pending").replaceWith(itemTable(index));
    }
  }, { rootMargin: "1500px 0px" });

  function buildStockpiles() {
    const section = document.getElementById("stockpiles");
    stockpiles.forEach((s, index) => {
      const article = element("article",
        { class: "stockpile", id: "stockpile-" + index, "data-index": index },
        element("h3", {}, title(s)));
      const facts = [s.faction];
      if (s.coords) facts.push("at " + s.coords.x + ", " + s.coords.y);
      facts.push("updated " + (s.timestamp || "unknown") + " (age " + age(index) + ")");
      article.append(element("p", { class: "muted" }, facts.join(" · ")));
      if (s.tech) {
        article.append(element("p", {}, "Tech: " + Object.entries(s.tech)
          .map(([name, level]) => name + " " + level).join(", ")));
      }
      if (s.errors) article.append(element("p", { class: "error" }, "Errors: " + s.errors.join("; ")));
      if (s.items.length === 0) {
        article.append(element("p", { class: "muted" }, "No items."));
      } else {
        article.append(element("p", { class: "muted pending" }, plural(s.items.length, "item")));
        nearWindow.observe(article);
      }
      stockpileSections.push(article);
      section.append(article);
    });
  }

  // --- Search -----------------------------------------------------------------------------

  // Every item matches the empty query.
  function matches(item, query) {
    return item.code.toLowerCase().includes(query) ||
      (item.name !== undefined && item.name.toLowerCase().includes(query));
  }

  // The search lists at most this many items, the largest quantities first; its totals count
  // all of them.
  const resultLimit = 1000;

  function search(text) {
    const query = text.trim().toLowerCase();
    currentQuery = query;
    const status = document.getElementById("search-status");
    const results = document.getElementById("search-results");
    results.replaceChildren();
    for (const rows of itemRows.values()) {
      for (const entry of rows) entry.row.hidden = !matches(entry.item, query);
    }
    if (query === "") {
      for (const article of stockpileSections) article.hidden = false;
      for (const entry of hexRows) entry.row.hidden = false;
      for (const entry of hexPins) entry.pin.classList.remove("dimmed");
      for (const hexSection of document.querySelectorAll(".hex")) hexSection.hidden = false;
      status.textContent = "";
      results.hidden = true;
      return;
    }
    const holding = new Set();
    const found = [];
    let loose = 0;
    let crated = 0;
    let units = 0;
    let unitsKnown = true;
    stockpiles.forEach((s, index) => {
      for (const item of s.items) {
        if (!matches(item, query)) continue;
        found.push({ item, index });
        holding.add(index);
        if (item.crated) {
          crated += item.quantity;
          if ("units" in item) units += item.units;
          else unitsKnown = false;
        } else {
          loose += item.quantity;
          units += item.quantity;
        }
      }
    });
    stockpileSections.forEach((article, index) => { article.hidden = !holding.has(index); });
    const visibleHexes = new Set();
    for (const entry of hexRows) {
      entry.row.hidden = !holding.has(entry.index);
      if (!entry.row.hidden) visibleHexes.add(entry.section);
    }
    for (const hexSection of document.querySelectorAll(".hex")) {
      hexSection.hidden = !visibleHexes.has(hexSection);
    }
    for (const entry of hexPins) entry.pin.classList.toggle("dimmed", !holding.has(entry.index));

    let summary = plural(found.length, "matching item") +
      " in " + plural(holding.size, "stockpile") + ": total " + loose + " loose and " + crated +
      " crated";
    if (hasUnits && unitsKnown && found.length) summary += " (" + units + " units)";
    status.textContent = summary + ".";

    if (found.length) {
      const listed = found.length > resultLimit ?
        found.slice().sort((a, b) => b.item.quantity - a.item.quantity).slice(0, resultLimit) : found;
      const columns = [{ label: "Stockpile" }, { label: "Hex" }];
      if (hasNames) columns.push({ label: "Name" });
      columns.push({ label: "Code" }, { label: "Quantity", number: true }, { label: "Packed" });
      const caption = "Where the matching items are" + (listed.length < found.length ?
        " (the " + listed.length + " largest quantities)" : "");
      results.append(sortableTable("search-table", caption, columns, listed.map((entry) => {
        const cells = [cell(stockpileLink(entry.index)), cell(stockpiles[entry.index].hex || "")];
        if (hasNames) cells.push(cell(entry.item.name || ""));
        cells.push(cell(element("code", {}, entry.item.code)),
          cell(String(entry.item.quantity), { number: true }),
          cell(entry.item.crated ? "crated" : "loose"));
        return cells;
      })));
    }
    results.hidden = false;
  }

  // --- Reloading a page that `stockrill watch` keeps rewriting ----------------------------

  // The search, the scroll position and the sorted columns survive the reload.
  function saveState() {
    const sorted = [];
    for (const header of document.querySelectorAll("#summary th[aria-sort], #hexes th[aria-sort], #stockpiles th[aria-sort]")) {
      sorted.push([header.closest("table").id, header.cellIndex, header.getAttribute("aria-sort")]);
    }
    const searchBox = document.getElementById("search");
    const state = {
      search: searchBox.value,
      focused: document.activeElement === searchBox,
      x: window.scrollX,
      y: window.scrollY,
      sorted,
    };
    try {
      sessionStorage.setItem(stateKey, JSON.stringify(state));
    } catch (error) {
      // Storage may be off for local files; the page then reloads in its first state.
    }
  }

  function restoreState() {
    let state = null;
    try {
      state = JSON.parse(sessionStorage.getItem(stateKey) || "null");
      sessionStorage.removeItem(stateKey);
    } catch (error) {
      return;
    }
    if (!state) return;
    for (const [id, column, order] of state.sorted) {
      const table = document.getElementById(id);
      if (!table) pendingSorts.set(id, [column, order]);
      else if (column < table.tHead.rows[0].cells.length) sortTable(table, column, order);
    }
    const searchBox = document.getElementById("search");
    searchBox.value = state.search;
    search(state.search);
    if (state.focused) searchBox.focus({ preventScroll: true });
    window.scrollTo(state.x, state.y);
  }

  function scheduleReload() {
    const setting = document.querySelector('meta[name="stockrill-reload"]');
    if (!setting) return;
    const seconds = Number(setting.content);
    if (!(seconds > 0)) return;
    window.setTimeout(() => {
      try {
        saveState();
      } finally {
        window.location.reload();
      }
    }, seconds * 1000);
  }

  // --- Start ------------------------------------------------------------------------------

  buildOverview();
  buildSummary();
  buildHexes();
  buildStockpiles();

  const searchBox = document.getElementById("search");
  let pending = 0;
  searchBox.addEventListener("input", () => {
    window.clearTimeout(pending);
    pending = window.setTimeout(() => search(searchBox.value), 120);
  });
  document.getElementById("search-form").addEventListener("submit", (event) => {
    event.preventDefault();
    window.clearTimeout(pending);
    search(searchBox.value);
  });

  restoreState();
})();
