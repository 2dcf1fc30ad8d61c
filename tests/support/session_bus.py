"""The configuration of a private session bus for a test or a benchmark, as
tests/support/session-bus.conf gives it: no service folder of the machine's or
the user's, a listen address in the caller's own folder, and a service folder
only where the caller brings services."""

import os
from xml.sax.saxutils import escape

BASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session-bus.conf")


def write_config(path, listen, service_dir=None):
    """Writes the bus configuration to `path`, whole (a daemon running as
    another user may not read the checkout): it listens on `listen` and starts
    services from `service_dir` alone, if given. Returns `path`."""
    extra = f"  <listen>{escape(listen)}</listen>\n"
    if service_dir:
        extra += f"  <servicedir>{escape(service_dir)}</servicedir>\n"
    with open(BASE) as f:
        text = f.read().replace("</busconfig>", extra + "</busconfig>")
    with open(path, "w") as f:
        f.write(text)
    return path
