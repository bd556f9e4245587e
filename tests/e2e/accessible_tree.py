#!/usr/bin/python3
"""Reads what a screen reader finds of a running program through AT-SPI (pyatspi).

Usage:
  accessible_tree.py tree APP      prints the application's accessible tree as JSON lines:
                                   depth, role, name, states, attributes, actions
  accessible_tree.py action APP NAME
                                   does the first action of the object named NAME
  accessible_tree.py listen SECONDS
                                   prints "ready", then one JSON line per focus, name or
                                   showing event (how announcements arrive), for SECONDS seconds
"""
import json
import sys

import pyatspi
from gi.repository import GLib


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def walk(obj, depth, visit):
    visit(obj, depth)
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, visit)


def tree(name):
    app = application(name)
    if app is None:
        return 1

    def visit(obj, depth):
        actions = []
        try:
            action = obj.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            pass
        print(json.dumps({
            "depth": depth,
            "role": obj.getRoleName(),
            "name": obj.name,
            "states": [pyatspi.stateToString(s) for s in obj.getState().getStates()],
            "attributes": sorted(obj.getAttributes()),
            "actions": actions,
        }, ensure_ascii=False))

    walk(app, 0, visit)
    return 0


def act(name, target):
    app = application(name)
    found = []
    if app is not None:
        walk(app, 0, lambda obj, depth: found.append(obj) if obj.name == target else None)
    if not found:
        return 1
    return 0 if found[0].queryAction().doAction(0) else 1


def listen(seconds):
    def on_event(event):
        try:
            source = event.source.name
            role = event.source.getRoleName()
        except Exception:  # the object went meanwhile
            source = role = ""
        print(json.dumps({"type": event.type, "detail": event.detail1, "data": str(event.any_data),
                          "source": source, "role": role}, ensure_ascii=False), flush=True)

    for kind in ("object:state-changed:showing", "object:state-changed:focused", "object:property-change:accessible-name"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    GLib.idle_add(lambda: print("ready", flush=True) and False)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop())
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "tree" and len(sys.argv) == 3:
        sys.exit(tree(sys.argv[2]))
    if command == "action" and len(sys.argv) == 4:
        sys.exit(act(sys.argv[2], sys.argv[3]))
    if command == "listen" and len(sys.argv) == 3:
        sys.exit(listen(float(sys.argv[2])))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
