"""What every host builds from the observer's events, once."""

from dataclasses import dataclass
from typing import List, Optional, Union

from .lines import Caption, Mute, ObserverEvent, Sample, WindowRect


@dataclass
class Turn:
    speaker: str
    text: str


class Transcript:
    """The meeting's turns from its captions. A caption grows while it is
    spoken: one that begins with the latest text of its speaker replaces that
    turn; any other starts a new turn."""

    def __init__(self) -> None:
        self.turns: List[Turn] = []
        # After a restart: the turns the new helper may report again, from the latest back.
        self._replayable = 0

    def restarted(self) -> None:
        """The helper restarted (a Restart event): it reports again the
        captions still on screen, which are matched to the turns they were
        (the last 50) until one that is none of them comes."""
        self._replayable = min(len(self.turns), 50)

    def add(self, caption: Caption) -> str:
        """"new", "replaced", or "same" when nothing changed."""
        if self._replayable:
            replayed = self._replay(caption)
            if replayed:
                return replayed
            self._replayable = 0
        for turn in reversed(self.turns):
            if turn.speaker != caption.speaker:
                continue
            if turn.text == caption.text:
                return "same"
            if caption.text.startswith(turn.text):
                turn.text = caption.text
                return "replaced"
            break
        self.turns.append(Turn(caption.speaker, caption.text))
        return "new"

    def _replay(self, caption: Caption) -> Optional[str]:
        for turn in reversed(self.turns[len(self.turns) - self._replayable:]):
            if turn.speaker != caption.speaker:
                continue
            if turn.text.startswith(caption.text):
                return "same"
            if caption.text.startswith(turn.text):
                turn.text = caption.text
                return "replaced"
        return None

    def __str__(self) -> str:
        return "\n".join("%s: %s" % (t.speaker, t.text) for t in self.turns)


@dataclass(frozen=True)
class SpeakerChange:
    name: str


Change = Union[SpeakerChange, Mute, WindowRect]


class Changes:
    """The speaker, the mute state and the window frame come every pass; this
    passes on only their changes."""

    _unset = object()

    def __init__(self) -> None:
        self._speaker: Optional[str] = None
        self._mute: object = self._unset
        self._rect: object = self._unset

    def of(self, event: ObserverEvent) -> Optional[Change]:
        """The change this event makes, or None."""
        if isinstance(event, Sample):
            if event.name == self._speaker:
                return None
            self._speaker = event.name
            return SpeakerChange(event.name)
        if isinstance(event, Mute):
            if event.state is self._mute:
                return None
            self._mute = event.state
            return event
        if isinstance(event, WindowRect):
            if event.rect == self._rect:
                return None
            self._rect = event.rect
            return event
        return None
