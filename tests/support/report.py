"""Sessions side by side, and one line per case."""

from concurrent.futures import ThreadPoolExecutor


def run_sessions(names, run):
    """Runs run(name) for every session name at once; returns their cases as
    ("session.case", errors) pairs, in the order of the names."""
    with ThreadPoolExecutor(max(1, len(names))) as pool:
        sessions = list(pool.map(lambda name: (name, run(name)), names))
    return [(f"{name}.{case}", errors) for name, cases in sessions for case, errors in cases]


def report_cases(results):
    """Prints a line per case with its errors below it, then the closing
    count; returns the exit status, 1 when any case failed (or none ran)."""
    failed = 0
    for name, errors in results:
        print(f"[{'  OK  ' if not errors else 'FAILED'}] {name}")
        for error in errors:
            print("    " + error.replace("\n", "\n    "))
        failed += bool(errors)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed or not results else 0
