"""A generated Google-Meet-like page for the cost benchmark: participant
tiles, a toolbar, a people panel and chat history as filler, and a caption
region holding ten caption blocks that keep changing.

The page logs every caption state it shows (POST /log, one JSON object:
{"t": ms since the epoch, "block": id, "speaker": ..., "text": ...}) so a test can compare
with what the observer wrote. It waits for GET /go to answer 200.
"""

import html

SPEAKERS = ["Alice Martin", "Bob Chen", "Chloé Dubois", "Dev Patel"]


def generate(elements=1500, interval_ms=700, blocks=10, duration_s=0):
    """The page's HTML, about `elements` accessible elements in all."""
    tiles = []
    for i, name in enumerate(SPEAKERS):
        speaking = " kssMZb" if i == 0 else ""
        tiles.append('<div id="tile-%d" class="dkjMxf%s" tabindex="-1"><div class="oZRSLe">%s</div>'
                     '<button aria-label="Pin %s">pin</button></div>' % (i, speaking, html.escape(name), html.escape(name)))
    toolbar = ['<button id="mic" aria-label="Turn off microphone (ctrl + d)">mic</button>',
               '<button aria-label="Turn off camera (ctrl + e)">cam</button>']
    toolbar += ['<button aria-label="Control %d">c%d</button>' % (i, i) for i in range(18)]
    # Filler: each row is a list item with an id, a name and a button (about 5 elements).
    rows = max(0, (elements - 120) // 5)
    people = ''.join('<li id="row-%d" tabindex="-1"><span>Person %d</span> <span>guest</span>'
                     '<button aria-label="More for person %d">more</button></li>' % (i, i, i) for i in range(rows))
    first = ''.join(
        '<div id="block-%d" class="nMcdL vNKgIf" tabindex="-1"><span class="NWpY1d">%s</span>'
        '<span id="words-%d">opening words %d</span></div>' % (i, SPEAKERS[i % len(SPEAKERS)], i, i)
        for i in range(blocks))
    return """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Meet - abc-defg-hij</title></head><body>
<div role="main">
  <div id="tiles">%s</div>
  <div id="captions" class="a4cQT" aria-live="polite">%s</div>
  <div role="toolbar" aria-label="Call controls">%s</div>
  <ul id="people" aria-label="People">%s</ul>
</div>
<script>
const SPEAKERS = %s;
const BLOCKS = %d, INTERVAL = %d, DURATION = %d;
let counter = 0, nextBlock = BLOCKS;
const $ = (id) => document.getElementById(id);
function log(block, speaker, text) {
  fetch("/log", {method: "POST", body: JSON.stringify({t: Date.now(), block, speaker, text}), keepalive: true});
}
function setSpeaking(name) {
  SPEAKERS.forEach((s, i) => { $("tile-" + i).className = s === name ? "dkjMxf kssMZb" : "dkjMxf"; });
}
function change() {
  counter += 1;
  const region = $("captions");
  const last = region.lastElementChild;
  if (counter %% 4 === 0) {
    // A new speaker starts a block; the oldest goes.
    const speaker = SPEAKERS[counter %% SPEAKERS.length];
    const block = document.createElement("div");
    block.id = "block-" + nextBlock; block.className = "nMcdL vNKgIf"; block.tabIndex = -1;
    const name = document.createElement("span"); name.className = "NWpY1d"; name.textContent = speaker;
    const words = document.createElement("span"); words.id = "words-" + nextBlock; words.textContent = "turn " + counter;
    nextBlock += 1;
    block.append(name, words);
    region.append(block);
    if (region.children.length > BLOCKS) region.firstElementChild.remove();
    setSpeaking(speaker);
    log(block.id, speaker, words.textContent);
  } else {
    const words = last.lastElementChild;
    words.textContent = words.textContent + " word" + counter;
    log(last.id, last.firstElementChild.textContent, words.textContent);
  }
}
function run() {
  const started = Date.now();
  const timer = setInterval(() => {
    if (DURATION > 0 && Date.now() - started > DURATION * 1000) { clearInterval(timer); return; }
    change();
  }, INTERVAL);
}
function waitForGo() {
  fetch("/go?page=meeting", {cache: "no-store"}).then((r) => r.ok ? run() : setTimeout(waitForGo, 100))
    .catch(() => setTimeout(waitForGo, 100));
}
waitForGo();
</script></body></html>
""" % ("".join(tiles), first, "".join(toolbar), people, SPEAKERS, blocks, interval_ms, duration_s)
