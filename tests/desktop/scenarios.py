"""The desktop tests' runner: each scenario by name, PASS or FAIL with the
time it took, one failing scenario not stopping the others."""

import time


def run(scenarios, only="", failures=(Exception,), check_after=None):
    """Runs each (name, function) pair, or only those named (a comma-separated
    list); a scenario
    fails by raising one of `failures`, or when `check_after()` (called after
    it) raises one. The number that failed."""
    failed = 0
    wanted = set(only.split(",")) if only else None
    for name, scenario in scenarios:
        if wanted and name not in wanted:
            continue
        started = time.monotonic()
        try:
            done = scenario()
            if check_after:
                check_after(done)
            print("PASS %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
        except failures as failure:
            failed += 1
            print("FAIL %s: %s" % (name, failure), flush=True)
    return failed
