"""The meeting observer: `quorvel <title> <token> <mode>` as typed events."""

import asyncio
import dataclasses
from typing import AsyncIterator, Callable, Dict, Literal, Optional

from .errors import QuorvelEnded
from .lines import Gone, ObserverEvent, Restart, parse_line
from .packaged_binary import default_binary
from .supervisor import Ending, RestartPolicy, StopGrace, StopResult, Supervisor, helper_environment, log_stderr

_END = object()

#: What the observer does: `live` observation, `dump` or `list` diagnostics, `mic` capture polls.
Mode = Literal["live", "dump", "list", "mic"]


class Observer:
    """A running observer. Iterate it (`async for event in observer`) for its
    events; the iteration ends with the observer and raises QuorvelEnded when
    it failed or crashed too often; leaving the loop early stops the observer.
    `ended` resolves with why it is over."""

    def __init__(self, title: str, token: str, mode: str, binary: Optional[str] = None,
                 env: Optional[Dict[str, str]] = None, restart: Optional[RestartPolicy] = None,
                 grace: Optional[StopGrace] = None, on_stderr: Optional[Callable[[str], None]] = None,
                 on_restart: Optional[Callable[[Optional[int], Optional[str], float], None]] = None) -> None:
        if mode not in ("live", "dump", "list", "mic"):
            raise ValueError("mode must be live, dump, list or mic, not %r" % mode)
        loop = asyncio.get_running_loop()
        self._queue: asyncio.Queue = asyncio.Queue()
        self.ended: "asyncio.Future[Ending]" = loop.create_future()

        def ask_to_end(process: asyncio.subprocess.Process) -> None:
            # Only `live` reads STOP; the other modes end at the end of their input.
            if mode == "live":
                process.stdin.write(b"STOP\n")
            process.stdin.close()

        # GONE is the helper's last word for a meeting that ended; a helper
        # that ends without it (its input closed) did not see one.
        said_gone = [False]

        def received(line: str) -> None:
            event = parse_line(line)
            said_gone[0] = isinstance(event, Gone)
            self._queue.put_nowait(event)

        def crashed(code: Optional[int], name: Optional[str], delay: float) -> None:
            said_gone[0] = False
            self._crashed(code, name, delay, on_restart)

        def ended(ending: Ending) -> None:
            self._queue.put_nowait(_END)
            if not self.ended.done():
                self.ended.set_result(dataclasses.replace(ending, gone=said_gone[0]))

        self._supervisor = Supervisor(
            binary or default_binary(), [title, token, mode], helper_environment(env), restart or RestartPolicy(),
            grace or StopGrace(), ask_to_end,
            on_line=received,
            on_stderr=on_stderr or log_stderr,
            on_start=lambda restart: None,
            on_crash=crashed,
            on_end=ended)
        self._supervisor.start()

    def _crashed(self, code: Optional[int], name: Optional[str], delay: float,
                 on_restart: Optional[Callable[[Optional[int], Optional[str], float], None]]) -> None:
        # In the stream too: a reader learns that what follows is said again.
        self._queue.put_nowait(Restart(code, name, delay))
        if on_restart:
            on_restart(code, name, delay)

    @property
    def pid(self) -> Optional[int]:
        """The running helper's process id (none between a crash and its restart)."""
        process = self._supervisor.process
        return process.pid if process else None

    async def stop(self) -> StopResult:
        """STOP (or the end of input), then SIGTERM, then SIGKILL, each after its grace."""
        return await self._supervisor.stop()

    async def __aenter__(self) -> "Observer":
        return self

    async def __aexit__(self, *exc_info: object) -> None:
        await self.stop()

    def __aiter__(self) -> AsyncIterator[ObserverEvent]:
        return self._events()

    async def _events(self) -> AsyncIterator[ObserverEvent]:
        over = False
        try:
            while True:
                item = await self._queue.get()
                if item is _END:
                    over = True
                    ending = await self.ended
                    if ending.reason in ("failed", "gave-up"):
                        raise QuorvelEnded(ending)
                    return
                yield item
        finally:
            if not over and not self.ended.done():
                # The host left the loop early: nobody reads what the observer says.
                asyncio.ensure_future(self._supervisor.stop())


def observe(title: str, token: str, mode: Mode, *, binary: Optional[str] = None, env: Optional[Dict[str, str]] = None,
            restart: Optional[RestartPolicy] = None, grace: Optional[StopGrace] = None,
            on_stderr: Optional[Callable[[str], None]] = None,
            on_restart: Optional[Callable[[Optional[int], Optional[str], float], None]] = None) -> Observer:
    """Starts the observer (in a running event loop). Without `on_stderr`,
    its standard error goes to the "quorvel" logger."""
    return Observer(title, token, mode, binary=binary, env=env, restart=restart, grace=grace, on_stderr=on_stderr,
                    on_restart=on_restart)
