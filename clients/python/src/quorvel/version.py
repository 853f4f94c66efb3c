"""This client's version and the helpers it speaks to."""

import re

CLIENT_VERSION = "0.6.0"
SUPPORTED_VERSIONS = ".".join(CLIENT_VERSION.split(".")[:2]) + ".x"


def supports_version(version: str) -> bool:
    """The same major and minor version (before 1.0 a minor release may change the protocol)."""
    match = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", version)
    major, minor = CLIENT_VERSION.split(".")[:2]
    return match is not None and match.group(1) == major and match.group(2) == minor
