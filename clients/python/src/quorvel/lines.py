"""The observer's tab-separated lines as typed events. Never raises: a line
of a kind this client does not know comes through as Unknown."""

import re
from dataclasses import dataclass, field
from typing import List, Optional, Union


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int


@dataclass(frozen=True)
class Caption:
    speaker: str
    text: str


@dataclass(frozen=True)
class Sample:
    """The participant is shown speaking now (one sighting)."""

    name: str


@dataclass(frozen=True)
class Mute:
    """True: muted, False: live, None: unknown."""

    state: Optional[bool]


@dataclass(frozen=True)
class WindowRect:
    rect: Rect


@dataclass(frozen=True)
class Info:
    tag: str
    detail: Optional[str] = None


@dataclass(frozen=True)
class Err:
    tag: str
    detail: str


@dataclass(frozen=True)
class Gone:
    pass


@dataclass(frozen=True)
class Window:
    """`list`: one browser window showing a document; frame None when unreadable."""

    document: str
    frame: Optional[Rect]
    title: str


@dataclass(frozen=True)
class Node:
    """`dump`: one element, in pre-order."""

    depth: int
    role: str
    subrole: str
    classes: List[str]
    id: str
    text: str
    url: Optional[str] = None


@dataclass(frozen=True)
class Mic:
    """`mic`: one process capturing from a microphone (pid 0: only the device level is known)."""

    pid: int
    bundle_id: str
    path: str
    name: str


@dataclass(frozen=True)
class End:
    """`mic`: the end of one poll."""


@dataclass(frozen=True)
class Unknown:
    kind: str
    fields: List[str] = field(default_factory=list)


@dataclass(frozen=True)
class Restart:
    """Not a line: the client's marker that the helper crashed and another
    starts after `delay` seconds; what follows comes from the new one, which
    reports again the captions still on screen (see Transcript.restarted)."""

    code: Optional[int]
    signal: Optional[str]
    delay: float


ObserverEvent = Union[Caption, Sample, Mute, WindowRect, Info, Err, Gone, Window, Node, Mic, End, Unknown, Restart]

_RECT = re.compile(r"^-?\d+,-?\d+,-?\d+,-?\d+$")


def parse_rect(text: str) -> Optional[Rect]:
    """"left,top,width,height" as integers, or None."""
    if not _RECT.match(text):
        return None
    x, y, width, height = (int(part) for part in text.split(","))
    return Rect(x, y, width, height)


def parse_line(line: str) -> ObserverEvent:
    """One line without its line feed."""
    fields = line[:-1].split("\t") if line.endswith("\r") else line.split("\t")
    kind, rest = fields[0], fields[1:]
    unknown = Unknown(kind, rest)
    if kind == "CAPTION":
        return Caption(rest[0], rest[1]) if len(rest) >= 2 else unknown
    if kind == "SAMPLE":
        return Sample(rest[0]) if rest else unknown
    if kind == "MUTE":
        states = {"1": True, "0": False, "?": None}
        return Mute(states[rest[0]]) if rest and rest[0] in states else unknown
    if kind == "RECT":
        rect = parse_rect(rest[0]) if rest else None
        return WindowRect(rect) if rect else unknown
    if kind == "INFO":
        if not rest:
            return unknown
        return Info(rest[0], rest[1]) if len(rest) >= 2 else Info(rest[0])
    if kind == "ERR":
        return Err(rest[0], rest[1] if len(rest) >= 2 else "") if rest else unknown
    if kind == "GONE":
        return Gone()
    if kind == "WINDOW":
        return Window(rest[0], parse_rect(rest[1]), rest[2]) if len(rest) >= 3 else unknown
    if kind == "NODE":
        if len(rest) < 6 or not rest[0].isdigit():
            return unknown
        url = rest[6][4:] if len(rest) >= 7 and rest[6].startswith("url=") else None
        return Node(int(rest[0]), rest[1], rest[2], [c for c in rest[3].split(" ") if c], rest[4], rest[5], url)
    if kind == "MIC":
        if len(rest) < 4 or not rest[0].isdigit():
            return unknown
        return Mic(int(rest[0]), rest[1], rest[2], rest[3])
    if kind == "END":
        return End()
    return unknown
