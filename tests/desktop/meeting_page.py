"""Generated meeting pages for the cost benchmark, in several shapes and sizes.

`meet(participants, elements)`: a Google-Meet-like page. Every participant has
a tile and an entry in an open people list, both with a name label; a caption
region holds ten caption blocks that keep changing; chat history fills the
page up to about `elements` accessible elements. With each new speaker the
speaking mark moves to that speaker's tile, placed at a height above the name
label that changes from turn to turn (0 = the label itself, from `lowest_mark`
up to `heights` levels: 0 to 5 by default, the tile itself at the top). Other shapes: the caption
region `caption_depth` levels further down, after everything else
(`captions_last`), and the tiles in a grid of rows (`grid`).

`teams(elements)`: a Teams-like call page: call controls found by DOM ids, a
"… is speaking" note, live captions in the region named "Live Captions".

Both log what they show (POST /log, one JSON object per change:
{"t": ms since the epoch, "kind": "caption", "block": id, "speaker", "text"}
or {"t", "kind": "speaking", "speaker"}) so that a test can compare with what
the observer wrote. They wait for GET /go to answer 200.
"""

import html
import json

FIRST_NAMES = ["Alice", "Bob", "Chloé", "Dev", "Emma", "Farid", "Grace", "Hiro", "Ines", "Jonas", "Kemal", "Lena"]
MAX_HEIGHT = 5  # highest level above the name label the speaking mark is placed at


