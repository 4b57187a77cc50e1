#!/usr/bin/python3
"""A stand-in for the desktop's settings portal on a private session bus.

Serves org.freedesktop.portal.Settings with one setting, org.freedesktop.appearance
color-scheme, as a desktop does. Each line on standard input ("1", "0", ...) changes
the value and announces it with SettingChanged. Prints "ready" once the bus name is
owned.

  stand_in_portal.py [--version 1|2] [--scheme N|none]

Version 1 portals have only Read (which wraps the value in one more variant);
version 2 added ReadOne. "none" answers as a desktop that does not know the key.
"""
import argparse
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll"><arg type="as" direction="in"/><arg type="a{sa{sv}}" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
NAMESPACE, KEY = "org.freedesktop.appearance", "color-scheme"
PATH = "/org/freedesktop/portal/desktop"

parser = argparse.ArgumentParser()
parser.add_argument("--version", type=int, default=2)
parser.add_argument("--scheme", default="0")
options = parser.parse_args()
state = {"scheme": None if options.scheme == "none" else int(options.scheme)}
interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]


def not_found(invocation):
    invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")


def on_call(connection, sender, path, iface, method, params, invocation):
    if method == "ReadOne" and options.version < 2:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", "No such method ReadOne")
        return
    if method in ("Read", "ReadOne"):
        name_space, key = params.unpack()
        if (name_space, key) != (NAMESPACE, KEY) or state["scheme"] is None:
            not_found(invocation)
            return
        value = GLib.Variant("u", state["scheme"])
        if method == "Read":
            value = GLib.Variant("v", value)
        invocation.return_value(GLib.Variant("(v)", (value,)))
    elif method == "ReadAll":
        settings = {} if state["scheme"] is None else {NAMESPACE: {KEY: GLib.Variant("u", state["scheme"])}}
        invocation.return_value(GLib.Variant("(a{sa{sv}})", (settings,)))


def on_property(connection, sender, path, iface, name):
    return GLib.Variant("u", options.version)


def on_bus(connection, name):
    connection.register_object(PATH, interface, on_call, on_property, None)


def on_name(connection, name):
    print("ready", flush=True)


def on_line(channel, condition, connection):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    state["scheme"] = int(line.strip())
    connection.emit_signal(None, PATH, "org.freedesktop.portal.Settings", "SettingChanged",
                           GLib.Variant("(ssv)", (NAMESPACE, KEY, GLib.Variant("u", state["scheme"]))))
    connection.flush_sync(None)
    print("changed", state["scheme"], flush=True)
    return True


loop = GLib.MainLoop()
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_name, None)
on_bus(bus, None)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IOCondition.IN | GLib.IOCondition.HUP,
                  lambda ch, cond: on_line(ch, cond, bus))
loop.run()
