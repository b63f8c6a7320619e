"""Helpers of the launcher's end-to-end tests: Windows paths under Wine, starting programs
through scripts/wine, checks and their summary."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE = os.path.join(ROOT, "scripts", "wine")

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)
    return ok


def finish(scratch=None):
    """Ends the test; its scratch folder goes unless something failed."""
    print(f"{len(failures)} failed")
    if scratch and not failures:
        shutil.rmtree(scratch, ignore_errors=True)
    sys.exit(1 if failures else 0)


def scratch_dir(base):
    """A folder of this run's own under base: runs of the same test may overlap."""
    os.makedirs(base, exist_ok=True)
    return tempfile.mkdtemp(prefix="run-", dir=os.path.abspath(base))


def windows_path(path):
    """Wine's drive Z: is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(args, cwd, display="null", timeout=30, env=None):
    """Runs a Windows program under the project's prefix, with `env` added to the environment;
    (exit status, seconds)."""
    env = dict(os.environ, **(env or {}), WINE_DISPLAY=display, WINE_TIMEOUT=str(timeout))
    start = time.monotonic()
    status = subprocess.run([WINE] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL).returncode
    return status, time.monotonic() - start


def wait_for(path, seconds=20.0):
    """The file's bytes once it exists (it is written whole, then renamed), or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                return f.read()
        time.sleep(0.02)
    return None


def ready_prefix(display="null"):
    """The ready prefix of that display variant under the Wine that scripts/wine is told to use,
    for a test to copy; says which Wine and which prefix. Ends the test when there is none."""
    env = dict(os.environ, WINE_DISPLAY=display)
    ask = lambda option: subprocess.run([WINE, option], env=env, stdin=subprocess.DEVNULL,
                                        capture_output=True, text=True).stdout.strip()
    prefix, version = ask("--prefix"), ask("--version")
    if not os.path.isfile(os.path.join(prefix, ".ready")):
        sys.exit(f"no ready prefix ({prefix!r}): run scripts/wine --server start")
    print(f"under {version}, a copy of {prefix}")
    return prefix


def stop_prefix(display):
    """Ends whatever still runs in the prefix of that display variant (a blocked dialog), under
    the Wine that scripts/wine is told to use."""
    subprocess.run([WINE, "--server", "kill"], env=dict(os.environ, WINE_DISPLAY=display),
                   stdin=subprocess.DEVNULL)


def link(source, target):
    """A second name for the same file where the file system allows (the programs are large)."""
    os.makedirs(os.path.dirname(target), exist_ok=True)
    try:
        os.link(source, target)
    except OSError:
        shutil.copy(source, target)
