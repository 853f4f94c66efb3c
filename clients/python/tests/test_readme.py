import os

from conftest import REPO


def test_the_readme_shows_the_examples_as_they_are():
    with open(os.path.join(REPO, "README.md")) as f:
        readme = f.read()
    for example in ("live.py", "scribe.py"):
        with open(os.path.join(REPO, "clients", "python", "examples", example)) as f:
            assert "```python\n" + f.read() + "```" in readme, example
