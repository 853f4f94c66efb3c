"""Run the quorvel meeting observer and dictation helper from a Python host."""

from .errors import QuorvelEnded, QuorvelError, UnsupportedVersion
from .keys import PASTE_CHORDS, KeyName
from .lines import (Caption, End, Err, Gone, Info, Mic, Mute, Node, ObserverEvent, Rect, Restart, Sample, Unknown,
                    Window, WindowRect, parse_line, parse_rect)
from .observer import Mode, Observer, observe
from .packaged_binary import default_binary
from .scribe import (Key, KeysUnavailable, PasteResult, PermissionMissing, Pointer, Ready, Reset, Scribe,
                     ScribeEvent, Snapshot, Started, UnknownEvent, scribe)
from .supervisor import Ending, EndReason, RestartPolicy, StopGrace, StopResult, logger
from .sync import SyncScribe, observe_sync
from .transcript import Changes, SpeakerChange, Transcript, Turn
from .version import CLIENT_VERSION, supports_version

__version__ = CLIENT_VERSION

__all__ = [
    "QuorvelEnded",
    "QuorvelError",
    "UnsupportedVersion",
    "PASTE_CHORDS",
    "KeyName",
    "Caption",
    "End",
    "Err",
    "Gone",
    "Info",
    "Mic",
    "Mute",
    "Node",
    "ObserverEvent",
    "Rect",
    "Restart",
    "Sample",
    "Unknown",
    "Window",
    "WindowRect",
    "parse_line",
    "parse_rect",
    "Mode",
    "Observer",
    "observe",
    "Key",
    "KeysUnavailable",
    "PasteResult",
    "PermissionMissing",
    "Pointer",
    "Ready",
    "Reset",
    "Scribe",
    "ScribeEvent",
    "Snapshot",
    "Started",
    "UnknownEvent",
    "scribe",
    "Ending",
    "EndReason",
    "logger",
    "RestartPolicy",
    "StopGrace",
    "StopResult",
    "SyncScribe",
    "observe_sync",
    "Changes",
    "SpeakerChange",
    "Transcript",
    "Turn",
    "CLIENT_VERSION",
    "supports_version",
    "default_binary",
    "__version__",
]
