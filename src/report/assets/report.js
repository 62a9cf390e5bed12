"use strict";

// Builds the page from the stockpile JSON embedded in it. Every text from the save goes into
// the document as text (textContent, attribute values), never as markup.
(function () {
  const stateKey = "stockrill-report-state";
  // Scheduled first, so that a page whose data cannot be read still reloads under the watch.
  scheduleReload();
  const data = (id) => JSON.parse(document.getElementById(id).textContent);
  const stockpiles = data("stockpile-data");
  // {now, stale_after_hours}: the time the page was written for and when data counts as stale.
  const settings = data("page-settings");
  // [{code, name, col, row}]: the regions of the world map, flat-topped hexes in columns.
  const regions = data("region-layout");
  const regionByCode = new Map(regions.map((region) => [region.code, region]));
  const svgNamespace = "http://www.w3.org/2000/svg";
  // Sorted columns of tables not built yet when the page restored its state: table id ->
  // [column, order].
  const pendingSorts = new Map();

  // --- Small builders ---------------------------------------------------------------------

  function element(tag, attributes, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes || {})) {
      if (value !== undefined && value !== null) node.setAttribute(name, value);
    }
    for (const child of children.flat()) {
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
    table.append(element("thead", {}, headerRow(columns, (index) => sortTable(table, index))));
    const body = element("tbody");
    rows.forEach((cells, index) => {
      const row = element("tr", { "data-order": index }, ...cells);
      body.append(row);
    });
    table.append(body);
    table.sortBy = (column, order) => sortTable(table, column, order);
    applyPendingSort(table, columns.length);
    return table;
  }

  // A column sorted before the page reloaded, in a table built only now.
  function applyPendingSort(table, columnCount) {
    const sort = pendingSorts.get(table.id);
    if (sort && sort[0] < columnCount) table.sortBy(sort[0], sort[1]);
  }

  function headerRow(columns, onSort) {
    const row = element("tr");
    columns.forEach((column, index) => {
      const button = element("button", { type: "button" }, column.label);
      button.addEventListener("click", () => onSort(index));
      row.append(element("th", { scope: "col", class: column.number ? "number" : null }, button));
    });
    return row;
  }

  // Marks `column` sorted in the header and gives the order: the one asked for or, with none,
  // ascending first and then each click turning it round.
  function markSorted(header, column, direction) {
    const cells = header.rows[0].cells;
    const order =
      direction || (cells[column].getAttribute("aria-sort") === "ascending" ? "descending" : "ascending");
    for (const other of cells) other.removeAttribute("aria-sort");
    cells[column].setAttribute("aria-sort", order);
    return order;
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
    const order = markSorted(table.tHead, column, direction);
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

  // Ages count from the time the page was written for, plus the time it has been open.
  const writtenFor = Date.parse(settings.now);
  const openedAt = Date.now();
  const now = () => writtenFor + (Date.now() - openedAt);
  const staleAfter = settings.stale_after_hours * 3600 * 1000;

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

  // An update stamped after now (a clock set wrong) is as fresh as one of now.
  function ageOf(index) {
    return Math.max(0, now() - times[index]);
  }

  function ageText(index) {
    return Number.isNaN(times[index]) ? "unknown" : duration(ageOf(index));
  }

  // "fresh" under half the stale threshold, "aging" under all of it, else "stale"; an update at
  // an unknown time is stale.
  function freshness(index) {
    if (Number.isNaN(times[index])) return "stale";
    const age = ageOf(index);
    return age < staleAfter / 2 ? "fresh" : age < staleAfter ? "aging" : "stale";
  }

  // A stockpile without a time stamp counts as the oldest.
  function ageSortValue(index) {
    return String(Number.isNaN(times[index]) ? Number.MAX_VALUE : -times[index]);
  }

  // The elements that show an age or its mark, brought up to date while the page is open.
  const ageDisplays = []; // {node, index, show(node, index)}

  function showAge(node, index) {
    node.textContent = ageText(index);
  }

  function showMark(node, index) {
    const mark = freshness(index);
    node.textContent = mark;
    node.className = "mark " + mark;
  }

  function showPinMark(node, index) {
    node.classList.remove("fresh", "aging", "stale");
    node.classList.add(freshness(index));
  }

  function tracked(node, index, show) {
    show(node, index);
    ageDisplays.push({ node, index, show });
    return node;
  }

  // An age and its mark: "3 h 12 min aging".
  function ageCell(index) {
    return cell([tracked(document.createTextNode(""), index, showAge), " ",
      tracked(element("span"), index, showMark)], { number: true, sortValue: ageSortValue(index) });
  }

  function kind(stockpile) {
    return stockpile.is_reserve ? "reserve" : "public";
  }

  // The name the game shows for a region, or its code where the map does not know it.
  function regionName(code) {
    const region = regionByCode.get(code);
    return region ? region.name : code;
  }

  // The displayed name with the code in small text after it.
  function regionLabel(code) {
    const region = regionByCode.get(code);
    if (!region) return element("span", {}, code);
    return element("span", {}, region.name, " ", element("small", { class: "code-name" }, code));
  }

  function title(stockpile) {
    const hex = stockpile.hex === undefined ? "no hex" : regionName(stockpile.hex);
    return stockpile.type + " · " + hex + " · " + label(stockpile);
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

  // Stockpile indices by hex code (null for none), the hexes in the order of their names.
  const byHex = new Map();
  stockpiles.forEach((s, index) => {
    const key = s.hex === undefined ? null : s.hex;
    if (!byHex.has(key)) byHex.set(key, []);
    byHex.get(key).push(index);
  });
  const hexOrder = [...byHex.keys()].sort((a, b) =>
    a === null ? 1 : b === null ? -1 : regionName(a).localeCompare(regionName(b)) || a.localeCompare(b));
  const hexSectionIds = new Map(hexOrder.map((hex, position) => [hex, "hex-" + position]));

  // --- The sections -----------------------------------------------------------------------

  // The regiment's targets against the stockpiles: {needs: the needs document, stockpiles: per
  // target the positions in `stockpiles` of its places, held_over_window}; null for a page
  // without targets.
  const needsData = data("needs-data");
  // With a history: each target's use over its window and what was held after each reading.
  const usage = needsData !== null && "held_over_window" in needsData;

  function scopeText(scope) {
    const parts = [];
    if (scope.faction) parts.push(scope.faction);
    if (scope.hex) parts.push(regionName(scope.hex));
    if (scope.type) parts.push(scope.type);
    if (scope.reserve) parts.push("reserve " + scope.reserve);
    return parts.length ? parts.join(" · ") : "everywhere";
  }

  function wantedText(target) {
    const range = "max" in target ? target.min + " to " + target.max : "at least " + target.min;
    return range + " " + target.unit;
  }

  // "90 held, 50 of them seen more than 48 hours ago" (or at an unknown time).
  function heldText(target) {
    let text = target.held + " held";
    if (target.stale) {
      text += ", " + target.stale + " of them seen more than " + settings.stale_after_hours +
        " hours ago";
    }
    return text;
  }

  // Where the item lies: a link to each stockpile's section with what it holds there.
  function placesList(target, positions) {
    if (positions.length === 0) return element("span", { class: "muted" }, "nowhere");
    const list = element("ul", { class: "places" });
    positions.forEach((index, at) => {
      const place = target.stockpiles[at];
      list.append(element("li", {}, stockpileLink(index), ": " + place.held,
        place.stale ? [" ", element("span", { class: "mark stale" }, "stale")] : null));
    });
    return list;
  }

  // A small line of what was held after each reading of the window, [[time, held], ...].
  function sparkline(series) {
    const width = 96;
    const height = 24;
    const first = Date.parse(series[0][0]);
    const span = Date.parse(series[series.length - 1][0]) - first || 1;
    const most = Math.max(...series.map(([, held]) => held)) || 1;
    const points = series.map(([time, held]) =>
      ((Date.parse(time) - first) / span * (width - 4) + 2).toFixed(1) + "," +
      (height - 2 - held / most * (height - 4)).toFixed(1));
    if (series.length === 1) points.push(width - 2 + "," + points[0].split(",")[1]);
    const svg = svgElement("svg", { class: "sparkline", viewBox: "0 0 " + width + " " + height,
      width, height, role: "img", "aria-label": "Held over the window: " +
        series.map(([, held]) => held).join(", ") });
    svg.append(svgElement("polyline", { points: points.join(" ") }));
    return svg;
  }

  // "50.0 a day, 1.2 days left"; the window's readings as a line.
  function useCell(target, series) {
    const parts = [];
    if (target.used_per_day === null) {
      parts.push("one reading only");
    } else {
      parts.push(target.used_per_day.toFixed(1) + " a day, ");
      parts.push(target.days_left === null ? "none used" :
        target.days_left.toFixed(1) + " days left");
    }
    const line = series.length ? [element("br"), sparkline(series)] : [];
    return cell([parts.join(""), ...line],
      { sortValue: target.days_left === null ? String(Number.MAX_VALUE) : String(target.days_left) });
  }

  function needsTable(id, caption, gapLabel, gap, rows) {
    const columns = [{ label: "Item" }, { label: "Scope" }, { label: "Wanted" }, { label: "Held" }];
    if (gapLabel) columns.push({ label: gapLabel, number: true });
    if (usage) columns.push({ label: "Use over " + needsData.needs.window_hours + " h" });
    columns.push({ label: "Where" });
    return sortableTable(id, caption, columns, rows.map(([target, positions, series]) => {
      const cells = [
        cell(target.name ? [target.name, " ", element("small", { class: "code-name" }, target.code)] :
          element("code", {}, target.code), { sortValue: target.name || target.code }),
        cell(scopeText(target.scope)),
        cell(wantedText(target), { sortValue: String(target.min) }),
        cell(heldText(target), { sortValue: String(target.held) }),
      ];
      if (gapLabel) cells.push(cell(String(gap(target)), { number: true }));
      if (usage) cells.push(useCell(target, series));
      cells.push(cell(placesList(target, positions)));
      return cells;
    }));
  }

  // Shortfalls first, then surpluses, then the targets that are met, folded.
  function buildNeeds() {
    if (!needsData) return;
    const section = document.getElementById("shortfalls");
    const rows = needsData.needs.targets.map((target, at) =>
      [target, needsData.stockpiles[at], usage ? needsData.held_over_window[at] : []]);
    const withStatus = (status) => rows.filter(([target]) => target.status === status);
    const short = withStatus("short");
    const surplus = withStatus("surplus");
    const met = withStatus("met");
    section.append(element("p", { id: "needs-overview" },
      plural(rows.length, "target") + ": " + short.length + " short, " + surplus.length +
      " in surplus, " + met.length + " met."));
    if (short.length) {
      section.append(needsTable("needs-short", "Shortfalls", "Short by",
        (target) => target.shortfall, short));
    }
    if (surplus.length) {
      section.append(needsTable("needs-surplus", "Surpluses", "Surplus",
        (target) => target.surplus, surplus));
    }
    if (met.length) {
      const folded = element("details", { id: "needs-met" },
        element("summary", {}, plural(met.length, "target") + " met"));
      folded.append(needsTable("needs-met-table", null, null, null, met));
      section.append(folded);
    }
    section.hidden = false;
  }

  function buildOverview() {
    const hexCount = hexOrder.filter((h) => h !== null).length;
    let text = plural(stockpiles.length, "stockpile") + " in " + plural(hexCount, "hex", "hexes");
    if (knownTimes.length) text += "; newest update " + timeText(newest);
    document.getElementById("overview").textContent =
      text + "; ages from " + timeText(writtenFor) + " on.";
  }

  // The world map: each region a flat-topped hexagon of 100 × 86.6 in its column and row, odd
  // columns half a hex lower; a pin for each stockpile at its coordinates within its region.
  const hexWidth = 100;
  const hexHeight = 86.6;
  const hexPins = []; // {pin, index}

  function regionCorner(region) {
    return [region.col * hexWidth * 0.75, (region.row + (region.col % 2) / 2) * hexHeight];
  }

  function pinTitle(index) {
    const s = stockpiles[index];
    return (s.is_reserve ? s.name : "Public") + " · " + s.type + " · " + s.faction;
  }

  function buildMap() {
    const section = document.getElementById("map");
    const width = Math.max(...regions.map((r) => regionCorner(r)[0])) + hexWidth;
    const height = Math.max(...regions.map((r) => regionCorner(r)[1])) + hexHeight;
    const svg = svgElement("svg", {
      id: "world-map",
      viewBox: "-2 -2 " + (width + 4) + " " + (height + 4),
      "aria-label": "World map: the regions, shaded where they hold stockpiles",
    });
    const corners = [[0.25, 0], [0.75, 0], [1, 0.5], [0.75, 1], [0.25, 1], [0, 0.5]];
    const pinLayer = svgElement("g", { class: "pins" });
    for (const region of regions) {
      const [left, top] = regionCorner(region);
      const indices = byHex.get(region.code) || [];
      const polygon = svgElement("polygon", {
        points: corners.map(([x, y]) => left + x * hexWidth + "," + (top + y * hexHeight)).join(" "),
      });
      const name = svgElement("text", { x: left + hexWidth / 2, y: top + hexHeight / 2 });
      name.textContent = region.name;
      const tooltip = svgElement("title", {});
      let description = region.name;
      if (indices.length) {
        const factions = indices.reduce((counts, index) => {
          const faction = stockpiles[index].faction;
          counts.set(faction, (counts.get(faction) || 0) + 1);
          return counts;
        }, new Map());
        description += ": " + plural(indices.length, "stockpile") + " (" +
          [...factions].sort().map(([faction, count]) => count + " " + faction).join(", ") + ")";
      }
      tooltip.textContent = description;
      // A region holding stockpiles is a link to its section, reached by the keyboard too.
      const shape = indices.length ?
        svgElement("a", { href: "#" + hexSectionIds.get(region.code), class: "region held",
          "aria-label": description }) :
        svgElement("g", { class: "region" });
      shape.dataset.hex = region.code;
      shape.append(tooltip, polygon, name);
      svg.append(shape);
      // Public stockpiles first, so that the smaller reserve pins at the same place stay visible.
      const placed = indices.filter((i) => stockpiles[i].coords);
      placed.sort((a, b) => Number(stockpiles[a].is_reserve) - Number(stockpiles[b].is_reserve));
      for (const index of placed) {
        const s = stockpiles[index];
        const pin = svgElement("circle", {
          class: "pin " + s.faction.toLowerCase() + " " + kind(s),
          cx: left + s.coords.x * hexWidth,
          cy: top + s.coords.y * hexHeight,
          r: s.is_reserve ? 2.6 : 3.8,
          "data-stockpile": index,
          "data-hex": region.code,
        });
        tracked(pin, index, showPinMark);
        pinLayer.append(pin);
        hexPins.push({ pin, index });
      }
    }
    // A pin gets its tooltip when the pointer first comes over it: thousands of pins are drawn
    // sooner without.
    pinLayer.addEventListener("pointerover", (event) => {
      const pin = event.target.closest(".pin");
      if (!pin || pin.firstChild) return;
      const tooltip = svgElement("title", {});
      tooltip.textContent = pinTitle(Number(pin.dataset.stockpile));
      pin.append(tooltip);
    });
    pinLayer.addEventListener("click", (event) => {
      const pin = event.target.closest(".pin");
      if (pin) window.location.hash = "stockpile-" + pin.dataset.stockpile;
    });
    svg.append(pinLayer);
    section.append(svg);

    const stale = settings.stale_after_hours;
    const legend = element("ul", { class: "legend" },
      element("li", {}, element("span", { class: "swatch colonial" }, "●"), " Colonial, ",
        element("span", { class: "swatch warden" }, "●"), " Warden; public stockpiles larger, reserves smaller"),
      element("li", {}, element("span", { class: "mark fresh" }, "fresh"), " (solid pin): updated less than " +
        stale / 2 + " h ago"),
      element("li", {}, element("span", { class: "mark aging" }, "aging"), " (pale pin): updated " +
        stale / 2 + " h to " + stale + " h ago"),
      element("li", {}, element("span", { class: "mark stale" }, "stale"), " (hollow pin): updated " +
        stale + " h ago or more, or at an unknown time"),
      element("li", {}, "Ages count from " + timeText(writtenFor) +
        " and go on counting while the page is open."));
    section.append(legend);

    // Stockpiles the map cannot place: in a region it does not know, or in none.
    const unplaced = hexOrder.filter((hex) => !regionByCode.has(hex));
    if (unplaced.length) {
      const list = element("ul", { id: "unmapped" });
      for (const hex of unplaced) {
        for (const index of byHex.get(hex)) {
          list.append(element("li", {}, hex === null ? "No hex" : hex, ": ", stockpileLink(index)));
        }
      }
      section.append(element("h3", {}, "Stockpiles in regions the map does not show"), list);
    }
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
      sortableTable("per-hex", "Per hex", [{ label: "Hex" }, { label: "Stockpiles", number: true }],
        hexOrder.map((hex) => [cell(hex === null ? "(no hex)" : regionLabel(hex),
          { sortValue: hex === null ? "" : regionName(hex) }),
        cell(String(byHex.get(hex).length), { number: true })])),
      countTable("per-type", "Per type", "Type", countBy((s) => s.type))));

    // A table of thousands of rows takes a browser seconds to lay out: this one is built when
    // it is first opened.
    const ages = element("details", { id: "ages" },
      element("summary", {}, "Every stockpile by age"));
    ages.addEventListener("toggle", () => {
      if (!ages.open || ages.querySelector("table")) return;
      ages.append(sortableTable("ages-table", null,
        [{ label: "Stockpile" }, { label: "Faction" }, { label: "Updated" },
          { label: "Age", number: true }],
        stockpiles.map((s, index) => [
          cell(stockpileLink(index)),
          cell(s.faction),
          cell(s.timestamp || "unknown", { sortValue: s.timestamp || "" }),
          ageCell(index),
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

  const hexRows = []; // {row, index} of the hex tables built
  const hexSections = []; // {section, indices}

  function hexTable(hex, name) {
    const indices = byHex.get(hex);
    const table = sortableTable(hexSectionIds.get(hex) + "-table", "Stockpiles in " + name,
      [{ label: "Stockpile" }, { label: "Faction" }, { label: "Items", number: true },
        { label: "Age", number: true }],
      indices.map((index) => {
        const s = stockpiles[index];
        return [
          cell(stockpileLink(index, s.type + " · " + label(s))),
          cell(s.faction),
          cell(String(s.items.length), { number: true }),
          ageCell(index),
        ];
      }));
    Array.from(table.tBodies[0].rows).forEach((row, position) => {
      const index = indices[position];
      row.hidden = itemMatches !== null && !itemMatches.has(index);
      hexRows.push({ row, index });
    });
    return table;
  }

  // A hex's table is built when it comes near the window, as the item tables are.
  function buildHexes() {
    const section = document.getElementById("hexes");
    for (const hex of hexOrder) {
      const name = hex === null ? "No hex" : regionName(hex);
      const indices = byHex.get(hex);
      const hexSection = element("section",
        { class: "hex", id: hexSectionIds.get(hex), "data-hex": hex === null ? "" : hex },
        element("h3", {}, hex === null ? name : regionLabel(hex)),
        element("p", { class: "muted pending" }, plural(indices.length, "stockpile")));
      whenNear(hexSection, () => hexSection.querySelector(".pending").replaceWith(hexTable(hex, name)));
      hexSections.push({ section: hexSection, indices });
      section.append(hexSection);
    }
  }

  // --- Item tables ------------------------------------------------------------------------

  // An item table holds rows only for what its scrolling box shows (and some beyond), whatever
  // the number of items: sorting and the search reorder and narrow a list of item positions.
  const itemTables = new Map(); // stockpile index -> {show()}, which applies the search
  // Item positions matching the search, by stockpile index; none while the search is empty.
  let itemMatches = null;
  const stockpileSections = [];
  // Rows built beyond each edge of the box, so that a short scroll shows rows already there.
  const extraRows = 100;
  // The order of localeCompare, faster.
  const collator = new Intl.Collator();

  function itemColumns() {
    const columns = [];
    const text = (value) => value || "";
    if (hasNames) columns.push({ label: "Name", key: (item) => text(item.name), cell: (item) => cell(text(item.name)) });
    columns.push(
      { label: "Code", key: (item) => item.code, cell: (item) => cell(element("code", {}, item.code)) },
      { label: "Quantity", number: true, key: (item) => item.quantity,
        cell: (item) => cell(String(item.quantity), { number: true }) },
      { label: "Packed", key: (item) => (item.crated ? "crated" : "loose"),
        cell: (item) => cell(item.crated ? "crated" : "loose") });
    if (hasUnits) {
      columns.push({ label: "Units", number: true, key: (item) => ("units" in item ? item.units : -1),
        cell: (item) => cell("units" in item ? String(item.units) : "", { number: true }) });
    }
    if (hasNames) columns.push({ label: "Category", key: (item) => text(item.category), cell: (item) => cell(text(item.category)) });
    return columns;
  }

  function itemTable(index) {
    const s = stockpiles[index];
    const columns = itemColumns();
    let order = Array.from(s.items, (item, position) => position); // sorted positions
    let shown = order; // the sorted positions that the search lets through
    const table = element("table", { class: "sortable", id: "items-" + index },
      element("caption", {}, "Items of " + title(s)));
    const header = element("thead", {}, headerRow(columns, (column) => table.sortBy(column)));
    const body = element("tbody");
    table.append(header, body);
    const box = element("div", { class: "item-scroll", tabindex: "0", role: "region",
      "aria-label": plural(s.items.length, "item") + " of " + title(s) }, table);
    let rowHeight = 0;

    const spacer = (height) => {
      const row = element("tr", { class: "spacer", "aria-hidden": "true" },
        element("td", { colspan: columns.length }));
      row.style.height = height + "px";
      return row;
    };

    function render() {
      const height = rowHeight || 30;
      const first = Math.max(0, Math.floor(box.scrollTop / height) - extraRows);
      const last = Math.min(shown.length,
        Math.ceil((box.scrollTop + (box.clientHeight || 600)) / height) + extraRows);
      const rows = [];
      for (let at = first; at < last; ++at) {
        const item = s.items[shown[at]];
        rows.push(element("tr", { "data-item": shown[at], class: at % 2 ? "stripe" : null }, ...columns.map((column) => column.cell(item))));
      }
      body.replaceChildren(spacer(first * height), ...rows, spacer((shown.length - last) * height));
      if (!rowHeight && rows.length && rows[0].offsetHeight) {
        rowHeight = rows[0].offsetHeight;
        render();
      }
    }

    let frame = 0;
    box.addEventListener("scroll", () => {
      if (!frame) frame = requestAnimationFrame(() => { frame = 0; render(); });
    });

    table.sortBy = (column, direction) => {
      const sign = markSorted(header, column, direction) === "ascending" ? 1 : -1;
      const keys = s.items.map(columns[column].key);
      // Texts are compared once per distinct text (a table has few), and then by their rank.
      if (typeof keys[0] !== "number") {
        const distinct = [...new Set(keys)].sort(collator.compare);
        const rank = new Map(distinct.map((text, at) => [text, at]));
        for (let at = 0; at < keys.length; ++at) keys[at] = rank.get(keys[at]);
      }
      order = Array.from(s.items, (item, position) => position)
        .sort((a, b) => sign * (keys[a] - keys[b]) || a - b);
      filter();
      render();
    };

    function filter() {
      const matching = itemMatches && itemMatches.get(index);
      if (!matching || matching.length === s.items.length) {
        shown = order;
      } else {
        const wanted = new Uint8Array(s.items.length);
        for (const position of matching) wanted[position] = 1;
        shown = order.filter((position) => wanted[position]);
      }
    }

    itemTables.set(index, { show: () => { filter(); render(); } });
    filter();
    applyPendingSort(table, columns.length);
    return { box, render };
  }

  // Builds a part of the page when its element comes within 1500 px of the window.
  const builders = new Map(); // element -> function building its part
  const nearWindow = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      nearWindow.unobserve(entry.target);
      builders.get(entry.target)();
      builders.delete(entry.target);
    }
  }, { rootMargin: "1500px 0px" });

  function whenNear(target, build) {
    builders.set(target, build);
    nearWindow.observe(target);
  }

  function buildStockpiles() {
    const section = document.getElementById("stockpiles");
    stockpiles.forEach((s, index) => {
      const heading = element("h3", {}, title(s));
      if (s.hex !== undefined && regionByCode.has(s.hex)) {
        heading.append(" ", element("small", { class: "code-name" }, s.hex));
      }
      const article = element("article",
        { class: "stockpile", id: "stockpile-" + index, "data-index": index }, heading);
      const facts = [s.faction];
      if (s.coords) facts.push("at " + s.coords.x + ", " + s.coords.y);
      facts.push("updated " + (s.timestamp || "unknown") + " (age ");
      article.append(element("p", { class: "muted" }, facts.join(" · "),
        tracked(document.createTextNode(""), index, showAge), ") ",
        tracked(element("span"), index, showMark)));
      if (s.tech) {
        article.append(element("p", {}, "Tech: " + Object.entries(s.tech)
          .map(([name, level]) => name + " " + level).join(", ")));
      }
      if (s.errors) article.append(element("p", { class: "error" }, "Errors: " + s.errors.join("; ")));
      if (s.items.length === 0) {
        article.append(element("p", { class: "muted" }, "No items."));
      } else {
        article.append(element("p", { class: "muted pending" }, plural(s.items.length, "item")));
        whenNear(article, () => {
          const { box, render } = itemTable(index);
          article.querySelector(".pending").replaceWith(box);
          render();
        });
      }
      stockpileSections.push(article);
      section.append(article);
    });
  }

  // --- Search -----------------------------------------------------------------------------

  // Whether an item's code or name holds the lower-case query. An item's name is the
  // catalogue's name of its code, so the answer is kept per code: a save has few codes and
  // may have a million items.
  function matcher(query) {
    const answers = new Map();
    return (item) => {
      let answer = answers.get(item.code);
      if (answer === undefined) {
        answer = item.code.toLowerCase().includes(query) ||
          (item.name !== undefined && item.name.toLowerCase().includes(query));
        answers.set(item.code, answer);
      }
      return answer;
    };
  }

  // The search lists at most this many items, the largest quantities first; its totals count
  // all of them.
  const resultLimit = 1000;

  function search(text) {
    const query = text.trim().toLowerCase();
    const status = document.getElementById("search-status");
    const results = document.getElementById("search-results");
    results.replaceChildren();
    if (query === "") {
      itemMatches = null;
      for (const table of itemTables.values()) table.show();
      for (const article of stockpileSections) article.hidden = false;
      for (const entry of hexRows) entry.row.hidden = false;
      for (const entry of hexPins) entry.pin.classList.remove("dimmed");
      for (const entry of hexSections) entry.section.hidden = false;
      status.textContent = "";
      results.hidden = true;
      return;
    }
    itemMatches = new Map();
    let count = 0;
    let loose = 0;
    let crated = 0;
    let units = 0;
    let unitsKnown = true;
    const matches = matcher(query);
    stockpiles.forEach((s, index) => {
      let matching = null;
      for (let position = 0; position < s.items.length; ++position) {
        const item = s.items[position];
        if (!matches(item)) continue;
        (matching || (matching = [])).push(position);
        if (item.crated) {
          crated += item.quantity;
          if ("units" in item) units += item.units;
          else unitsKnown = false;
        } else {
          loose += item.quantity;
          units += item.quantity;
        }
      }
      if (matching) {
        itemMatches.set(index, matching);
        count += matching.length;
      }
    });
    for (const table of itemTables.values()) table.show();
    stockpileSections.forEach((article, index) => { article.hidden = !itemMatches.has(index); });
    for (const entry of hexRows) entry.row.hidden = !itemMatches.has(entry.index);
    for (const entry of hexSections) {
      entry.section.hidden = !entry.indices.some((index) => itemMatches.has(index));
    }
    for (const entry of hexPins) entry.pin.classList.toggle("dimmed", !itemMatches.has(entry.index));

    let summary = plural(count, "matching item") +
      " in " + plural(itemMatches.size, "stockpile") + ": total " + loose + " loose and " + crated +
      " crated";
    if (hasUnits && unitsKnown && count) summary += " (" + units + " units)";
    status.textContent = summary + ".";

    if (count) {
      const listed = largestMatches(count);
      const columns = [{ label: "Stockpile" }, { label: "Hex" }];
      if (hasNames) columns.push({ label: "Name" });
      columns.push({ label: "Code" }, { label: "Quantity", number: true }, { label: "Packed" });
      const caption = "Where the matching items are" + (listed.length < count ?
        " (the " + listed.length + " largest quantities)" : "");
      results.append(sortableTable("search-table", caption, columns, listed.map(([index, item]) => {
        const hex = stockpiles[index].hex;
        const cells = [cell(stockpileLink(index)),
          cell(hex === undefined ? "" : regionLabel(hex), { sortValue: hex === undefined ? "" : regionName(hex) })];
        if (hasNames) cells.push(cell(item.name || ""));
        cells.push(cell(element("code", {}, item.code)),
          cell(String(item.quantity), { number: true }),
          cell(item.crated ? "crated" : "loose"));
        return cells;
      })));
    }
    results.hidden = false;
  }

  // [stockpile index, item] of the `count` matches, in the stockpiles' order; only the
  // `resultLimit` largest quantities where there are more.
  function largestMatches(count) {
    let least = -Infinity;
    let equalsAllowed = resultLimit;
    if (count > resultLimit) {
      const quantities = new Float64Array(count);
      let at = 0;
      for (const [index, positions] of itemMatches) {
        const items = stockpiles[index].items;
        for (const position of positions) quantities[at++] = items[position].quantity;
      }
      quantities.sort();
      least = quantities[count - resultLimit];
      equalsAllowed = resultLimit - quantities.filter((q) => q > least).length;
    }
    const listed = [];
    for (const [index, positions] of itemMatches) {
      for (const position of positions) {
        const item = stockpiles[index].items[position];
        if (item.quantity > least || (item.quantity === least && equalsAllowed-- > 0)) {
          listed.push([index, item]);
        }
      }
    }
    return listed;
  }

  // --- Reloading a page that `stockrill watch` keeps rewriting ----------------------------

  // The search, the scroll position and the sorted columns survive the reload.
  function saveState() {
    const sorted = [];
    for (const header of document.querySelectorAll("#shortfalls th[aria-sort], #summary th[aria-sort], #hexes th[aria-sort], #stockpiles th[aria-sort]")) {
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
      else if (column < table.tHead.rows[0].cells.length) table.sortBy(column, order);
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
  buildNeeds();
  buildMap();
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
  // Ages go on counting while the page is open.
  window.setInterval(() => {
    for (const display of ageDisplays) display.show(display.node, display.index);
  }, 30000);
})();
