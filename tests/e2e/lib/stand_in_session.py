#!/usr/bin/python3
"""Stand-ins for the desktop services the timer uses, on a private session bus.

  org.freedesktop.Notifications    Notify, CloseNotification, GetCapabilities,
                                   GetServerInformation
  --inhibit portal       org.freedesktop.portal.Inhibit on org.freedesktop.portal.Desktop
                         (Inhibit answers a request object; its Close releases)
  --inhibit screensaver  org.freedesktop.ScreenSaver Inhibit / UnInhibit
  --settings N           org.freedesktop.portal.Settings on the portal too, with the
                         appearance color-scheme N (Read and ReadOne)
  --no-notifications     leave org.freedesktop.Notifications out

Every call is printed as one JSON line; "ready" once the names are owned.
"""
import argparse
import json

from gi.repository import Gio, GLib

NOTIFICATIONS = """
<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""
PORTAL = """
<node><interface name="org.freedesktop.portal.Inhibit">
  <method name="Inhibit">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
  </method>
  <property name="version" type="u" access="read"/>
</interface></node>"""
REQUEST = """
<node><interface name="org.freedesktop.portal.Request"><method name="Close"/></interface></node>"""
SETTINGS = """
<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""
SCREENSAVER = """
<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method>
</interface></node>"""

parser = argparse.ArgumentParser()
parser.add_argument("--inhibit", choices=["portal", "screensaver", "none"], default="portal")
parser.add_argument("--settings", type=int, default=None)
parser.add_argument("--no-notifications", action="store_true")
options = parser.parse_args()
counter = {"n": 0}


def log(**fields):
    print(json.dumps(fields), flush=True)


def interface(xml):
    return Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]


def on_notifications(connection, sender, path, iface, method, params, invocation):
    if method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        counter["n"] += 1
        log(call="Notify", app=app, replaces=replaces, summary=summary, body=body)
        invocation.return_value(GLib.Variant("(u)", (counter["n"],)))
    elif method == "CloseNotification":
        log(call="CloseNotification", id=params.unpack()[0])
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    else:
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "corvane-tests", "1", "1.2")))


def on_request(connection, sender, path, iface, method, params, invocation):
    log(call="Close", handle=path)
    invocation.return_value(None)
    object_id = registered.pop(path, None)
    if object_id:
        connection.unregister_object(object_id)


registered = {}


def on_portal(connection, sender, path, iface, method, params, invocation):
    window, flags, extra = params.unpack()
    counter["n"] += 1
    handle = "/org/freedesktop/portal/desktop/request/stand_in/%d" % counter["n"]
    registered[handle] = connection.register_object(handle, interface(REQUEST), on_request, None, None)
    log(call="Inhibit", flags=flags, reason=extra.get("reason"), handle=handle)
    invocation.return_value(GLib.Variant("(o)", (handle,)))


def on_settings(connection, sender, path, iface, method, params, invocation):
    name_space, key = params.unpack()
    log(call=method, namespace=name_space, key=key)
    if (name_space, key) != ("org.freedesktop.appearance", "color-scheme"):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
        return
    value = GLib.Variant("u", options.settings)
    if method == "Read":
        value = GLib.Variant("v", value)
    invocation.return_value(GLib.Variant("(v)", (value,)))


def on_screensaver(connection, sender, path, iface, method, params, invocation):
    if method == "Inhibit":
        counter["n"] += 1
        log(call="Inhibit", app=params.unpack()[0], cookie=counter["n"])
        invocation.return_value(GLib.Variant("(u)", (counter["n"],)))
    else:
        log(call="UnInhibit", cookie=params.unpack()[0])
        invocation.return_value(None)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
names = []
if not options.no_notifications:
    names.append("org.freedesktop.Notifications")
    bus.register_object("/org/freedesktop/Notifications", interface(NOTIFICATIONS), on_notifications, None, None)
if options.inhibit == "portal" or options.settings is not None:
    names.append("org.freedesktop.portal.Desktop")
if options.settings is not None:
    bus.register_object("/org/freedesktop/portal/desktop", interface(SETTINGS), on_settings,
                        lambda *args: GLib.Variant("u", 2), None)
if options.inhibit == "portal":
    bus.register_object("/org/freedesktop/portal/desktop", interface(PORTAL), on_portal,
                        lambda *args: GLib.Variant("u", 3), None)
elif options.inhibit == "screensaver":
    names.append("org.freedesktop.ScreenSaver")
    bus.register_object("/org/freedesktop/ScreenSaver", interface(SCREENSAVER), on_screensaver, None, None)

pending = {"n": len(names)}
if not names:
    print("ready", flush=True)


def on_name(connection, name):
    pending["n"] -= 1
    if pending["n"] == 0:
        print("ready", flush=True)


for name in names:
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, on_name, None)
GLib.MainLoop().run()
