"""A desktop session of its own for one host: a temporary HOME and runtime
folder, a private session bus, and every program started as an ordinary user.

Compositors and panels refuse root or behave differently under it, so when the
rig runs as root, each program runs as `nobody` inside folders that only this
session owns. Every process started here, and every process those leave
behind (bus-activated services, plugin wrappers), is ended by PID at the end.
"""

import ctypes
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import session_bus


def wait_until(condition, timeout, interval=0.05):
    """Polls `condition` until it gives a true value (returned) or `timeout` seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def _children():
    """Each process's parent, from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        parents[int(entry)] = int(stat[stat.rindex(")") + 2:].split()[1])
    return parents


def _descendants(pids):
    parents = _children()
    found = set()
    frontier = set(pids)
    while frontier:
        frontier = {pid for pid, parent in parents.items() if parent in frontier and pid not in found}
        found |= frontier
    return found


def _adopt_orphans():
    """Makes this process the parent of every orphan below it (PR_SET_CHILD_SUBREAPER),
    so that what a panel leaves behind can be found and reaped here."""
    ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)


class Session:
    def __init__(self, name):
        _adopt_orphans()
        self.root = tempfile.mkdtemp(prefix=f"velmora-{name}.")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        self.config = os.path.join(self.home, ".config")
        os.makedirs(self.config)
        os.makedirs(self.runtime, mode=0o700)
        self._as_root = os.geteuid() == 0
        if self._as_root:
            user = pwd.getpwnam("nobody")
            self.uid, self.gid = user.pw_uid, user.pw_gid
        else:
            self.uid, self.gid = os.getuid(), os.getgid()
        self._processes = []
        self._logs = {}
        self.env = {
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LANG": "C.UTF-8",
            # No accessibility bus: GTK and Qt would start one of their own.
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "QT_ACCESSIBILITY": "0",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.bus = None

    def write_file(self, relative, text):
        path = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def copy_in(self, path):
        """A copy of the file or folder at `path` inside the session, where its
        user can run it wherever the checkout is (a build under /root is not
        theirs to read)."""
        copy = os.path.join(self.root, os.path.basename(path))
        if os.path.isdir(path):
            shutil.copytree(path, copy, symlinks=True)
        else:
            shutil.copy2(path, copy)
        return copy

    def _hand_over(self):
        """Gives every file of the session to its user."""
        if not self._as_root:
            return
        for folder, dirs, files in os.walk(self.root):
            os.chown(folder, self.uid, self.gid)
            for name in files:
                os.chown(os.path.join(folder, name), self.uid, self.gid)

    def start(self, name, argv, env=None, pass_fds=()):
        """Starts `argv` as the session's user; its output goes to a log file."""
        self._hand_over()
        prefix = ["setpriv", "--pdeathsig", "TERM"]
        if self._as_root:
            prefix += [f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups"]
        log_path = os.path.join(self.root, f"{name}.log")
        log = open(log_path, "ab")
        process = subprocess.Popen(prefix + list(argv), env={**self.env, **(env or {})}, cwd=self.home,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   pass_fds=pass_fds, preexec_fn=self.before_exec(name))
        log.close()
        self._processes.append((name, process))
        self._logs[process.pid] = log_path
        return process

    def before_exec(self, name):
        """What the child that becomes the program `name` runs before it starts
        it (as root, before setpriv): nothing here; a benchmark places it in
        its accounting group."""
        return None

    def run(self, argv, env=None, timeout=10):
        """Runs a short command as the session's user; its output as text."""
        prefix = ["setpriv"]
        if self._as_root:
            prefix += [f"--reuid={self.uid}", f"--regid={self.gid}", "--clear-groups"]
        result = subprocess.run(prefix + list(argv), env={**self.env, **(env or {})}, cwd=self.home,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout)
        return result

    def log(self, process):
        try:
            with open(self._logs[process.pid], errors="replace") as f:
                return f.read()[-4000:]
        except OSError:
            return ""

    def start_bus(self, services=()):
        """A private session bus listening inside the runtime folder. It starts
        only `services`, the machine's own service files of those names, never
        another service of the machine's or the user's."""
        address = f"unix:path={os.path.join(self.runtime, 'bus')}"
        service_dir = os.path.join(self.root, "services")
        os.makedirs(service_dir)
        for name in services:
            shutil.copy(f"/usr/share/dbus-1/services/{name}.service", service_dir)
        config = session_bus.write_config(os.path.join(self.root, "bus.conf"), address, service_dir)
        self.bus = self.start("dbus-daemon", ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"])
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        if not wait_until(lambda: os.path.exists(os.path.join(self.runtime, "bus")), 10):
            raise RuntimeError("the session bus did not start: " + self.log(self.bus))

    def name_has_owner(self, name):
        reply = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                          "org.freedesktop.DBus.NameHasOwner", f"string:{name}"])
        return "boolean true" in reply.stdout

    def get_property(self, service, path, interface, name):
        reply = self.run(["dbus-send", "--session", "--print-reply=literal", f"--dest={service}", path,
                          "org.freedesktop.DBus.Properties.Get", f"string:{interface}", f"string:{name}"])
        if reply.returncode != 0:
            return None
        text = reply.stdout.strip()
        for kind in ("variant", "string"):
            if text.startswith(kind):
                text = text[len(kind):].strip()
        return text

    def end(self, process):
        """Ends `process` and whatever it left behind, by PID."""
        self._end([process])
        self._processes = [(n, p) for n, p in self._processes if p is not process]

    def _end(self, processes):
        started = {p.pid for p in processes if p.poll() is None}
        left = _descendants({p.pid for p in processes})
        for process in processes:
            if process.poll() is None:
                process.terminate()
        for process in processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        for pid in left - started:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for pid in left - started:
            if not wait_until(lambda: not os.path.exists(f"/proc/{pid}") or _is_zombie(pid), 5):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass  # not an orphan of ours: its own parent reaps it

    def close(self):
        # Clients first, the bus last, so that nothing is activated anew meanwhile.
        for _, process in reversed(self._processes):
            self._end([process])
        self._processes = []
        shutil.rmtree(self.root, ignore_errors=True)


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            stat = f.read()
    except OSError:
        return True
    return stat[stat.rindex(")") + 2] == "Z"
