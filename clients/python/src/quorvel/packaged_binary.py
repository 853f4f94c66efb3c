"""The helper this package carries for the machine it runs on, so that a host
needs no configuration: ``quorvel/_bin/quorvel`` in the platform wheel."""

import os
import platform
import sys
from pathlib import Path
from typing import Optional

__all__ = ["default_binary", "packaged_binary"]

# The machines the wheel's helper is built for: (sys.platform, machine).
PACKAGED_FOR = {("linux", "x86_64")}


def packaged_binary(folder: Optional[Path] = None, system: str = sys.platform,
                    machine: str = platform.machine()) -> Optional[str]:
    """The packaged helper in ``folder`` (this package's), or None where the
    wheel carries none for this machine or it is not executable."""
    if (system, machine) not in PACKAGED_FOR:
        return None
    candidate = (folder or Path(__file__).resolve().parent) / "_bin" / "quorvel"
    return str(candidate) if os.access(candidate, os.X_OK) and candidate.is_file() else None


def default_binary() -> str:
    """The helper a host runs when it names none: the packaged one, else
    ``quorvel`` on PATH."""
    return packaged_binary() or "quorvel"
