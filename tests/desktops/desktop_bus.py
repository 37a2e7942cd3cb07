#!/usr/bin/python3
"""Screenshots, keys and pointer motion for the headless GNOME Shell and KWin of the desktop tests,
over the compositor's session bus.

  desktop_bus.py gnome|kwin

Reads one command a line on standard input and answers each with one line, "ok ..." or
"error ...", over one D-Bus connection for the whole run (mutter ends a remote desktop session
when the connection that made it goes):
  shot FILE [cursor]       the whole desktop as a PNG in buffer pixels, the cursor drawn in when
                           asked
  key CODE                 (gnome) press and release the evdev key CODE (1 is Escape, 30 is A)
  move DX DY               (gnome) move the pointer by DX, DY logical pixels
  scale N                  (gnome) every monitor at scale N, in its current mode; answers
                           with the scales the monitors then have
KWin takes keys and the pointer from the X server it runs on (xdotool).
"""
import os
import struct
import sys
import zlib

import dbus


def write_png(path, width, height, rows):
    """rows: one bytes object of RGB triples per row."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    raw = b"".join(b"\0" + row for row in rows)
    with open(path + ".tmp", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 1)))
        f.write(chunk(b"IEND", b""))
    os.rename(path + ".tmp", path)


class Gnome:
    def __init__(self, bus):
        # The shell answers screenshot requests only from the screenshot tool's own name.
        if bus.request_name("org.gnome.Screenshot") != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
            sys.exit("desktop_bus: cannot own org.gnome.Screenshot")
        name = "org.gnome.Mutter.RemoteDesktop"
        path = bus.get_object(name, "/org/gnome/Mutter/RemoteDesktop").CreateSession(
            dbus_interface=name)
        self.session = dbus.Interface(bus.get_object(name, path), name + ".Session")
        self.session.Start()
        self.bus = bus
        self.shell = dbus.Interface(
            bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot"),
            "org.gnome.Shell.Screenshot")

    def shot(self, path, cursor):
        done, used = self.shell.Screenshot(cursor, False, path)
        return done, str(used)

    def key(self, code):
        self.session.NotifyKeyboardKeycode(dbus.UInt32(code), True)
        self.session.NotifyKeyboardKeycode(dbus.UInt32(code), False)

    def move(self, dx, dy):
        self.session.NotifyPointerMotionRelative(float(dx), float(dy))

    def scale(self, scale):
        """Lays the monitors left to right, top-aligned (mutter's layout here counts in
        buffer pixels), each at the scale."""
        name = "org.gnome.Mutter.DisplayConfig"
        config = dbus.Interface(self.bus.get_object(name, "/org/gnome/Mutter/DisplayConfig"), name)
        serial, monitors, _, _ = config.GetCurrentState()
        logical, x = [], 0
        for identity, modes, _ in monitors:
            mode = next(m for m in modes if m[6].get("is-current", False))
            logical.append(dbus.Struct((dbus.Int32(x), dbus.Int32(0), dbus.Double(scale),
                                        dbus.UInt32(0), not logical,
                                        [dbus.Struct((identity[0], mode[0], dbus.Dictionary({}, signature="sv")))]),
                                       signature=None))
            x += int(mode[1])
        # 1: for now, without asking the user to keep it.
        config.ApplyMonitorsConfig(serial, dbus.UInt32(1), logical,
                                   dbus.Dictionary({}, signature="sv"))
        # The scales mutter now has, as it reports them.
        return " ".join(str(float(m[2])) for m in config.GetCurrentState()[2])


class Kwin:
    def __init__(self, bus):
        self.bus = bus

    def shot(self, path, cursor):
        # The image comes down a pipe as raw rows; the reply says their size and QImage format.
        # A proxy for each: KWin takes its name a moment after its socket is up, and the
        # screenshots fail until then.
        screenshot = dbus.Interface(self.bus.get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                                    "org.kde.KWin.ScreenShot2")
        read_end, write_end = os.pipe()
        try:
            reply = screenshot.CaptureWorkspace(
                {"include-cursor": cursor, "native-resolution": True}, dbus.types.UnixFd(write_end))
        except dbus.DBusException:
            os.close(read_end)
            raise
        finally:
            os.close(write_end)
        data = bytearray()
        with os.fdopen(read_end, "rb") as pipe:
            while chunk := pipe.read(1 << 20):
                data += chunk
        width, height, stride = int(reply["width"]), int(reply["height"]), int(reply["stride"])
        # 4, 5 and 6 (RGB32, ARGB32 and its premultiplied form) are 0xAARRGGBB words, here
        # little-endian; the desktop is opaque, so premultiplying changed nothing.
        if int(reply["format"]) not in (4, 5, 6) or len(data) < stride * height:
            return False, "format %d, %d bytes for %dx%d" % (reply["format"], len(data), width, height)
        rows = []
        for y in range(height):
            bgra = data[y * stride:y * stride + 4 * width]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = bgra[2::4], bgra[1::4], bgra[0::4]
            rows.append(bytes(rgb))
        write_png(path, width, height, rows)
        return True, path


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("gnome", "kwin"):
        sys.exit("usage: desktop_bus.py gnome|kwin")
    bus = dbus.SessionBus()
    desktop = (Gnome if sys.argv[1] == "gnome" else Kwin)(bus)
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if words[0] == "shot":
                done, said = desktop.shot(words[1], words[2:] == ["cursor"])
                answer = ("ok " if done else "error ") + said
            elif words[0] == "key" and hasattr(desktop, "key"):
                desktop.key(int(words[1]))
                answer = "ok"
            elif words[0] == "move" and hasattr(desktop, "move"):
                desktop.move(words[1], words[2])
                answer = "ok"
            elif words[0] == "scale" and hasattr(desktop, "scale"):
                answer = "ok " + desktop.scale(float(words[1]))
            else:
                answer = "error unknown command: " + line.strip()
        except (dbus.DBusException, IndexError, ValueError, OSError) as e:
            answer = "error " + str(e).replace("\n", " ")
        print(answer, flush=True)


main()
