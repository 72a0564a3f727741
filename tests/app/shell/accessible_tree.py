#!/usr/bin/python3
"""Reads the running program's window as a screen reader does, over AT-SPI, and says what a
screen reader would stumble on, one line a fault; exits 1 when there is any.

  accessible_tree.py --window TITLE [--press NAME]... [--text WORDS]... [--matching PATTERN]...
                     [--disabled NAME]... [--checked NAME]... [--dialog NAME]... [--timeout SECONDS] [--dump]

It waits (up to --timeout) for a window titled TITLE; presses each --press in turn, as a screen
reader does (the control's first action), once a control of that name is in the tree; then waits for
every --text and --matching to be in the tree, and checks:
- every control a person can press, type in or choose (buttons, toggles, radio buttons, tabs, check
  boxes, text fields, combo boxes, links, sliders, spin boxes, menu items) and every text (labels,
  headings, paragraphs) in the tree has a name, shown or not: what is not shown stays out of the tree;
- no object's role is "unknown";
- every dialog shown (a sheet, a popover) has a name, and one named by each --dialog is shown;
- every control named by --disabled is there and reports itself not enabled;
- in every set of options (radio buttons or tabs under one parent) exactly one reports itself
  checked (selected, for tabs), and every one named by --checked is that one;
- every text shown (labels, headings, paragraphs) says something: its name is neither empty nor only
  digits, signs and punctuation (a piece of a figure, a bare count);
- every --text is readable: the name or the text of some object holds it;
- every --matching is readable: the name or the text of some object holds a match of the regular
  expression (for what changes as the clock moves, such as "7 minutes ago").
"""
import argparse
import re
import sys
import time
import unicodedata

import pyatspi

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LINK, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_MENU_ITEM,
}
OPTIONS = {pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_PAGE_TAB}
DIALOGS = {pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT}
TEXTS = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_HEADING, pyatspi.ROLE_PARAGRAPH}


def says_nothing(name):
    """No letter, no currency sign, no percent: empty, or digits, signs and punctuation only."""
    return not any(c.isalpha() or c == "%" or unicodedata.category(c) == "Sc" for c in name)


class Node:
    """One object of the tree, read once: reading over the bus is slow, and the tree may change."""

    def __init__(self, accessible, parent, path):
        self.accessible = accessible
        self.parent = parent
        self.path = path
        self.role = accessible.getRole()
        self.role_name = accessible.getRoleName()
        self.name = (accessible.name or "").strip()
        states = accessible.getState()
        self.enabled = states.contains(pyatspi.STATE_ENABLED)
        self.showing = states.contains(pyatspi.STATE_SHOWING)
        self.checked = states.contains(pyatspi.STATE_CHECKED) or (
            self.role == pyatspi.ROLE_PAGE_TAB and states.contains(pyatspi.STATE_SELECTED))
        self.text = ""
        try:
            text = accessible.queryText()
            self.text = text.getText(0, text.characterCount)
        except NotImplementedError:
            pass
        self.children = []

    def describe(self):
        said = self.name or self.text[:60]
        return f"{self.role_name} '{said}' at {self.path}"


def read(accessible, parent=None, path="window"):
    node = Node(accessible, parent, path)
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            node.children.append(read(child, node, f"{path}/{index}"))
    return node


def every(node):
    yield node
    for child in node.children:
        yield from every(child)


def window_titled(title):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for index in range(app.childCount):
            window = app.getChildAtIndex(index)
            if window is not None and window.name == title:
                return window
    return None


def readable(nodes, words):
    return any(words in node.name or words in node.text for node in nodes)


def readable_matching(nodes, pattern):
    return any(re.search(pattern, node.name) or re.search(pattern, node.text) for node in nodes)


def all_readable(nodes, arguments):
    return (all(readable(nodes, words) for words in arguments.text)
            and all(readable_matching(nodes, pattern) for pattern in arguments.matching))


