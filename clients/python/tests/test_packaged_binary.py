import os
import stat

import pytest

from quorvel import default_binary
from quorvel.packaged_binary import packaged_binary


def helper_in(folder, mode):
    path = folder / "_bin" / "quorvel"
    path.parent.mkdir(parents=True)
    path.write_text("#!/bin/sh\n")
    path.chmod(mode)
    return str(path)


@pytest.mark.parametrize("system,machine,mode,found", [
    ("linux", "x86_64", 0o755, True),
    ("linux", "aarch64", 0o755, False),   # built for x86_64 only
    ("darwin", "x86_64", 0o755, False),
    ("linux", "x86_64", 0o644, False),    # installed without its mode: PATH's instead
])
def test_the_helper_inside_the_wheel(tmp_path, system, machine, mode, found):
    path = helper_in(tmp_path, mode)
    assert packaged_binary(tmp_path, system, machine) == (path if found else None)


def test_a_source_checkout_carries_no_helper_so_paths_is_taken():
    assert default_binary() == "quorvel"
