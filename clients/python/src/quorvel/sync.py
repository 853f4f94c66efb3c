"""The clients for scripts without an event loop: each call waits for its
answer, on a loop that runs in a thread of its own."""

import asyncio
import queue
import threading
from typing import Any, Coroutine, Iterator, Optional

from .lines import ObserverEvent
from .observer import Observer
from .scribe import PasteResult, Ready, Scribe, Snapshot
from .supervisor import StopResult


class _Loop:
    def __init__(self) -> None:
        self.loop = asyncio.new_event_loop()
        threading.Thread(target=self.loop.run_forever, daemon=True).start()

    def run(self, coroutine: Coroutine) -> Any:
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result()

    def close(self) -> None:
        self.loop.call_soon_threadsafe(self.loop.stop)


def observe_sync(title: str, token: str, mode: str, **options) -> Iterator[ObserverEvent]:
    """The observer's events until it ends (raises QuorvelEnded as the async one does);
    closing the generator stops it."""
    runner = _Loop()
    events: "queue.Queue[Any]" = queue.Queue()
    done = object()

    async def start() -> Observer:
        return Observer(title, token, mode, **options)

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
    """The dictation helper, each command waiting for its reply. Use it as a
    context manager, or call stop()."""

    def __init__(self, **options) -> None:
        self._runner = _Loop()

        async def start() -> Scribe:
            return Scribe(**options)

        self._scribe: Scribe = self._runner.run(start())

    def ready(self, timeout: Optional[float] = 10.0) -> Ready:
        async def wait() -> Ready:
            return await asyncio.wait_for(asyncio.shield(self._scribe.ready), timeout)

        return self._runner.run(wait())

    def snapshot(self) -> Snapshot:
        return self._runner.run(self._scribe.snapshot())

    def set_clipboard(self, text: str) -> None:
        self._runner.run(self._scribe.set_clipboard(text))

    def paste_chord(self, submit: bool = False, chord: Optional[str] = None, confirm: bool = False) -> PasteResult:
        return self._runner.run(self._scribe.paste_chord(submit, chord, confirm))

    def set_trigger(self, key: Optional[str]) -> None:
        self._runner.loop.call_soon_threadsafe(self._scribe.set_trigger, key)

    def stop(self) -> StopResult:
        try:
            return self._runner.run(self._scribe.stop())
        finally:
            self._runner.close()

    def __enter__(self) -> "SyncScribe":
        return self

    def __exit__(self, *exc_info) -> None:
        self.stop()
