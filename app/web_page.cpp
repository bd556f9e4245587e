// The web view's page: the chord as the window shows it, for a browser source or a
// classroom screen. It loads nothing from elsewhere and writes what it is sent as text only.
// Options in the address: parts=symbol,numeral,name,notes,keyboard (which show, in that
// order; symbol,numeral,notes by default), size=PIXELS (the symbol's, 96 by default),
// color=RRGGBB, accent=RRGGBB, background=RRGGBB or transparent (the default),
// layout=classroom (large, white on black, with the keyboard).
#include "app/web_view.h"

namespace veltrano {

std::string_view WebViewPage() {
  static constexpr std::string_view kPage = R"html(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Veltrano chord</title>
<style>
  html, body { margin: 0; background: transparent; font-family: "DejaVu Sans", "Segoe UI", sans-serif; overflow: hidden; }
  body { color: var(--ink); padding: 16px; }
  #chord { display: flex; flex-direction: column; align-items: flex-start; gap: 8px; }
  #symbol { font-size: var(--size); line-height: 1.05; font-weight: 600; text-shadow: 0 0 6px var(--halo); }
  #numeral, #name { font-size: calc(var(--size) * 0.32); opacity: 0.85; text-shadow: 0 0 4px var(--halo); }
  #notes { display: flex; gap: 8px; }
  #notes span { font-size: calc(var(--size) * 0.26); padding: 4px 12px; border-radius: 10px;
                background: rgba(128, 128, 128, 0.35); }
  #notes span.root { background: var(--accent); color: #fff; }
  #keyboard { position: relative; height: calc(var(--size) * 1.1); width: min(calc(var(--size) * 10), calc(100vw - 32px)); }
  #keyboard div { position: absolute; top: 0; box-sizing: border-box; border: 1px solid #555; }
  #keyboard .white { background: #fff; height: 100%; }
  #keyboard .black { background: #222; height: 64%; z-index: 1; }
  #keyboard .on { background: var(--accent); }
  .dimmed #symbol { opacity: 0.5; }
  #status { position: fixed; right: 16px; bottom: 12px; font-size: 20px; opacity: 0.7; }
  .hidden { display: none !important; }
</style>
</head>
<body>
<div id="chord">
  <div id="symbol">&#8212;</div>
  <div id="numeral"></div>
  <div id="name"></div>
  <div id="notes"></div>
  <div id="keyboard"></div>
</div>
<div id="status" class="hidden" role="status">reconnecting</div>
<script>
"use strict";
const query = new URLSearchParams(location.search);
const classroom = query.get("layout") === "classroom";
const hex = (name, fallback) => {
  const value = query.get(name);
  return value && /^[0-9a-fA-F]{6}$/.test(value) ? "#" + value : fallback;
};
const size = Math.min(Math.max(parseInt(query.get("size"), 10) || (classroom ? 160 : 96), 12), 600);
const root = document.documentElement.style;
root.setProperty("--size", size + "px");
root.setProperty("--ink", hex("color", classroom ? "#ffffff" : "#f5f5f5"));
root.setProperty("--accent", hex("accent", "#dc3d2b"));
root.setProperty("--halo", classroom ? "transparent" : "rgba(0, 0, 0, 0.8)");
document.body.style.background = classroom ? "#000000" : hex("background", "transparent");
const shown = (query.get("parts") || (classroom ? "symbol,numeral,name,notes,keyboard" : "symbol,numeral,notes")).split(",");
const chord = document.getElementById("chord");
for (const part of ["symbol", "numeral", "name", "notes", "keyboard"]) {
  const element = document.getElementById(part);
  if (!shown.includes(part)) element.classList.add("hidden");
  else chord.appendChild(element);  // in the order asked for
}
// The 88 keys: 52 white ones side by side, the black ones over their boundaries.
const keyboard = document.getElementById("keyboard");
const keys = {};
const black = n => [1, 3, 6, 8, 10].includes(n % 12);
let white = 0;
for (let n = 21; n <= 108; n++) {
  const key = document.createElement("div");
  key.className = black(n) ? "black" : "white";
  key.style.left = black(n) ? "calc(" + (white / 52 * 100) + "% - 0.55%)" : (white / 52 * 100) + "%";
  key.style.width = black(n) ? "1.1%" : (100 / 52) + "%";
  if (!black(n)) white++;
  keys[n] = key;
  keyboard.appendChild(key);
}
function show(state) {
  document.getElementById("symbol").textContent = state.symbol || "\u2014";
  document.getElementById("numeral").textContent = state.numeral || "";
  document.getElementById("name").textContent = state.name || "";
  const notes = document.getElementById("notes");
  notes.replaceChildren();
  for (const note of state.notes || []) {
    const chip = document.createElement("span");
    chip.textContent = note.name;
    if (note.root) chip.className = "root";
    notes.appendChild(chip);
  }
  const sounding = new Set(state.keys || []);
  for (const n in keys) keys[n].classList.toggle("on", sounding.has(Number(n)));
  chord.classList.toggle("dimmed", !!state.dimmed);
  document.body.dataset.symbol = state.symbol || "";
}
// The stream comes back by itself whatever ended it: a browser gives up on an answer that
// is not a stream (a 503, say), so the page opens a new one, waiting longer after each
// failure (1 s doubling to 10 s) and again 1 s once a stream opened. The classroom layout
// says so meanwhile; the overlay stays transparent.
const status = document.getElementById("status");
const reconnecting = on => status.classList.toggle("hidden", !(on && classroom));
let wait = 1000, retry = 0;
function connect() {
  retry = 0;
  const stream = new EventSource("/events");
  stream.onopen = () => { wait = 1000; reconnecting(false); };
  stream.onmessage = event => show(JSON.parse(event.data));
  stream.onerror = () => {
    reconnecting(true);
    if (stream.readyState !== EventSource.CLOSED) return;  // the browser tries again itself
    stream.close();
    if (!retry) retry = setTimeout(connect, wait);
    wait = Math.min(wait * 2, 10000);
  };
}
connect();
</script>
</body>
</html>
)html";
  return kPage;
}

}  // namespace veltrano
