"""Where a folder's file system is mounted: monitors that show a volume's
usage (i3status's and waybar's disk, conky's fs_used_perc) want the mount
point, and print nothing for a folder that is not one."""

import os


def mount_point(path):
    """The mount point that holds `path`: its deepest ancestor on the same device
    whose parent is on another one (or the root)."""
    path = os.path.realpath(path)
    device = os.stat(path).st_dev
    while path != "/":
        parent = os.path.dirname(path)
        if os.stat(parent).st_dev != device:
            break
        path = parent
    return path
