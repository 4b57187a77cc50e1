#!/usr/bin/python3
"""A stand-in for the desktop's settings portal on a private session bus.

Serves org.freedesktop.portal.Settings with one setting, org.freedesktop.appearance
color-scheme, as a desktop does. Each line on standard input ("1", "0", ...) changes
the value and announces it with SettingChanged. Prints "ready" once the bus name is
owned.

  stand_in_portal.py [--version 1|2] [--scheme N|none] [--shortcuts bind|refuse]

Version 1 portals have only Read (which wraps the value in one more variant);
version 2 added ReadOne. "none" answers as a desktop that does not know the key.

With --shortcuts it also serves org.freedesktop.portal.GlobalShortcuts: sessions
and their Requests as the portal makes them (the handle_token and
session_handle_token conventions), BindShortcuts answered with each shortcut's
preferred trigger as its trigger ("refuse": answered with response 2). Each call
is printed as one line of JSON, {"call": METHOD, ...}. On standard input,
"activate ID" sends Activated for the shortcut ID, "trigger ID TEXT" changes its
trigger and sends ShortcutsChanged; "closed" ends the session (Session.Closed).
"""
import json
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
SHORTCUTS_XML = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="BindShortcuts">
      <arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
    <signal name="ShortcutsChanged"><arg type="o"/><arg type="a(sa{sv})"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
SESSION_XML = """
<node>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}"/></signal>
  </interface>
</node>
"""
NAMESPACE, KEY = "org.freedesktop.appearance", "color-scheme"
PATH = "/org/freedesktop/portal/desktop"

parser = argparse.ArgumentParser()
parser.add_argument("--version", type=int, default=2)
parser.add_argument("--scheme", default="0")
parser.add_argument("--shortcuts", choices=["bind", "refuse"])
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


shortcuts = {"session": None, "bound": []}  # bound: [(id, description, trigger)]


def report(**fields):
    print(json.dumps(fields), flush=True)


def object_path(kind, sender, token):
    return f"{PATH}/{kind}/{sender.lstrip(':').replace('.', '_')}/{token}"


def respond(connection, sender, request, code, results):
    def send():
        connection.emit_signal(sender, request, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (code, results)))
        return False
    GLib.idle_add(send)


def bound_list():
    return [(id_, {"description": GLib.Variant("s", d), "trigger_description": GLib.Variant("s", t)})
            for id_, d, t in shortcuts["bound"]]


def on_shortcuts_call(connection, sender, path, iface, method, params, invocation):
    args = params.unpack()
    options_arg = args[-1]
    request = object_path("request", sender, options_arg.get("handle_token", "t%d" % id(invocation)))
    if method == "CreateSession":
        session = object_path("session", sender, options_arg.get("session_handle_token", "s"))
        shortcuts["session"] = session
        connection.register_object(session, session_interface, on_session_call, None, None)
        report(call=method, options=sorted(options_arg))
        invocation.return_value(GLib.Variant("(o)", (request,)))
        respond(connection, sender, request, 0, {"session_handle": GLib.Variant("s", session)})
    elif method == "BindShortcuts":
        session, wanted, parent, _ = args
        report(call=method, session=session, known=session == shortcuts["session"],
               shortcuts={i: p for i, p in wanted})
        invocation.return_value(GLib.Variant("(o)", (request,)))
        if options.shortcuts == "refuse":
            respond(connection, sender, request, 2, {})
            return
        shortcuts["bound"] = [(i, p.get("description", ""), p.get("preferred_trigger", "")) for i, p in wanted]
        respond(connection, sender, request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", bound_list())})
    elif method == "ListShortcuts":
        report(call=method, session=args[0])
        invocation.return_value(GLib.Variant("(o)", (request,)))
        respond(connection, sender, request, 0, {"shortcuts": GLib.Variant("a(sa{sv})", bound_list())})


def on_session_call(connection, sender, path, iface, method, params, invocation):
    report(call="Session." + method, session=path)
    invocation.return_value(None)


def on_shortcuts_line(connection, words):
    session = shortcuts["session"]
    if words[0] == "activate":
        connection.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "Activated",
                               GLib.Variant("(osta{sv})", (session, words[1], 0, {})))
    elif words[0] == "trigger":
        shortcuts["bound"] = [(i, d, " ".join(words[2:]) if i == words[1] else t) for i, d, t in shortcuts["bound"]]
        connection.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", "ShortcutsChanged",
                               GLib.Variant("(oa(sa{sv}))", (session, bound_list())))
    elif words[0] == "closed":
        connection.emit_signal(None, session, "org.freedesktop.portal.Session", "Closed",
                               GLib.Variant("(a{sv})", ({},)))
    connection.flush_sync(None)
    print("sent", words[0], flush=True)


shortcuts_interface = Gio.DBusNodeInfo.new_for_xml(SHORTCUTS_XML).interfaces[0]
session_interface = Gio.DBusNodeInfo.new_for_xml(SESSION_XML).interfaces[0]


def on_bus(connection, name):
    connection.register_object(PATH, interface, on_call, on_property, None)
    if options.shortcuts:
        connection.register_object(PATH, shortcuts_interface, on_shortcuts_call, on_property, None)


def on_name(connection, name):
    print("ready", flush=True)


def on_line(channel, condition, connection):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    words = line.split()
    if words and not words[0].isdigit():
        on_shortcuts_line(connection, words)
        return True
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
