"""One quorvel child at a time: started, read line by line, stopped politely
and then by signals, restarted after a crash with backoff until crashes come
too often."""

import asyncio
import logging
import os
import signal
import time
from collections import deque
from dataclasses import dataclass, field
from typing import Awaitable, Callable, Dict, List, Literal, Optional

# A longer line is left out whole, and said so (counted in bytes).
MAX_LINE_BYTES = 1 << 20
STDERR_KEPT = 20


@dataclass
class RestartPolicy:
    """Give up after `max_crashes` crashes within `window`; wait `initial_delay`
    before the first restart, doubled after each crash up to `max_delay` (seconds)."""

    max_crashes: int = 5
    window: float = 180.0
    initial_delay: float = 0.5
    max_delay: float = 8.0


@dataclass
class StopGrace:
    """How long the polite request (STOP, shutdown) has before SIGTERM, and
    SIGTERM before SIGKILL (seconds)."""

    polite: float = 2.0
    term: float = 1.0


@dataclass(frozen=True)
class StopResult:
    """How stop() ended the helper ("exited", "terminated", "killed",
    "not-running") and after how many seconds."""

    how: str
    code: Optional[int]
    signal: Optional[str]
    seconds: float


#: Why a helper is over for good.
EndReason = Literal["stopped", "finished", "failed", "gave-up"]

#: What a client's helper says on standard error, when the host takes no `on_stderr`.
logger = logging.getLogger("quorvel")


def log_stderr(line: str) -> None:
    logger.info("%s", line)


@dataclass(frozen=True)
class Ending:
    """Why a supervised helper is over for good: "stopped" (by stop()),
    "finished" (it exited 0 by itself), "failed" (it exited 1: a usage error,
    no accessibility, no platform; a restart cannot mend it) or "gave-up"
    (it crashed too often)."""

    reason: EndReason
    code: Optional[int]
    signal: Optional[str]
    stderr: List[str] = field(default_factory=list)
    crashes: int = 0
    #: Why it never started ("failed"): the system's error (FileNotFoundError, PermissionError, ...).
    start_error: Optional[OSError] = None
    #: The observer said GONE (the meeting's window closed) before it ended;
    #: False when it ended for another cause, such as its input closing.
    gone: bool = False


def _signal_name(returncode: Optional[int]) -> Optional[str]:
    if returncode is None or returncode >= 0:
        return None
    try:
        return signal.Signals(-returncode).name
    except ValueError:
        return str(-returncode)


async def _lines(stream: asyncio.StreamReader, on_line: Callable[[str], None],
                 on_overlong: Callable[[int], None]) -> None:
    overlong = 0  # bytes of a line being left out
    while True:
        try:
            raw = await stream.readuntil(b"\n")
        except asyncio.IncompleteReadError:
            return  # the end, and a last line without its line feed is no line
        except asyncio.LimitOverrunError as error:
            await stream.readexactly(error.consumed)
            overlong += error.consumed
            continue
        if overlong:
            on_overlong(overlong + len(raw) - 1)
            overlong = 0
            continue
        on_line(raw[:-1].decode("utf-8", "replace").rstrip("\r"))


