"""The dictation helper: `quorvel --scribe`, its JSON commands as coroutines
and its events as typed events."""

import asyncio
import json
from collections import deque
from dataclasses import dataclass
from typing import Any, AsyncIterator, Callable, Deque, Dict, Optional, Union

from .errors import QuorvelEnded, QuorvelError, UnsupportedVersion
from .keys import PASTE_CHORDS
from .packaged_binary import default_binary
from .supervisor import Ending, RestartPolicy, StopGrace, StopResult, Supervisor, helper_environment, log_stderr
from .version import SUPPORTED_VERSIONS, supports_version


@dataclass(frozen=True)
class Ready:
    platform: str
    version: str


@dataclass(frozen=True)
class PermissionMissing:
    """A permission the user can grant is missing; Ready follows once it is."""

    permission: str


@dataclass(frozen=True)
class KeysUnavailable:
    """Nothing to grant: no display server, session or portal (see `reason`)."""

    reason: str
    message: str


@dataclass(frozen=True)
class Key:
    """`key` is the trigger's name or a KeyName value."""

    key: str
    down: bool


@dataclass(frozen=True)
class Reset:
    pass


@dataclass(frozen=True)
class Pointer:
    pass


@dataclass(frozen=True)
class UnknownEvent:
    event: Dict[str, Any]


ScribeEvent = Union[Ready, PermissionMissing, KeysUnavailable, Key, Reset, Pointer, UnknownEvent]
#: The helper's first event: keys can be watched, or why not yet.
Started = Union[Ready, PermissionMissing, KeysUnavailable]


@dataclass(frozen=True)
class Snapshot:
    text_field: Optional[bool]
    app: Optional[str]


@dataclass(frozen=True)
class PasteResult:
    """With confirm: whether the target read the text (None: cannot be told),
    whether its focused field took the text in (None: it exposes no text, or
    is a password field), and the chord."""

    read: Optional[bool] = None
    chord: Optional[str] = None
    landed: Optional[bool] = None


class _Pending:
    def __init__(self, kind: str, future: asyncio.Future, id: Optional[int] = None) -> None:
        self.kind, self.future, self.id = kind, future, id


def _typed(event: Dict[str, Any]) -> ScribeEvent:
    name = event.get("event")
    if name == "ready":
        return Ready(str(event.get("platform", "")), str(event.get("version", "")))
    if name == "permission_missing":
        return PermissionMissing(str(event.get("permission", "")))
    if name == "keys_unavailable":
        return KeysUnavailable(str(event.get("reason", "")), str(event.get("message", "")))
    if name == "key":
        return Key(str(event.get("key", "")), event.get("down") is True)
    if name == "reset":
        return Reset()
    if name == "pointer":
        return Pointer()
    return UnknownEvent(event)


