"""What a host catches."""

import errno
from typing import Optional

from .supervisor import Ending


class QuorvelError(Exception):
    """A failed command. `code` is the helper's ("target_lost", "no_text_field",
    ...) or the client's own: "timeout" (no reply in time), "helper_exited"
    (the helper ended with the command unanswered), "not_running"."""

    def __init__(self, code: str, message: str) -> None:
        super().__init__(message)
        self.code = code


class QuorvelEnded(Exception):
    """The helper is over for a reason a host must see: it failed, crashed too
    often, or never started (then `code` is the system's, "ENOENT" or
    "EACCES", and `__cause__` its error)."""

    def __init__(self, ending: Ending) -> None:
        how = "signal %s" % ending.signal if ending.signal else "status %s" % ending.code
        last = ": %s" % ending.stderr[-1] if ending.stderr else ""
        started = ending.start_error
        self.code: Optional[str] = errno.errorcode.get(started.errno or 0) if started is not None else None
        if started is not None:
            message = "quorvel could not be started (%s)%s" % (self.code or "error", last)
        elif ending.reason == "gave-up":
            message = "quorvel crashed %d times in a row (last: %s)%s" % (ending.crashes, how, last)
        else:
            message = "quorvel ended (%s)%s" % (how, last)
        super().__init__(message)
        self.ending = ending
        self.__cause__ = started


class UnsupportedVersion(Exception):
    """The helper speaks a version this client does not."""

    def __init__(self, version: str, supported: str) -> None:
        super().__init__("quorvel %s is not supported by this client (%s)" % (version, supported))
        self.version = version
        self.supported = supported