def participant_names(count):
    return ["%s %s" % (FIRST_NAMES[i % len(FIRST_NAMES)], "Martin Chen Dubois Patel Novak".split()[(i // len(FIRST_NAMES)) % 5]
                       + ("" if i < len(FIRST_NAMES) * 5 else " %d" % i)) for i in range(count)]


def _tile(i, name, heights=MAX_HEIGHT):
    # Wrappers between the tile and its label: the mark can sit on any.
    label = '<div class="oZRSLe">%s</div>' % html.escape(name)
    inner = label
    for level in range(1, heights):
        inner = '<div class="w%d" tabindex="-1">%s</div>' % (level, inner)
    return ('<div id="tile-%d" class="dkjMxf" tabindex="-1">%s'
            '<button aria-label="Pin %s">pin</button></div>' % (i, inner, html.escape(name)))


def _rich_tile(i, name):
    # About 56 elements, as a large call draws a tile: the name label four
    # containers deep among badges, two tool bars, an info list.
    e = html.escape(name)
    label = '<div class="oZRSLe">%s</div>' % e
    badges = ''.join('<span role="img" aria-label="badge %d"></span>' % b for b in range(3))
    inner = '<div class="w1" tabindex="-1">%s</div>' % label
    inner = '<div class="w2" tabindex="-1">%s<div class="bdg">%s</div></div>' % (inner, badges)
    inner = '<div class="w3" tabindex="-1">%s<span role="img" aria-label="signal"></span></div>' % inner
    inner = '<div class="w4" tabindex="-1">%s</div>' % inner
    actions = ''.join('<button aria-label="%s %s"><span class="ic"></span></button>' % (a, e)
                      for a in ("Pin", "Mute", "Spotlight", "Remove", "Message", "More options for"))
    reactions = ''.join('<button aria-label="React %d"><span class="ic"></span></button>' % r for r in range(6))
    info = ''.join('<li><span>field %d</span><span>value %d</span></li>' % (f, f) for f in range(4))
    return ('<div id="tile-%d" class="dkjMxf" tabindex="-1">%s'
            '<div role="toolbar" aria-label="Actions for %s">%s</div>'
            '<div role="toolbar" aria-label="Reactions">%s</div><ul aria-label="About %s">%s</ul></div>'
            % (i, inner, e, actions, reactions, e, info))


def _grid(tiles, columns=5):
    rows = ['<div role="row">%s</div>' % ''.join('<div role="gridcell">%s</div>' % t for t in tiles[r:r + columns])
            for r in range(0, len(tiles), columns)]
    return '<div role="grid" aria-label="Participants">%s</div>' % ''.join(rows)


def _nested(inner, depth):
    for level in range(depth):
        inner = '<div class="n%d" tabindex="-1">%s</div>' % (level, inner)
    return inner


def _person(i, name):
    return ('<div role="listitem" id="person-%d"><div class="pl" tabindex="-1"><div class="oZRSLe">%s</div></div>'
            '<span>guest</span><button aria-label="More actions for %s">more</button></div>'
            % (i, html.escape(name), html.escape(name)))


def _chat(count):
    # Chat history in groups of 25, as a long page nests it.
    groups = []
    for start in range(0, count, 25):
        rows = ''.join('<div class="msg" tabindex="-1"><span>Person %d</span><span>message number %d</span></div>'
                       % (i % 37, i) for i in range(start, min(count, start + 25)))
        groups.append('<div class="chat-group" role="group">%s</div>' % rows)
    return ''.join(groups)


_SCRIPT = """
const SPEAKERS = %(speakers)s;
const BLOCKS = %(blocks)d, INTERVAL = %(interval)d, DURATION = %(duration)d, HEIGHTS = %(heights)d, LOWEST = %(lowest)d;
let counter = 0, nextBlock = BLOCKS, turn = 0;
const $ = (id) => document.getElementById(id);
function log(entry) {
  entry.t = Date.now();
  fetch("/log", {method: "POST", body: JSON.stringify(entry), keepalive: true});
}
// The element `height` levels above the label of tile i (0: the label itself).
function markHolder(i, height) {
  let element = $("tile-" + i).querySelector(".oZRSLe");
  for (let level = 0; level < height; level++) element = element.parentElement;
  return element;
}
let marked = null;
function setSpeaking(speaker) {
  if (marked) marked.classList.remove("kssMZb");
  turn += 1;
  const height = LOWEST + turn %% (HEIGHTS - LOWEST + 1);
  marked = markHolder(TILE_OF[speaker], height);
  marked.classList.add("kssMZb");
  log({kind: "speaking", speaker, height});
}
function change() {
  counter += 1;
  const region = $("captions");
  const last = region.lastElementChild;
  if (counter %% 4 === 0) {
    // A new speaker starts a block; the oldest goes.
    const speaker = SPEAKERS[(counter / 4) %% SPEAKERS.length];
    const block = document.createElement("div");
    block.id = "block-" + nextBlock; block.className = "nMcdL vNKgIf"; block.tabIndex = -1;
    const name = document.createElement("span"); name.className = "NWpY1d"; name.textContent = speaker;
    const words = document.createElement("span"); words.id = "words-" + nextBlock; words.textContent = "turn " + counter;
    nextBlock += 1;
    block.append(name, words);
    region.append(block);
    if (region.children.length > BLOCKS) region.firstElementChild.remove();
    setSpeaking(speaker);
    log({kind: "caption", block: block.id, speaker, text: words.textContent});
  } else {
    const words = last.lastElementChild;
    words.textContent = words.textContent + " word" + counter;
    log({kind: "caption", block: last.id, speaker: last.firstElementChild.textContent, text: words.textContent});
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
"""


def meet(participants=10, elements=1500, interval_ms=2000, blocks=10, duration_s=0, heights=MAX_HEIGHT,
         caption_depth=0, captions_last=False, grid=False, lowest_mark=0, rich_tiles=False, tiles_depth=0):
    """A Meet-like page of about `elements` accessible elements. `rich_tiles`:
    tiles of about 56 elements each (the mark then sits 1 to 4 levels above
    the label), `tiles_depth` levels further down."""
    names = participant_names(participants)
    if rich_tiles:
        heights, lowest_mark = 4, 1
        tile_list = [_rich_tile(i, name) for i, name in enumerate(names)]
    else:
        tile_list = [_tile(i, name, heights) for i, name in enumerate(names)]
    tiles = _nested(_grid(tile_list) if grid else ''.join(tile_list), tiles_depth)
    people = ''.join(_person(i, name) for i, name in enumerate(names))
    toolbar = ['<button id="mic" aria-label="Turn off microphone (ctrl + d)">mic</button>',
               '<button aria-label="Turn off camera (ctrl + e)">cam</button>']
    toolbar += ['<button aria-label="Control %d">c%d</button>' % (i, i) for i in range(18)]
    speakers = names[:min(len(names), 6)] if participants <= 6 else names[::max(1, participants // 6)][:6]
    first = ''.join(
        '<div id="block-%d" class="nMcdL vNKgIf" tabindex="-1"><span class="NWpY1d">%s</span>'
        '<span id="words-%d">opening words %d</span></div>' % (i, html.escape(speakers[i % len(speakers)]), i, i)
        for i in range(blocks))
    # About 8 elements per tile, 5 per people entry, 3 per chat message.
    per_tile = 56 if rich_tiles else 8 + heights - MAX_HEIGHT
    used = 60 + participants * (per_tile + 5 + (1 if grid else 0)) + blocks * 3 + caption_depth + tiles_depth
    chat = _chat(max(0, (elements - used) // 3))
    script = _SCRIPT % {"speakers": json.dumps(speakers), "blocks": blocks, "interval": interval_ms,
                        "duration": duration_s, "heights": heights, "lowest": lowest_mark}
    tile_of = json.dumps({name: names.index(name) for name in speakers})
    captions = _nested('<div id="captions" class="a4cQT" aria-live="polite">%s</div>' % first, caption_depth)
    return """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Meet - abc-defg-hij</title></head><body>
<div role="main">
  <div id="tiles">%s</div>
  %s
  <div role="toolbar" aria-label="Call controls">%s</div>
  <div role="complementary" aria-label="People"><div role="list" aria-label="In call">%s</div></div>
  <div role="complementary" aria-label="Chat">%s</div>
  %s
</div>
<script>const TILE_OF = %s;%s</script></body></html>
""" % (tiles, "" if captions_last else captions, "".join(toolbar), people, chat, captions if captions_last else "",
       tile_of, script)


def generate(elements=1500, interval_ms=700, blocks=10, duration_s=0):
    """The benchmark's small page: ten participants, a change every 0.7 s."""
    return meet(participants=10, elements=elements, interval_ms=interval_ms, blocks=blocks, duration_s=duration_s)


_TEAMS_SCRIPT = """
const SPEAKERS = %(speakers)s;
const INTERVAL = %(interval)d, KEEP = 10;
let counter = 0, next = 0;
const $ = (id) => document.getElementById(id);
function log(entry) {
  entry.t = Date.now();
  fetch("/log", {method: "POST", body: JSON.stringify(entry), keepalive: true});
}
function change() {
  counter += 1;
  const region = $("captions");
  const last = region.lastElementChild;
  if (counter %% 4 === 0 || !last) {
    const speaker = SPEAKERS[(counter / 4) %% SPEAKERS.length | 0];
    $("note").setAttribute("aria-label", speaker + " is speaking");
    log({kind: "speaking", speaker});
    const entry = document.createElement("div");
    entry.id = "entry-" + next; next += 1;
    entry.className = "fui-ChatMessageCompact__body"; entry.tabIndex = -1;
    const name = document.createElement("span"); name.textContent = speaker;
    const words = document.createElement("span"); words.textContent = "turn " + counter;
    entry.append(name, words);
    region.append(entry);
    if (region.children.length > KEEP) region.firstElementChild.remove();
    log({kind: "caption", block: entry.id, speaker, text: words.textContent});
  } else {
    const words = last.lastElementChild;
    words.textContent = words.textContent + " word" + counter;
    log({kind: "caption", block: last.id, speaker: last.firstElementChild.textContent, text: words.textContent});
  }
}
function waitForGo() {
  fetch("/go?page=teams", {cache: "no-store"}).then((r) => r.ok ? setInterval(change, INTERVAL) : setTimeout(waitForGo, 100))
    .catch(() => setTimeout(waitForGo, 100));
}
waitForGo();
"""


def teams(elements=3000, participants=20, interval_ms=2000):
    """A Teams-like call page of about `elements` accessible elements."""
    names = participant_names(participants)
    tiles = ''.join('<div class="fui-tile" role="group" aria-label="%s"><div class="fui-name"><span>%s</span></div>'
                    '<button aria-label="More options for %s">more</button></div>'
                    % (html.escape(n), html.escape(n), html.escape(n)) for n in names)
    used = 40 + participants * 5
    chat = _chat(max(0, (elements - used) // 3))
    script = _TEAMS_SCRIPT % {"speakers": json.dumps(names[:6]), "interval": interval_ms}
    return """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Weekly sync | Microsoft Teams</title></head><body>
<div role="main">
  <div role="toolbar" id="call-controls" aria-label="Call controls">
    <button id="microphone-button" aria-label="Mute mic (Ctrl+Shift+M)"><span class="fui-Icon-filled"></span></button>
    <button id="video-button" aria-label="Turn camera on">cam</button>
    <button id="hangup-button" aria-label="Leave">Leave</button>
  </div>
  <div id="stage">%s</div>
  <div id="note" role="group" aria-label="Nobody is speaking"></div>
  <div id="captions" role="region" aria-label="Live Captions"></div>
  <div role="complementary" aria-label="Chat">%s</div>
</div>
<script>%s</script></body></html>
""" % (tiles, chat, script)


def other(elements=5000, title="News", opens=""):
    """A page that is no meeting, of about `elements` accessible elements (a
    long article with comments); with `opens`, it opens that address in a
    window of its own once loaded."""
    script = ('<script>window.open(%s, "_blank", "popup")</script>'
              % json.dumps(opens)) if opens else ""
    return """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>%s</title></head><body>
<div role="main"><h1>%s</h1>%s</div>%s</body></html>
""" % (html.escape(title), html.escape(title), _chat(max(0, elements // 3)), script)
