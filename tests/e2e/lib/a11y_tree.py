#!/usr/bin/python3
"""The window as the desktop's accessibility bus shows it (what a screen reader reads).

  a11y_tree.py tree APP      prints one JSON document: every object of the
                             application named APP, depth first, as
                             {"depth", "role", "name", "description", "states", "attributes",
                             "locale"}, and "text" for those without children
  a11y_tree.py listen APP    prints "ready", then one JSON line per text or
                             children change and announcement event from APP:
                             {"type", "role", "name", "text", "live"}; "live" is the
                             aria-live value the object or its container carries

Both find the bus through the session bus (org.a11y.Bus), as assistive
technologies do; the caller starts the bus launcher on a private session bus.
"""
import json
import sys

import pyatspi


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def attributes(node):
    try:
        return dict(a.split(":", 1) for a in node.getAttributes() if ":" in a)
    except Exception:  # an object gone meanwhile has none
        return {}


def locale(node):
    try:
        return node.get_object_locale() or ""
    except Exception:
        return ""


def describe(node, depth):
    states = node.getState()
    return {
        "depth": depth,
        "role": node.getRoleName(),
        "name": node.name or "",
        "description": node.description or "",
        "states": [pyatspi.stateToString(s) for s in states.getStates()],
        "attributes": attributes(node),
        "locale": locale(node),
    }


def walk(node, depth, out):
    if node is None or depth > 60:
        return
    try:
        out.append(describe(node, depth))
        count = node.childCount
        if count == 0:  # the words are in the leaves
            out[-1]["text"] = text_of(node)
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        walk(child, depth + 1, out)


def tree(name):
    app = find_app(name)
    if app is None:
        names = [a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]
        print(json.dumps({"error": f"no application {name!r} on the bus", "apps": names}))
        return 1
    out = []
    walk(app, 0, out)
    print(json.dumps({"nodes": out}, ensure_ascii=False))
    return 0


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, -1)
    except Exception:
        return node.name or ""


def live_of(node):
    for _ in range(8):
        if node is None:
            return ""
        attrs = attributes(node)
        for key in ("live", "container-live"):
            if attrs.get(key):
                return attrs[key]
        try:
            node = node.parent
        except Exception:
            return ""
    return ""


def listen(name):
    def on_event(event):
        source = event.source
        try:
            if source.getApplication().name != name:
                return
            text = ""
            if event.type.startswith("object:text-changed"):
                text = event.any_data if isinstance(event.any_data, str) else text_of(source)
            elif event.type.startswith("object:children-changed"):
                child = event.any_data
                text = text_of(child) if child is not None else ""
            elif event.type.startswith("object:announcement"):
                text = event.any_data if isinstance(event.any_data, str) else ""
            line = {
                "type": event.type,
                "role": source.getRoleName(),
                "name": source.name or "",
                "text": text,
                "live": live_of(source),
            }
        except Exception as error:  # the object went away before it was read
            line = {"type": event.type, "error": str(error)}
        print(json.dumps(line, ensure_ascii=False), flush=True)

    for kind in ("object:text-changed", "object:children-changed", "object:announcement"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    print("ready", flush=True)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("tree", "listen"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(tree(sys.argv[2]) if sys.argv[1] == "tree" else listen(sys.argv[2]))