class Supervisor:
    def __init__(
        self,
        binary: str,
        args: List[str],
        env: Dict[str, str],
        restart: RestartPolicy,
        grace: StopGrace,
        ask_to_end: Callable[[asyncio.subprocess.Process], None],
        on_line: Callable[[str], None],
        on_stderr: Callable[[str], None],
        on_start: Callable[[bool], None],
        on_crash: Callable[[Optional[int], Optional[str], float], None],
        on_end: Callable[[Ending], None],
    ) -> None:
        self._binary, self._args, self._env = binary, args, env
        self._restart, self._grace = restart, grace
        self._ask_to_end = ask_to_end
        self._on_line, self._on_stderr = on_line, on_stderr
        self._on_start, self._on_crash, self._on_end = on_start, on_crash, on_end
        self._process: Optional[asyncio.subprocess.Process] = None
        self._crash_times: List[float] = []
        self._stderr: deque = deque(maxlen=STDERR_KEPT)
        self._stopping: Optional[asyncio.Future] = None
        self._over = False
        self._task: Optional[asyncio.Task] = None

    @property
    def process(self) -> Optional[asyncio.subprocess.Process]:
        return self._process

    def start(self) -> None:
        self._task = asyncio.ensure_future(self._run())

    async def _run(self) -> None:
        restart = False
        while True:
            try:
                process = await asyncio.create_subprocess_exec(
                    self._binary, *self._args, env=self._env, limit=MAX_LINE_BYTES,
                    stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.PIPE)
            except OSError as error:
                # Not started at all (no such binary): nothing to restart.
                self._stderr.append("cannot start %s: %s" % (self._binary, error))
                return self._finish("failed", None, None, error)
            self._process = process
            self._on_start(restart)
            def overlong(stream: str) -> Callable[[int], None]:
                return lambda size: self._on_stderr(
                    "quorvel client: a line of %d bytes on %s was left out (more than %d)" % (size, stream, MAX_LINE_BYTES))
            await asyncio.gather(_lines(process.stdout, self._on_line, overlong("standard output")),
                                 _lines(process.stderr, self._stderr_line, overlong("standard error")))
            returncode = await process.wait()
            self._process = None
            code = returncode if returncode >= 0 else None
            name = _signal_name(returncode)
            if self._stopping is not None:
                return self._finish("stopped", code, name)
            if code == 0:
                return self._finish("finished", code, name)
            if code == 1:
                return self._finish("failed", code, name)
            now = time.monotonic()
            self._crash_times = [t for t in self._crash_times if now - t < self._restart.window]
            self._crash_times.append(now)
            if len(self._crash_times) >= self._restart.max_crashes:
                return self._finish("gave-up", code, name)
            delay = min(self._restart.max_delay, self._restart.initial_delay * 2 ** (len(self._crash_times) - 1))
            self._on_crash(code, name, delay)
            try:
                await asyncio.sleep(delay)
            except asyncio.CancelledError:
                return self._finish("stopped", code, name)
            restart = True

    def _stderr_line(self, line: str) -> None:
        self._stderr.append(line)
        self._on_stderr(line)

    def _finish(self, reason: str, code: Optional[int], name: Optional[str],
                start_error: Optional[OSError] = None) -> None:
        if self._over:
            return
        self._over = True
        self._on_end(Ending(reason, code, name, list(self._stderr), len(self._crash_times), start_error))

    def stop(self) -> Awaitable[StopResult]:
        """Asks politely, then SIGTERM, then SIGKILL; resolves once it is gone."""
        if self._stopping is None:
            self._stopping = asyncio.ensure_future(self._stop())
        return self._stopping

    async def _stop(self) -> StopResult:
        started = time.monotonic()
        process = self._process
        if process is None or self._over:
            if self._task is not None and not self._over:
                self._task.cancel()  # waiting to restart
                self._finish("stopped", None, None)
            return StopResult("not-running", None, None, 0.0)
        try:
            self._ask_to_end(process)
        except (BrokenPipeError, ConnectionResetError, RuntimeError):
            pass  # a closed input: the signals follow
        how = "exited"
        for deadline, (stage, sig) in ((self._grace.polite, ("terminated", signal.SIGTERM)),
                                       (self._grace.term, ("killed", signal.SIGKILL))):
            try:
                await asyncio.wait_for(asyncio.shield(process.wait()), deadline)
                break
            except asyncio.TimeoutError:
                how = stage
                try:
                    process.send_signal(sig)
                except ProcessLookupError:
                    pass
        returncode = await process.wait()
        if self._task is not None:
            await self._task
        return StopResult(how, returncode if returncode >= 0 else None, _signal_name(returncode),
                          time.monotonic() - started)


def helper_environment(env: Optional[Dict[str, str]]) -> Dict[str, str]:
    """The host's environment with `env` added; the helper ends by itself
    when the host is gone."""
    merged = dict(os.environ)
    merged.update(env or {})
    merged["TARVO_PARENT_PID"] = str(os.getpid())
    return merged
