#!/usr/bin/python3
"""A stand-in for logind's sleep announcements and locks on a private bus (given as the system bus).

Owns org.freedesktop.login1 and, for each line on standard input, emits
org.freedesktop.login1.Manager.PrepareForSleep on /org/freedesktop/login1:
"sleep" with true (the machine is about to suspend), "wake" with false. Prints
"ready" once the name is owned and "sent <line>" after each signal.

Inhibit(what, who, why, mode) answers, as logind does, the writing end of a
pipe: the lock is held until every copy of it is closed. Each lock taken prints
a JSON line {"call": "Inhibit", "lock": N, ...} and its release (the pipe's
other end sees the end) {"call": "released", "lock": N}; a "sleep" prints the
delay locks held at that moment ({"call": "sleep", "delay_locks": [N, ...]}).

  DBUS_SYSTEM_BUS_ADDRESS=unix:... stand_in_logind.py
"""
import json
import os
import sys

from gi.repository import Gio, GLib

MANAGER = """
<node><interface name="org.freedesktop.login1.Manager">
  <method name="Inhibit">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="h" direction="out"/>
  </method>
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface></node>"""
PATH = "/org/freedesktop/login1"
locks = {}  # lock number: its mode, while held
taken = [0]


def log(**fields):
    print(json.dumps(fields), flush=True)


def on_release(fd, condition, number):
    # Nothing is ever written: readable means the last writing end was closed.
    os.close(fd)
    locks.pop(number, None)
    log(call="released", lock=number)
    return False


def on_call(connection, sender, path, iface, method, params, invocation):
    what, who, why, mode = params.unpack()
    read_end, write_end = os.pipe()
    taken[0] += 1
    number = taken[0]
    locks[number] = mode
    GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, read_end, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                          on_release, number)
    fds = Gio.UnixFDList.new()
    fds.append(write_end)  # a copy goes to the caller; this one is closed here
    os.close(write_end)
    log(call="Inhibit", what=what, who=who, why=why, mode=mode, lock=number)
    invocation.return_value_with_unix_fd_list(GLib.Variant("(h)", (0,)), fds)



def on_line(channel, condition, bus):
    line = channel.readline().strip()
    if not line:
        loop.quit()
        return False
    if line == "sleep":
        log(call="sleep", delay_locks=sorted(n for n, mode in locks.items() if mode == "delay"))
    bus.emit_signal(None, PATH, "org.freedesktop.login1.Manager", "PrepareForSleep",
                    GLib.Variant("(b)", (line == "sleep",)))
    bus.flush_sync(None)
    print("sent", line, flush=True)
    return True


loop = GLib.MainLoop()
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(MANAGER).interfaces[0], on_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.login1", Gio.BusNameOwnerFlags.NONE,
                               lambda *args: print("ready", flush=True), None)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, lambda ch, cond: on_line(ch, cond, bus))
loop.run()
