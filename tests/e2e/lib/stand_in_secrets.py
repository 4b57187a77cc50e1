#!/usr/bin/python3
"""A stand-in for a desktop's Secret Service (org.freedesktop.secrets) that never
keeps anything, on a private session bus. Prints "ready" once the name is owned.

  stand_in_secrets.py --mode refuse|silent

refuse: every method call is answered with org.freedesktop.DBus.Error.AccessDenied,
        as a keyring that answers with a refusal.
silent: no method call is ever answered, as a keyring whose unlock prompt nobody
        answers.
"""
import argparse

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
    <method name="SearchItems"><arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="Unlock"><arg type="ao" direction="in"/><arg type="ao" direction="out"/><arg type="o" direction="out"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/secrets"

parser = argparse.ArgumentParser()
parser.add_argument("--mode", choices=["refuse", "silent"], required=True)
options = parser.parse_args()
interface = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
held = []  # the calls a silent service keeps unanswered


def on_call(connection, sender, path, iface, method, params, invocation):
    if options.mode == "silent":
        held.append(invocation)
        return
    invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "Refused by the stand-in keyring")


def on_name(connection, name):
    print("ready", flush=True)


bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object(PATH, interface, on_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.secrets", Gio.BusNameOwnerFlags.NONE, on_name, None)
GLib.MainLoop().run()
