"""What an item's bus traffic was, from `dbus-monitor --pcap`: the signals it
sent, the property reads it answered and the bytes of its replies."""

import struct

DLT_DBUS = 231
METHOD_CALL, METHOD_RETURN, ERROR, SIGNAL = 1, 2, 3, 4
FIELDS = {1: "path", 2: "interface", 3: "member", 4: "error", 5: "reply_serial", 6: "destination", 7: "sender",
          8: "signature"}
# Signals a burst of which is one change: those less than this far apart.
BURST_S = 0.1


def _align(offset, n):
    return (offset + n - 1) // n * n


def _header(data):
    """The type, serial, length and header fields of one D-Bus message."""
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
            break  # a field this reader does not know ends the fields it can read
        if code in FIELDS:
            fields[FIELDS[code]] = value
    return kind, serial, _align(end, 8) + body, fields


def messages(path):
    """(time, type, serial, length, fields) of each message in a pcap file."""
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
        kind, serial, length, fields = _header(payload)
        if length != captured:
            raise ValueError(f"a message of {captured} bytes in {path} reads as one of {length}")
        found.append((seconds + fraction * scale, kind, serial, length, fields))
    return found


def summary(path, item_names):
    """The item's traffic in the capture: {seconds, changes, signals, reads, read_bytes, messages, bytes}.
    `item_names`: the item's unique name and the names it owns. A change is a burst of its signals."""
    found = messages(path)
    unique = item_names[0]
    calls, replies = {}, []
    signal_times, total_messages, total_bytes = [], 0, 0
    for when, kind, serial, length, fields in found:
        to_item = fields.get("destination") in item_names
        from_item = fields.get("sender") == unique
        if to_item or from_item:
            total_messages += 1
            total_bytes += length
        if kind == SIGNAL and from_item and fields.get("interface") == "org.kde.StatusNotifierItem":
            signal_times.append(when)
        elif kind == METHOD_CALL and to_item and fields.get("interface") == "org.freedesktop.DBus.Properties":
            calls[(fields.get("sender"), serial)] = fields.get("member")
        elif kind in (METHOD_RETURN, ERROR) and from_item:
            replies.append((fields.get("destination"), fields.get("reply_serial"), length))
    read_bytes = [length for destination, serial, length in replies if (destination, serial) in calls]
    changes, last = 0, None
    for when in signal_times:
        if last is None or when - last > BURST_S:
            changes += 1
        last = when
    span = found[-1][0] - found[0][0] if len(found) > 1 else 0
    return {"seconds": span, "changes": changes, "signals": len(signal_times), "reads": len(calls),
            "read_bytes": sum(read_bytes), "messages": total_messages, "bytes": total_bytes,
            "members": sorted(set(calls.values()))}
