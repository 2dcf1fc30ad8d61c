"""CPU time by group of processes: each group a cgroup v1 `cpuacct` group of its
own, made here and removed at the end, so that threads and children that end
inside a window are counted. Where the hierarchy is not writable, the groups are
the processes placed in them and their living descendants, read from /proc:
threads and children that end are then lost, as the output says."""

import glob
import os
import time

CPUACCT = "/sys/fs/cgroup/cpuacct"


class CgroupAccounting:
    kind = f"cgroup v1 cpuacct groups under {CPUACCT}"

    def __init__(self):
        self.root = os.path.join(CPUACCT, f"velmora-bench-{os.getpid()}")
        os.mkdir(self.root)
        self.groups = []

    @staticmethod
    def available():
        return os.path.isdir(CPUACCT) and os.access(CPUACCT, os.W_OK)

    def _folder(self, group):
        folder = os.path.join(self.root, group)
        if group not in self.groups:
            os.mkdir(folder)
            self.groups.append(group)
        return folder

    def place(self, group, pid):
        """Moves process `pid` (all its threads) into `group`; its children to come go there too."""
        with open(os.path.join(self._folder(group), "cgroup.procs"), "w") as f:
            f.write(str(pid))

    def placer(self, group):
        """What a child runs before it starts its program, to start it inside `group`."""
        procs = os.path.join(self._folder(group), "cgroup.procs")

        def place_self():
            with open(procs, "w") as f:
                f.write(str(os.getpid()))
        return place_self

    def usage(self, group):
        """CPU seconds the group's processes used so far, those that ended too."""
        if group not in self.groups:
            return 0.0
        with open(os.path.join(self.root, group, "cpuacct.usage")) as f:
            return int(f.read()) / 1e9

    def members(self, group):
        if group not in self.groups:
            return []
        with open(os.path.join(self.root, group, "cgroup.procs")) as f:
            return [int(line) for line in f if line.strip()]

    def remove(self):
        """Removes every group; a process still inside one goes back to the top first."""
        for group in self.groups:
            folder = os.path.join(self.root, group)
            for _ in range(50):
                try:
                    os.rmdir(folder)
                    break
                except OSError:
                    for pid in self.members(group):
                        try:
                            with open(os.path.join(CPUACCT, "cgroup.procs"), "w") as f:
                                f.write(str(pid))
                        except OSError:
                            pass  # gone meanwhile
                    time.sleep(0.1)
        os.rmdir(self.root)


class ProcAccounting:
    kind = ("/proc of each group's processes and their living descendants, threads and children that end "
            "lost (no cpuacct groups)")

    def __init__(self):
        self.roots = {}

    def place(self, group, pid):
        self.roots.setdefault(group, []).append(pid)

    def placer(self, group):
        return None  # placed by PID once started: see BenchSession

    def usage(self, group):
        """On-CPU time of the living threads of the group's processes and their descendants, less those placed in
        a group of their own."""
        parents = _parents()
        others = {pid for name, pids in self.roots.items() if name != group for pid in pids}
        frontier = set(self.roots.get(group, []))
        found = set(frontier)
        while frontier:
            frontier = {pid for pid, parent in parents.items()
                        if parent in frontier and pid not in found and pid not in others}
            found |= frontier
        return sum(_on_cpu_ns(pid) for pid in found) / 1e9

    def members(self, group):
        return list(self.roots.get(group, []))

    def remove(self):
        pass


def _parents():
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    return parents


def _on_cpu_ns(pid):
    """The scheduler's count of a process's living threads (nanoseconds, not ticks: an item uses a few
    milliseconds a minute)."""
    total = 0
    for task in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(task) as f:
                total += int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended between the listing and the read
    return total


def accounting(prefer_proc=False):
    return CgroupAccounting() if CgroupAccounting.available() and not prefer_proc else ProcAccounting()
