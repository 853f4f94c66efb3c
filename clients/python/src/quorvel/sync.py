"""The clients for scripts without an event loop: each call waits for its
answer, on a loop that runs in a thread of its own."""

import asyncio
import concurrent.futures
import queue
import threading
from typing import Any, Callable, Coroutine, Dict, Iterator, Optional

from .errors import QuorvelError
from .lines import ObserverEvent
from .observer import Mode, Observer
from .scribe import PasteResult, Ready, Scribe, ScribeEvent, Snapshot, Started
from .supervisor import Ending, RestartPolicy, StopGrace, StopResult

__all__ = ["SyncScribe", "observe_sync"]

RestartCallback = Callable[[Optional[int], Optional[str], float], None]


class _Loop:
    def __init__(self) -> None:
        self.loop = asyncio.new_event_loop()
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

    def run(self, coroutine: Coroutine, timeout: Optional[float] = None, what: str = "") -> Any:
        future = asyncio.run_coroutine_threadsafe(coroutine, self.loop)
        try:
            return future.result(timeout)
        except concurrent.futures.TimeoutError:
            future.cancel()
            # The same error as every other late answer: a QuorvelError with its code.
            raise QuorvelError("timeout", "no %s within %g s" % (what, timeout)) from None

    def close(self) -> None:
        self.loop.call_soon_threadsafe(self.loop.stop)


def observe_sync(title: str, token: str, mode: Mode, *, binary: Optional[str] = None,
                 env: Optional[Dict[str, str]] = None, restart: Optional[RestartPolicy] = None,
                 grace: Optional[StopGrace] = None, on_stderr: Optional[Callable[[str], None]] = None,
                 on_restart: Optional[RestartCallback] = None) -> Iterator[ObserverEvent]:
    """The observer's events until it ends (raises QuorvelEnded as the async one does);
    closing the generator stops it."""
    runner = _Loop()
    events: "queue.Queue[Any]" = queue.Queue()
    done = object()

    async def start() -> Observer:
        return Observer(title, token, mode, binary=binary, env=env, restart=restart, grace=grace,
                        on_stderr=on_stderr, on_restart=on_restart)

    observer = runner.run(start())

    async def pump() -> None:
        try:
            async for event in observer:
                events.put(event)
            events.put(done)
        except Exception as error:  # handed to the caller's thread
            events.put(error)

    asyncio.run_coroutine_threadsafe(pump(), runner.loop)
    try:
        while True:
            item = events.get()
            if item is done:
                return
            if isinstance(item, Exception):
                raise item
            yield item
    finally:
        runner.run(observer.stop())
        runner.close()


class SyncScribe:
    """The dictation helper, each command waiting for its reply; its events
    (keys, the trigger's binding, ...) from `events()`. Use it as a context
    manager, or call stop()."""

    def __init__(self, *, binary: Optional[str] = None, env: Optional[Dict[str, str]] = None,
                 restart: Optional[RestartPolicy] = None, grace: Optional[StopGrace] = None,
                 on_stderr: Optional[Callable[[str], None]] = None,
                 on_restart: Optional[RestartCallback] = None,
                 reply_timeout: float = 5.0, start_timeout: float = 10.0) -> None:
        self._runner = _Loop()
        self._events: "queue.Queue[Optional[ScribeEvent]]" = queue.Queue()

        async def start() -> Scribe:
            helper = Scribe(binary=binary, env=env, restart=restart, grace=grace, on_stderr=on_stderr,
                            on_event=self._events.put, on_restart=on_restart, reply_timeout=reply_timeout,
                            start_timeout=start_timeout)
            # The end of the events, for a caller iterating them.
            helper.ended.add_done_callback(lambda _: self._events.put(None))
            return helper

        self._scribe: Scribe = self._runner.run(start())

    def _wait(self, future: "asyncio.Future[Any]", timeout: Optional[float], what: str) -> Any:
        async def wait() -> Any:
            return await asyncio.shield(future)

        return self._runner.run(wait(), timeout, what)

    def started(self, timeout: Optional[float] = None) -> Started:
        """The first event: Ready, PermissionMissing or KeysUnavailable (the
        helper's own start timeout applies; `timeout` waits less)."""
        return self._wait(self._scribe.started, timeout, "first event")

    def ready(self, timeout: Optional[float] = 10.0) -> Ready:
        """Ready, once keys can be watched; QuorvelError "timeout" after `timeout`."""
        return self._wait(self._scribe.ready, timeout, "ready")

    def ended(self, timeout: Optional[float] = None) -> Ending:
        return self._wait(self._scribe.ended, timeout, "end")

    def events(self, timeout: Optional[float] = None) -> Iterator[ScribeEvent]:
        """The helper's events as they come, until it ends; with `timeout`,
        also ends after that long without one."""
        while True:
            try:
                event = self._events.get(timeout=timeout)
            except queue.Empty:
                return
            if event is None:
                self._events.put(None)  # for the next caller too
                return
            yield event

    def snapshot(self) -> Snapshot:
        return self._runner.run(self._scribe.snapshot())

    def set_clipboard(self, text: str) -> None:
        self._runner.run(self._scribe.set_clipboard(text))

    def paste_chord(self, submit: bool = False, chord: Optional[str] = None, confirm: bool = False) -> PasteResult:
        return self._runner.run(self._scribe.paste_chord(submit, chord, confirm))

    def _call(self, method: Callable[..., None], *args: Any) -> None:
        async def call() -> None:
            method(*args)

        self._runner.run(call())

    def set_trigger(self, key: Optional[str]) -> None:
        self._call(self._scribe.set_trigger, key)

    def arm_escape(self) -> None:
        self._call(self._scribe.arm_escape)

    def disarm_escape(self) -> None:
        self._call(self._scribe.disarm_escape)

    def arm_enter(self) -> None:
        self._call(self._scribe.arm_enter)

    def disarm_enter(self) -> None:
        self._call(self._scribe.disarm_enter)

    @property
    def pid(self) -> Optional[int]:
        return self._scribe.pid

    def stop(self) -> StopResult:
        try:
            return self._runner.run(self._scribe.stop())
        finally:
            self._runner.close()

    def __enter__(self) -> "SyncScribe":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.stop()