def faults_of(tree, arguments):
    nodes = list(every(tree))
    faults = []
    for node in nodes:
        if node.role in CONTROLS and not node.name:
            faults.append(f"no name: {node.describe()}")
        if node.role in TEXTS and not node.showing and not (node.name or node.text):
            faults.append(f"no name, and not shown: {node.describe()}")
        if node.role == pyatspi.ROLE_UNKNOWN:
            faults.append(f"role unknown: {node.describe()}")
        if node.role in DIALOGS and node.showing and not node.name:
            faults.append(f"a dialog with no name: {node.describe()}")
        if node.role in TEXTS and node.showing and says_nothing(node.name + node.text):
            faults.append(f"text that says nothing: {node.describe()}")
    for name in arguments.disabled:
        found = [node for node in nodes if node.role in CONTROLS and node.name == name]
        if not found:
            faults.append(f"no control named '{name}' (to be disabled)")
        faults += [f"reported enabled, but disabled: {node.describe()}" for node in found if node.enabled]
    sets = 0
    for node in nodes:
        options = [child for child in node.children if child.role in OPTIONS and child.showing]
        if len(options) < 2:
            continue
        sets += 1
        checked = [option for option in options if option.checked]
        if len(checked) != 1:
            names = ", ".join(f"'{option.name}'" for option in options)
            faults.append(f"{len(checked)} of the options {names} report checked, not one")
    if arguments.checked and sets == 0:
        faults.append("no set of options (radio buttons or tabs) at all")
    for name in arguments.checked:
        found = [node for node in nodes if node.role in OPTIONS and node.name == name]
        if not found:
            faults.append(f"no option named '{name}'")
        faults += [f"not reported checked, but selected: {node.describe()}" for node in found if not node.checked]
    for name in arguments.dialog:
        if not any(node.role in DIALOGS and node.showing and node.name == name for node in nodes):
            faults.append(f"no dialog named '{name}' shown")
    faults += [f"not readable as text: '{words}'" for words in arguments.text if not readable(nodes, words)]
    faults += [f"no readable text matches: '{pattern}'" for pattern in arguments.matching
               if not readable_matching(nodes, pattern)]
    return faults


def dump(node, depth=0):
    flags = "".join(flag for flag, on in (("E", node.enabled), ("C", node.checked), ("S", node.showing)) if on)
    print(f"{'  ' * depth}{node.role_name} [{flags}] name={node.name!r} text={node.text[:80]!r}")
    for child in node.children:
        dump(child, depth + 1)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", required=True)
    parser.add_argument("--press", action="append", default=[])
    parser.add_argument("--text", action="append", default=[])
    parser.add_argument("--matching", action="append", default=[])
    parser.add_argument("--disabled", action="append", default=[])
    parser.add_argument("--checked", action="append", default=[])
    parser.add_argument("--dialog", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--dump", action="store_true")
    arguments = parser.parse_args()

    deadline = time.monotonic() + arguments.timeout
    tree = None
    to_press = list(arguments.press)
    while True:
        window = window_titled(arguments.window)
        if window is not None:
            try:
                tree = read(window)
            except Exception as error:  # the tree changed under the walk: read it again
                print(f"(read again: {error})", file=sys.stderr)
                tree = None
        if tree is not None and to_press:
            found = [node for node in every(tree) if node.role in CONTROLS and node.name == to_press[0]]
            if found:
                found[0].accessible.queryAction().doAction(0)
                to_press.pop(0)
                tree = None
        if tree is not None and not to_press and all_readable(list(every(tree)), arguments):
            break
        if time.monotonic() > deadline:
            break
        time.sleep(1)
    if tree is None:
        print(f"FAIL: no window '{arguments.window}' in the accessibility tree")
        return 1
    if to_press:
        print(f"FAIL: no control named '{to_press[0]}' to press")
        return 1
    if arguments.dump:
        dump(tree)
    faults = faults_of(tree, arguments)
    controls = sum(1 for node in every(tree) if node.role in CONTROLS)
    for fault in faults:
        print(f"FAIL: {fault}")
    if faults:
        return 1
    print(f"ok: {controls} controls in '{arguments.window}'")
    return 0


if __name__ == "__main__":
    sys.exit(main())
