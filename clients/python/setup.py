"""The wheel is a platform wheel when the helper is inside it (scripts/check
puts it at src/quorvel/_bin/quorvel): it runs on x86_64 Linux with glibc 2.34
or later. Without it, a pure wheel that runs ``quorvel`` from PATH."""

from pathlib import Path

from setuptools import setup

try:
    from setuptools.command.bdist_wheel import bdist_wheel
except ImportError:  # setuptools before 70
    from wheel.bdist_wheel import bdist_wheel

HELPER = Path(__file__).parent / "src" / "quorvel" / "_bin" / "quorvel"


class PlatformWheel(bdist_wheel):
    def finalize_options(self):
        super().finalize_options()
        if HELPER.exists():
            self.root_is_pure = False

    def get_tag(self):
        if not HELPER.exists():
            return super().get_tag()
        # Any Python 3: the package is Python, the helper a program of its own.
        return "py3", "none", "manylinux_2_34_x86_64"


setup(cmdclass={"bdist_wheel": PlatformWheel})