class Scribe:
    """A running dictation helper. Commands return their reply or raise
    QuorvelError carrying the protocol's code; replies are matched to their
    command by order (the helper answers in command order) and, for
    snapshots, by id. Its own events come by iterating it (`async for event
    in helper`) or through `on_event`. After a crash it restarts with backoff
    and sets the trigger and armed keys again."""

    def __init__(self, binary: Optional[str] = None, env: Optional[Dict[str, str]] = None,
                 restart: Optional[RestartPolicy] = None, grace: Optional[StopGrace] = None,
                 on_stderr: Optional[Callable[[str], None]] = None,
                 on_event: Optional[Callable[[ScribeEvent], None]] = None,
                 on_restart: Optional[Callable[[Optional[int], Optional[str], float], None]] = None,
                 reply_timeout: float = 5.0, start_timeout: float = 10.0) -> None:
        loop = asyncio.get_running_loop()
        self._loop = loop
        self._reply_timeout = reply_timeout
        self._pending: Deque[_Pending] = deque()
        self._confirmations: Deque[_Pending] = deque()
        self._events: asyncio.Queue = asyncio.Queue()
        self._on_event = on_event
        self._next_id = 1
        self._trigger: Optional[str] = None
        self._armed = {"escape": False, "enter": False}
        self._over = False
        #: The first Ready; raises UnsupportedVersion for a helper this client does not speak.
        #: Waits while keys cannot be watched (PermissionMissing, KeysUnavailable): see `started`.
        self.ready: "asyncio.Future[Ready]" = loop.create_future()
        #: The first event, whichever it is (Ready, PermissionMissing, KeysUnavailable);
        #: raises QuorvelError "start_timeout" when none comes within `start_timeout`
        #: seconds, and as `ready` does when the helper ends first.
        self.started: "asyncio.Future[Started]" = loop.create_future()
        self.ended: "asyncio.Future[Ending]" = loop.create_future()
        self._start_timer = loop.call_later(start_timeout, self._settle_started, None, QuorvelError(
            "start_timeout", "quorvel said nothing within %g s" % start_timeout))

        def ask_to_end(process: asyncio.subprocess.Process) -> None:
            process.stdin.write(b'{"cmd":"shutdown"}\n')
            process.stdin.close()

        def crashed(code: Optional[int], name: Optional[str], delay: float) -> None:
            self._fail_all(QuorvelError("helper_exited", "quorvel ended (%s) before replying" % (name or code)))
            if on_restart:
                on_restart(code, name, delay)

        def ended(ending: Ending) -> None:
            self._over = True
            failed = ending.reason in ("failed", "gave-up")
            if not self.ready.done():
                self.ready.set_exception(QuorvelEnded(ending) if failed else QuorvelError("not_running", "quorvel ended"))
                self.ready.exception()  # a host that never awaits it is not warned
            self._settle_started(None, QuorvelEnded(ending) if failed else QuorvelError("not_running", "quorvel ended"))
            self._fail_all(QuorvelError("helper_exited", "quorvel ended before replying"))
            self._events.put_nowait(None)
            if not self.ended.done():
                self.ended.set_result(ending)

        self._supervisor = Supervisor(
            binary or default_binary(), ["--scribe"], helper_environment(env), restart or RestartPolicy(),
            grace or StopGrace(), ask_to_end, on_line=self._received, on_stderr=on_stderr or log_stderr,
            on_start=lambda restart: self._restore_state() if restart else None, on_crash=crashed, on_end=ended)
        self._supervisor.start()

    @property
    def pid(self) -> Optional[int]:
        process = self._supervisor.process
        return process.pid if process else None

    async def __aenter__(self) -> "Scribe":
        return self

    async def __aexit__(self, *exc_info: object) -> None:
        await self.stop()

    async def snapshot(self) -> Snapshot:
        """The application in front becomes the dictation target."""
        id = self._next_id
        self._next_id += 1
        reply = await self._request({"cmd": "snapshot", "id": id}, "snapshot", self._reply_timeout, id)
        text_field = reply.get("text_field")
        app = reply.get("app")
        return Snapshot(text_field if isinstance(text_field, bool) else None, app if isinstance(app, str) else None)

    async def set_clipboard(self, text: str) -> None:
        await self._request({"cmd": "set_clipboard", "text": text}, "clipboard_set", self._reply_timeout)

    async def paste_chord(self, submit: bool = False, chord: Optional[str] = None, confirm: bool = False) -> PasteResult:
        """Pastes into the dictation target (take a snapshot first)."""
        if chord is not None and chord not in PASTE_CHORDS:
            raise ValueError("chord must be one of %s" % ", ".join(PASTE_CHORDS))
        command: Dict[str, Any] = {"cmd": "paste_chord", "submit": submit}
        if chord:
            command["chord"] = chord
        confirmation = None
        if confirm:
            command["confirm"] = True
            # The confirmation comes after the reply, in the order of the pastes.
            confirmation = _Pending("paste_read", self._loop.create_future())
            self._confirmations.append(confirmation)
        try:
            await self._request(command, "chord_sent", 2 * self._reply_timeout)
        except BaseException:
            if confirmation in self._confirmations:
                self._confirmations.remove(confirmation)
            raise
        if confirmation is None:
            return PasteResult()
        try:
            read = await asyncio.wait_for(asyncio.shield(confirmation.future), 5.0)
        except asyncio.TimeoutError:
            raise QuorvelError("timeout", "no paste_read within 5 s") from None
        value = read.get("read")
        landed = read.get("landed")
        return PasteResult(value if isinstance(value, bool) else None, str(read.get("chord", "")),
                           landed if isinstance(landed, bool) else None)

    def set_trigger(self, key: Optional[str]) -> None:
        """A W3C key code name ("F5"); None clears it. Set again after a restart."""
        self._trigger = key
        self._send({"cmd": "set_trigger"} if key is None else {"cmd": "set_trigger", "key": key})

    def arm_escape(self) -> None:
        self._arm("escape", True)

    def disarm_escape(self) -> None:
        self._arm("escape", False)

    def arm_enter(self) -> None:
        self._arm("enter", True)

    def disarm_enter(self) -> None:
        self._arm("enter", False)

    async def stop(self) -> StopResult:
        """shutdown, then SIGTERM, then SIGKILL, each after its grace."""
        return await self._supervisor.stop()

    def __aiter__(self) -> AsyncIterator[ScribeEvent]:
        return self._iterate()

    async def _iterate(self) -> AsyncIterator[ScribeEvent]:
        while True:
            event = await self._events.get()
            if event is None:
                return
            yield event

    def _arm(self, key: str, on: bool) -> None:
        self._armed[key] = on
        self._send({"cmd": "%s_%s" % ("arm" if on else "disarm", key)})

    def _restore_state(self) -> None:
        if self._trigger is not None:
            self._send({"cmd": "set_trigger", "key": self._trigger})
        for key in ("escape", "enter"):
            if self._armed[key]:
                self._send({"cmd": "arm_%s" % key})

    def _send(self, command: Dict[str, Any]) -> bool:
        process = self._supervisor.process
        if process is None or process.stdin is None or self._over or process.stdin.is_closing():
            return False
        process.stdin.write((json.dumps(command, ensure_ascii=False) + "\n").encode("utf-8"))
        return True

    async def _request(self, command: Dict[str, Any], kind: str, timeout: float, id: Optional[int] = None) -> Dict[str, Any]:
        if not self._send(command):
            raise QuorvelError("not_running", "quorvel is not running")
        pending = _Pending(kind, self._loop.create_future(), id)
        # A late reply still belongs to this command: the entry stays until it comes.
        self._pending.append(pending)
        try:
            return await asyncio.wait_for(asyncio.shield(pending.future), timeout)
        except asyncio.TimeoutError:
            raise QuorvelError("timeout", "no reply to %s within %g s" % (command["cmd"], timeout)) from None

    def _received(self, line: str) -> None:
        try:
            event = json.loads(line)
        except ValueError:
            return
        if not isinstance(event, dict):
            return
        name = event.get("event")
        if name in ("snapshot", "clipboard_set", "chord_sent", "error"):
            return self._answer(name, event)
        if name == "paste_read":
            if self._confirmations:
                confirmation = self._confirmations.popleft()
                if not confirmation.future.done():
                    confirmation.future.set_result(event)
            return
        typed = _typed(event)
        if isinstance(typed, Ready) and not self.ready.done():
            if not supports_version(typed.version):
                unsupported = UnsupportedVersion(typed.version, SUPPORTED_VERSIONS)
                self.ready.set_exception(unsupported)
                self.ready.exception()
                self._settle_started(None, unsupported)
                asyncio.ensure_future(self.stop())
                return
            self.ready.set_result(typed)
        if isinstance(typed, (Ready, PermissionMissing, KeysUnavailable)):
            self._settle_started(typed, None)
        self._events.put_nowait(typed)
        if self._on_event:
            self._on_event(typed)

    def _settle_started(self, first: Optional[Started], failure: Optional[Exception]) -> None:
        self._start_timer.cancel()
        if self.started.done():
            return
        if failure is not None:
            self.started.set_exception(failure)
            self.started.exception()  # a host that never awaits it is not warned
        else:
            self.started.set_result(first)

    def _answer(self, name: str, event: Dict[str, Any]) -> None:
        if not self._pending:
            return
        pending = self._pending.popleft()
        if pending.future.done():
            return
        if name == "error":
            failure = QuorvelError(str(event.get("code", "error")), str(event.get("message", "")))
        elif name != pending.kind or (pending.id is not None and event.get("id") != pending.id):
            failure = QuorvelError("protocol", "expected %s, got %s" % (pending.kind, event))
        else:
            return pending.future.set_result(event)
        pending.future.set_exception(failure)
        # Marked as seen: a command that timed out awaits it no more.
        pending.future.exception()

    def _fail_all(self, error: Exception) -> None:
        for queue in (self._pending, self._confirmations):
            while queue:
                pending = queue.popleft()
                if not pending.future.done():
                    pending.future.set_exception(error)
                    pending.future.exception()


def scribe(*, binary: Optional[str] = None, env: Optional[Dict[str, str]] = None,
           restart: Optional[RestartPolicy] = None, grace: Optional[StopGrace] = None,
           on_stderr: Optional[Callable[[str], None]] = None,
           on_event: Optional[Callable[[ScribeEvent], None]] = None,
           on_restart: Optional[Callable[[Optional[int], Optional[str], float], None]] = None,
           reply_timeout: float = 5.0, start_timeout: float = 10.0) -> Scribe:
    """Starts the dictation helper (in a running event loop). Without
    `on_stderr`, its standard error goes to the "quorvel" logger."""
    return Scribe(binary=binary, env=env, restart=restart, grace=grace, on_stderr=on_stderr, on_event=on_event,
                  on_restart=on_restart, reply_timeout=reply_timeout, start_timeout=start_timeout)
