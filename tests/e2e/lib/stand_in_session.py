#!/usr/bin/python3
"""Stand-ins for the desktop services the timer uses, on a private session bus.

  org.freedesktop.Notifications    Notify, CloseNotification, GetCapabilities,
                                   GetServerInformation
  --inhibit portal       org.freedesktop.portal.Inhibit on org.freedesktop.portal.Desktop
                         (Inhibit answers a request object; its Close releases)
  --inhibit screensaver  org.freedesktop.ScreenSaver Inhibit / UnInhibit
  --inhibit portal,screensaver   both
  --portal-answers-when-told  the portal's Inhibit is answered only for a line
                         "answer" on standard input (one late answer each), as a
                         portal that is busy; its request exists from the call on
  --portal-refuses       the portal's Inhibit answers its request, then the request's
                         Response says it failed (code 2), as a portal whose back end
                         cannot inhibit
  --release-unanswered   UnInhibit and Close release but are never answered, as
                         a screen saver or portal that has stopped answering
  --settings N           org.freedesktop.portal.Settings on the portal too, with the
                         appearance color-scheme N (Read and ReadOne)
  --no-notifications     leave org.freedesktop.Notifications out

Every call is printed as one JSON line, with "answer_wanted" telling whether the
caller waits for the answer; "ready" once the names are owned. A request object
lives at .../request/SENDER/TOKEN, TOKEN the caller's handle_token when it gave
one, as the portal makes it; "held" counts the portal inhibits not yet closed.
"""
import argparse
import json
import sys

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
parser.add_argument("--inhibit", choices=["portal", "screensaver", "portal,screensaver", "none"], default="portal")
parser.add_argument("--portal-answers-when-told", action="store_true")
parser.add_argument("--release-unanswered", action="store_true")
parser.add_argument("--portal-refuses", action="store_true")
parser.add_argument("--settings", type=int, default=None)
parser.add_argument("--no-notifications", action="store_true")
options = parser.parse_args()
services = options.inhibit.split(",")
counter = {"n": 0}


def log(invocation=None, **fields):
    if invocation is not None:
        flags = invocation.get_message().get_flags()
        fields["answer_wanted"] = not flags & Gio.DBusMessageFlags.NO_REPLY_EXPECTED
    print(json.dumps(fields), flush=True)


def release_answered(invocation):
    # A caller that waits for the answer of a release here waits until its own time-out.
    if not options.release_unanswered:
        invocation.return_value(None)
    else:
        unanswered.append(invocation)


unanswered = []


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
    object_id = registered.pop(path, None)
    if object_id:
        connection.unregister_object(object_id)
    log(invocation, call="Close", handle=path, held=len(registered))
    release_answered(invocation)


registered = {}
late = []  # Inhibit calls to answer when told, oldest first


def on_portal(connection, sender, path, iface, method, params, invocation):
    window, flags, extra = params.unpack()
    counter["n"] += 1
    token = extra.get("handle_token")
    handle = "/org/freedesktop/portal/desktop/request/%s/%s" % (
        sender[1:].replace(".", "_"), token or "stand_in%d" % counter["n"])
    registered[handle] = connection.register_object(handle, interface(REQUEST), on_request, None, None)
    log(invocation, call="Inhibit", flags=flags, reason=extra.get("reason"), token=token, handle=handle,
        held=len(registered))
    if options.portal_answers_when_told:
        late.append((invocation, handle))
        return
    invocation.return_value(GLib.Variant("(o)", (handle,)))
    if options.portal_refuses:
        connection.emit_signal(sender, handle, "org.freedesktop.portal.Request", "Response",
                               GLib.Variant("(ua{sv})", (2, {})))
        connection.unregister_object(registered.pop(handle))
        log(call="Response", handle=handle, code=2, held=len(registered))


def on_line(channel, condition):
    line = channel.readline()
    if not line:
        return False
    if line.strip() == "answer" and late:
        invocation, handle = late.pop(0)
        invocation.return_value(GLib.Variant("(o)", (handle,)))
        log(call="answered", handle=handle)
    return True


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
        log(invocation, call="Inhibit", app=params.unpack()[0], cookie=counter["n"])
        invocation.return_value(GLib.Variant("(u)", (counter["n"],)))
    else:
        log(invocation, call="UnInhibit", cookie=params.unpack()[0])
        release_answered(invocation)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
names = []
if not options.no_notifications:
    names.append("org.freedesktop.Notifications")
    bus.register_object("/org/freedesktop/Notifications", interface(NOTIFICATIONS), on_notifications, None, None)
if "portal" in services or options.settings is not None:
    names.append("org.freedesktop.portal.Desktop")
if options.settings is not None:
    bus.register_object("/org/freedesktop/portal/desktop", interface(SETTINGS), on_settings,
                        lambda *args: GLib.Variant("u", 2), None)
if "portal" in services:
    bus.register_object("/org/freedesktop/portal/desktop", interface(PORTAL), on_portal,
                        lambda *args: GLib.Variant("u", 3), None)
if "screensaver" in services:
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
if options.portal_answers_when_told:
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
GLib.MainLoop().run()
