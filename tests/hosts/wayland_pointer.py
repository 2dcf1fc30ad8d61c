"""A pointer for a headless Wayland compositor, over the virtual-pointer protocol.

The headless backend has no input devices, so clients never get a pointer. A
virtual pointer is a real input device to the compositor: the seat gains the
pointer capability and clients receive motion and button events as from a
mouse. Only the few requests needed to move and click are spoken here, straight
on the wire (the Wayland wire format is fixed-size words and padded strings).
"""

import os
import socket
import struct
import time

BTN_LEFT = 0x110
BTN_RIGHT = 0x111

_DISPLAY = 1
_REGISTRY = 2
_SYNC = 3
_MANAGER = 4
_POINTER = 5
_MANAGER_INTERFACE = "zwlr_virtual_pointer_manager_v1"


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)


class VirtualPointer:
    def __init__(self, runtime_dir, display, width, height):
        self._width = width
        self._height = height
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(5)
        self._sock.connect(os.path.join(runtime_dir, display))
        self._buffer = b""
        self._send(_DISPLAY, 1, struct.pack("=I", _REGISTRY))  # get_registry
        manager = self._find_global(_MANAGER_INTERFACE)
        if manager is None:
            raise RuntimeError(f"the compositor offers no {_MANAGER_INTERFACE}")
        name, version = manager
        self._send(_REGISTRY, 0, struct.pack("=I", name) + _string(_MANAGER_INTERFACE) +
                   struct.pack("=II", min(version, 1), _MANAGER))  # bind
        # create_virtual_pointer on the default seat
        self._send(_MANAGER, 0, struct.pack("=II", 0, _POINTER))
        self._roundtrip()

    def close(self):
        self._sock.close()

    def click(self, x, y, button):
        """Moves to (x, y) in layout pixels and presses and releases `button`,
        as a mouse sends them: motion, a frame, a press, a frame, a release."""
        self._move(x, y)
        self._roundtrip()
        time.sleep(0.1)
        for state in (1, 0):
            self._send(_POINTER, 2, struct.pack("=III", self._now(), button, state))
            self._send(_POINTER, 4)
            self._roundtrip()
            time.sleep(0.05)

    def move(self, x, y):
        self._move(x, y)
        self._roundtrip()

    def _move(self, x, y):
        self._send(_POINTER, 1, struct.pack("=IIIII", self._now(), x, y, self._width, self._height))
        self._send(_POINTER, 4)  # frame

    @staticmethod
    def _now():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    def _send(self, obj, opcode, payload=b""):
        self._sock.sendall(struct.pack("=II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    def _events(self):
        while True:
            while len(self._buffer) >= 8:
                obj, word = struct.unpack_from("=II", self._buffer)
                size = word >> 16
                if len(self._buffer) < size:
                    break
                payload = self._buffer[8:size]
                self._buffer = self._buffer[size:]
                if obj == _DISPLAY and word & 0xFFFF == 0:
                    _, code = struct.unpack_from("=II", payload)
                    message = payload[12:12 + struct.unpack_from("=I", payload, 8)[0] - 1].decode()
                    raise RuntimeError(f"Wayland error {code}: {message}")
                yield obj, word & 0xFFFF, payload
            data = self._sock.recv(65536)
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self._buffer += data

    def _roundtrip(self):
        self._send(_DISPLAY, 0, struct.pack("=I", _SYNC))  # sync
        for obj, _, _ in self._events():
            if obj == _SYNC:
                return

    def _find_global(self, interface):
        self._send(_DISPLAY, 0, struct.pack("=I", _SYNC))
        found = None
        for obj, opcode, payload in self._events():
            if obj == _SYNC:
                return found
            if obj == _REGISTRY and opcode == 0:
                name, length = struct.unpack_from("=II", payload)
                offered = payload[8:8 + length - 1].decode()
                if offered == interface:
                    found = (name, struct.unpack_from("=I", payload, 8 + length + (-length % 4))[0])
        return found
