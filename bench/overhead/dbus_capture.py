"""The messages of a `dbus-monitor --pcap` capture, with the header fields the
bench's traffic counts need: type, serial, lengths, path, interface, member,
destination, sender, reply serial."""

import collections
import struct

DLT_DBUS = 231
METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4
FIELDS = {1: "path", 2: "interface", 3: "member", 4: "error", 5: "reply_serial", 6: "destination", 7: "sender",
          8: "signature"}

# `length`: the whole message; `body`: its body alone; `fields`: by name.
Message = collections.namedtuple("Message", "time kind serial length body fields")


def _align(offset, n):
    return (offset + n - 1) // n * n


def _header(data):
    """The type, serial, whole length, body length and header fields of one message."""
    order = "<" if data[0:1] == b"l" else ">"
    kind = data[1]
    body, serial, fields_length = struct.unpack_from(order + "III", data, 4)
    fields = {}
    offset, end = 16, 16 + fields_length
    while offset < end:
        offset = _align(offset, 8)
        code = data[offset]
        signature_length = data[offset + 1]
        signature = data[offset + 2:offset + 2 + signature_length].decode()
        offset += 3 + signature_length
        if signature in ("s", "o"):
            offset = _align(offset, 4)
            (length,) = struct.unpack_from(order + "I", data, offset)
            value = data[offset + 4:offset + 4 + length].decode(errors="replace")
            offset += 5 + length
        elif signature == "g":
            length = data[offset]
            value = data[offset + 1:offset + 1 + length].decode()
            offset += 2 + length
        elif signature == "u":
            offset = _align(offset, 4)
            (value,) = struct.unpack_from(order + "I", data, offset)
            offset += 4
        else:
            raise ValueError(f"a header field of type {signature!r}")
        if code in FIELDS:
            fields[FIELDS[code]] = value
    return kind, serial, _align(end, 8) + body, body, fields


def messages(path):
    """Each whole message of the capture at `path`, in order. A message whose
    length reads differently from the capture's is refused (ValueError): the
    counts would be wrong."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 24:
        return []
    magic = struct.unpack_from("<I", data, 0)[0]
    order = "<" if magic in (0xa1b2c3d4, 0xa1b23c4d) else ">"
    scale = 1e-9 if magic in (0xa1b23c4d, 0x4d3cb2a1) else 1e-6
    if struct.unpack_from(order + "I", data, 20)[0] != DLT_DBUS:
        raise ValueError(f"{path} is not a capture of D-Bus messages")
    found, offset = [], 24
    while offset + 16 <= len(data):
        seconds, fraction, captured, _ = struct.unpack_from(order + "IIII", data, offset)
        payload = data[offset + 16:offset + 16 + captured]
        offset += 16 + captured
        if len(payload) < captured or captured < 16:
            break  # the capture ended inside a message
        kind, serial, length, body, fields = _header(payload)
        if length != captured:
            raise ValueError(f"a message of {captured} bytes in {path} reads as one of {length}")
        found.append(Message(seconds + fraction * scale, kind, serial, length, body, fields))
    return found
