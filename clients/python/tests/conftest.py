"""What the tests share: the real binary on the in-memory desktop, and small
stand-in helpers for what a real one does only when broken."""

import json
import os
import stat
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(REPO, "clients", "python", "src"))
BINARY = os.environ.get("QUORVEL_BINARY", os.path.join(REPO, "build", "quorvel"))


def on_desktop(example):
    return {"QUORVEL_PLATFORM": "sim", "QUORVEL_SIM": os.path.join(REPO, "examples", example)}


@pytest.fixture
def desktop_file(tmp_path):
    def write(description):
        path = tmp_path / "desktop.json"
        path.write_text(json.dumps(description))
        return {"QUORVEL_PLATFORM": "sim", "QUORVEL_SIM": str(path)}
    return write


@pytest.fixture
def fake_binary(tmp_path):
    def write(script):
        path = tmp_path / "quorvel"
        path.write_text("#!/bin/sh\n" + script + "\n")
        path.chmod(path.stat().st_mode | stat.S_IEXEC)
        return str(path)
    return write
