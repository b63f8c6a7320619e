"""Helpers of the release's tests: the ZIP unpacked into a fresh folder outside the build tree,
and its programs run from there."""
import os
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))
from e2e_common import ROOT, WINE, check, finish, wait_for, windows_path, wine  # noqa: E402,F401


def unpack(zip_path, prefix="tovrel-release-"):
    """A fresh folder under the system's temporary folder holding the ZIP's files."""
    folder = tempfile.mkdtemp(prefix=prefix)
    if os.path.realpath(folder).startswith(os.path.realpath(ROOT) + os.sep):
        sys.exit(f"{folder} lies inside the source tree; set TMPDIR elsewhere")
    with zipfile.ZipFile(zip_path) as z:
        z.extractall(folder)
    return folder


def run_wine(args, cwd, timeout=60, env=None):
    """Runs a Windows console program under the project's prefix; (status, stdout, stderr). Its
    output goes to files, not pipes: a program it started (Node.js, another host) may hold them
    open after it ended or was stopped, and reading a pipe to its end would wait for that one."""
    env = dict(os.environ, **(env or {}), WINE_TIMEOUT=str(timeout))
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run([WINE] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read().decode("latin-1"), err.read().decode("latin-1")
