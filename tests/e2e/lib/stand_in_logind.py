#!/usr/bin/python3
"""A stand-in for logind's sleep announcements on a private bus (given as the system bus).

Owns org.freedesktop.login1 and, for each line on standard input, emits
org.freedesktop.login1.Manager.PrepareForSleep on /org/freedesktop/login1:
"sleep" with true (the machine is about to suspend), "wake" with false. Prints
"ready" once the name is owned and "sent <line>" after each signal.

  DBUS_SYSTEM_BUS_ADDRESS=unix:... stand_in_logind.py
"""
import sys

from gi.repository import Gio, GLib

MANAGER = """
<node><interface name="org.freedesktop.login1.Manager">
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface></node>"""
PATH = "/org/freedesktop/login1"


def on_line(channel, condition, bus):
    line = channel.readline().strip()
    if not line:
        loop.quit()
        return False
    bus.emit_signal(None, PATH, "org.freedesktop.login1.Manager", "PrepareForSleep",
                    GLib.Variant("(b)", (line == "sleep",)))
    bus.flush_sync(None)
    print("sent", line, flush=True)
    return True


loop = GLib.MainLoop()
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(MANAGER).interfaces[0], None, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE,
                               lambda *args: print("ready", flush=True), None)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda ch, cond: on_line(ch, cond, bus))
loop.run()
