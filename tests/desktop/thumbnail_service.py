#!/usr/bin/python3
# thumbnail_service.py THUMBNAILER FILE...: asks the session's thumbnail service for the "normal"
# thumbnail of each FILE and checks that the service cached exactly the picture THUMBNAILER
# itself makes. Ready and Error signals go to the caller only, so this one connection both
# queues and listens. Exits 1 when any file got no thumbnail or a different one.
import hashlib
import os
import subprocess
import sys
import tempfile

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import Gio, GLib, GdkPixbuf

SERVICE = "org.freedesktop.thumbnails.Thumbnailer1"
OBJECT = "/org/freedesktop/thumbnails/Thumbnailer1"
NORMAL_SIZE = 128

thumbnailer, files = sys.argv[1], sys.argv[2:]
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def wait_for_service():
    # A busy machine can take well over ten seconds to start tumblerd; waiting longer costs nothing when it is quick.
    for _ in range(600):
        owned = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "NameHasOwner", GLib.Variant("(s)", (SERVICE,)), None,
                              Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        if owned:
            return
        GLib.usleep(100000)
    sys.exit("the thumbnail service never appeared on the bus")


def queue(uri, mime):
    """The service's answer for one file: None when ready, else its error message."""
    loop = GLib.MainLoop()
    answer = {"handle": None}

    def on_signal(connection, sender, path, interface, name, parameters):
        values = parameters.unpack()
        if values[0] != answer["handle"]:
            return
        if name == "Ready" and uri in values[1]:
            answer.setdefault("outcome", None)
        elif name == "Error" and uri in values[1]:
            answer.setdefault("outcome", values[3])
        elif name == "Finished":
            loop.quit()

    subscription = bus.signal_subscribe(None, SERVICE, None, OBJECT, None, Gio.DBusSignalFlags.NONE, on_signal)
    answer["handle"] = bus.call_sync(SERVICE, OBJECT, SERVICE, "Queue",
                                     GLib.Variant("(asasssu)", ([uri], [mime], "normal", "default", 0)),
                                     None, Gio.DBusCallFlags.NO_AUTO_START, 60000, None).unpack()[0]
    timeout = GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    GLib.source_remove(timeout)
    bus.signal_unsubscribe(subscription)
    return answer.get("outcome", "no answer from the thumbnail service")


def rgba_rows(path):
    picture = GdkPixbuf.Pixbuf.new_from_file(path)
    if not picture.get_has_alpha():
        picture = picture.add_alpha(False, 0, 0, 0)
    stride, width = picture.get_rowstride(), picture.get_width()
    pixels = picture.get_pixels()
    return picture.get_width(), picture.get_height(), [
        pixels[y * stride:y * stride + width * 4] for y in range(picture.get_height())]


wait_for_service()
failed = False
cache = os.path.join(os.environ["XDG_CACHE_HOME"], "thumbnails", "normal")
for path in files:
    file = Gio.File.new_for_path(path)
    uri = file.get_uri()
    mime = Gio.content_type_get_mime_type(
        file.query_info("standard::content-type", Gio.FileQueryInfoFlags.NONE, None).get_content_type())
    error = queue(uri, mime)
    if error is not None:
        print(f"FAIL {path} ({mime}): the service answered: {error}")
        failed = True
        continue
    cached = os.path.join(cache, hashlib.md5(uri.encode()).hexdigest() + ".png")
    with tempfile.TemporaryDirectory() as scratch:
        own = os.path.join(scratch, "own.png")
        subprocess.run([thumbnailer, "-s", str(NORMAL_SIZE), path, own], check=True)
        if rgba_rows(cached) != rgba_rows(own):
            print(f"FAIL {path} ({mime}): the cached thumbnail differs from the thumbnailer's own")
            failed = True
            continue
    width, height, _ = rgba_rows(cached)
    print(f"ok   {path} ({mime}): cached {width} x {height}, the same pixels as the thumbnailer's own")
sys.exit(1 if failed else 0)
