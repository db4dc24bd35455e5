#!/usr/bin/python3
"""Reads the program's window and dialogs over the accessibility bus as a screen reader does.

Usage: read_tree.py TARGET. Starts TARGET (the window under a small driver, see atspi_target.cpp),
finds its application on the bus by process id and checks what a reader hears: the status line is
the status bar, its name and text are its text, also after a selection, which it hears as a name
and a text change; its description; bank list entries and the status line without their filling
spaces; the pastes unavailable until their copies; a list's current entry focused after a Tab into
it, and the entry the first arrow selects focused as later ones; in the save dialog, the name box's
whole selection told after its focus, the same for the file list, the folder list described by the
folder it lists and its folders expanded and expandable only where they have subfolders; the names
of the dialogs' controls, the drive list's shown drive as its text and as the selected entry of its
list, no column header of the folder tree named "1"; the progress bar's name, role and value; every
character of the name box, the status line and the drive list in the attribute run its offset
gives.
Exit 0 when all hold, 1 when one does not, 77 when the bus cannot be reached.
"""
import os
import subprocess
import sys
import time

try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:
    print(f"SKIP: {error}")
    sys.exit(77)

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def pump(seconds):
    """Lets events from the bus arrive for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def wait_for(predicate, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            value = predicate()
        except Exception:  # an object may vanish while the tree changes
            value = None
        if value:
            return value
        pump(0.05)
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find_all(root, role=None, name=None):
    found = []
    for node in walk(root):
        try:
            if role is not None and node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            found.append(node)
        except Exception:
            continue
    return found


def text_of(node):
    """A node's whole text through its text interface; None when it has none."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def check_attribute_runs(node, what):
    """Every character lies in the attribute run its offset gives, as a reader needs that joins
    the runs to find the text's language and speaks only what they span."""
    text = node.queryText()
    count = text.characterCount
    runs = [(offset,) + tuple(text.getAttributeRun(offset)[1:]) for offset in range(count)]
    bad = [run for run in runs if not run[1] <= run[0] < run[2]]
    check(count > 0 and not bad, f"{what}: each of its {count} characters lies in its attribute "
          f"run: (offset, start, end) {bad[:3]!r}")


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


class Target:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        if self.process.stdout.readline().strip() != "started":
            raise RuntimeError("the target did not start")

    def tell(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"{command}: {answer!r}")

    def stop(self):
        try:
            self.tell("quit")
        except Exception:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def role_name(node):
    try:
        return node.getRoleName(), node.name
    except Exception:
        return None, None


class Heard:
    """The focus and text-selection events of the program, in the order they came."""

    def __init__(self):
        self.events = []
        pyatspi.Registry.registerEventListener(self.on_event, "focus:",
                                               "object:text-selection-changed")

    def on_event(self, event):
        self.events.append((event.type, event.source))

    def focused(self):
        """The object the last focus event went to."""
        focus = [source for kind, source in self.events if kind.startswith("focus")]
        return focus[-1] if focus else None


def check_focused_entry(heard, what, list_role="list"):
    """The last focus went to an entry of a list, after the list's own focus, as a reader says
    "NAME, n of COUNT"."""
    def entry_after_list():
        roles = [role_name(source)[0] for kind, source in heard.events if kind.startswith("focus")]
        return "list item" in roles[roles.index(list_role) + 1:] if list_role in roles else False
    wait_for(lambda: entry_after_list() and role_name(heard.focused())[0] == "list item")
    pump(0.2)  # a later focus event would take it back
    entry = heard.focused()
    role, name = role_name(entry)
    check(role == "list item", f"{what}: the focus event goes to an entry: {role} {name!r}")
    if role != "list item":
        return None
    parent = entry.parent
    check(role_name(parent)[0] == list_role and parent.getState().contains(pyatspi.STATE_FOCUSED),
          f"{what}: the entry {name!r} is {entry.getIndexInParent() + 1} of "
          f"{parent.childCount} in the focused {role_name(parent)}")
    return entry


def check_first_arrow(target, heard, what):
    """With nothing selected, the first Down selects the current entry and it is heard."""
    before = heard.focused()
    del heard.events[:]
    target.tell("key Down")
    entry = wait_for(lambda: heard.focused())
    check(entry is not None and entry.getState().contains(pyatspi.STATE_SELECTED)
          and role_name(entry) == role_name(before),
          f"{what}: the first arrow's selection is heard as a focus on {role_name(entry)}")


def tree_states(tree):
    """Name -> (expanded, expandable) of the folder tree's cells."""
    states = {}
    for node in walk(tree):
        if role_name(node)[0] in ("table cell", "tree item"):
            state = node.getState()
            states[node.name] = (state.contains(pyatspi.STATE_EXPANDED),
                                 state.contains(pyatspi.STATE_EXPANDABLE))
    return states


def check_folder_tree(tree, folder, subfolders):
    """Dir1 lists `folder`: described by its path; only folders with listed subfolders are
    expanded, and they are expandable."""
    shown = wait_for(lambda: tree.description == folder)
    check(bool(shown), f"the folder list is described by {folder!r}: {tree.description!r}")
    states = tree_states(tree)
    name = os.path.basename(folder)
    for sub in subfolders:
        check(states.get(sub) == (False, False),
              f"the subfolder {sub!r} is neither expanded nor expandable: {states.get(sub)}")
    expected = (True, True) if subfolders else (False, False)
    check(states.get(name) == expected, f"the listed folder {name!r} is {expected}: "
          f"{states.get(name)}")
    check(states.get("/") == (True, True), f"the root is expanded and expandable: "
          f"{states.get('/')}")


def check_save_dialog(target, app, heard):
    """The save dialog as a command opens it, walked through by keys."""
    for name in ("a.syx", "b.syx"):
        open(name, "w").close()
    os.makedirs("zsub", exist_ok=True)
    work = os.getcwd()
    del heard.events[:]
    target.tell("command mnuFileSaveSet")
    box = wait_for(lambda: role_name(heard.focused()) == ("text", "File name") and heard.focused())
    check(bool(box), "the save dialog's name box takes the focus")
    if not box:
        return
    # What a reader hears of the selection comes after the focus, and is the whole name.
    def told_after_focus():
        kinds = [(kind, role_name(source)) for kind, source in heard.events]
        last_focus = max(i for i, (kind, _) in enumerate(kinds) if kind.startswith("focus"))
        return ("object:text-selection-changed", ("text", "File name")) in kinds[last_focus + 1:]
    told = wait_for(told_after_focus)
    kinds = [(kind, role_name(source)) for kind, source in heard.events]
    check(bool(told), f"the name box's selection is told after its focus: {kinds[-4:]!r}")
    text = box.queryText()
    check((text.getText(0, -1), text.getNSelections() and text.getSelection(0), text.caretOffset)
          == ("*.syx", (0, 5), 5), "the whole name is selected, the caret after it: "
          f"{text.getText(0, -1)!r} {text.getSelection(0) if text.getNSelections() else None} "
          f"{text.caretOffset}")
    check_attribute_runs(box, "the name box")

    del heard.events[:]
    target.tell("key Tab")
    check_focused_entry(heard, "Tab into the file list")
    check_first_arrow(target, heard, "the file list")

    target.tell("key Tab")
    target.tell("key Tab")
    dialog = [n for n in walk(app) if n.name == "Save Patch Set"
              and n.getRoleName() in ("dialog", "frame")]
    trees = [n for n in walk(dialog[0]) if n.name == "Folders"] if dialog else []
    check(bool(trees), "the save dialog's folder list is found")
    if trees:
        subs = sorted(e for e in os.listdir(work) if os.path.isdir(e))
        check_folder_tree(trees[0], work, subs)
        target.tell("key End")
        target.tell("key Return")
        check_folder_tree(trees[0], os.path.join(work, "zsub"), [])
    target.tell("key Escape")


def check_load_dialog(target, heard):
    """The load dialog's file list, reached by Tab from the drive list it opens on."""
    del heard.events[:]
    target.tell("command mnuFileLoadSet")
    drive = wait_for(lambda: role_name(heard.focused()) == ("combo box", "Drive"))
    check(bool(drive), f"the load dialog opens on its drive list: {role_name(heard.focused())}")
    del heard.events[:]
    target.tell("key Tab")
    if check_focused_entry(heard, "Tab into the load dialog's file list"):
        check_first_arrow(target, heard, "the load dialog's file list")
    target.tell("key Escape")


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    names_heard = []
    texts_inserted = []

    def on_name(event):
        names_heard.append(event.source.name if event.source else None)

    def on_text(event):
        try:
            role = event.source.getRoleName() if event.source else None
        except Exception:
            role = None
        texts_inserted.append((role, event.type, event.any_data))

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    pyatspi.Registry.registerEventListener(on_text, "object:text-changed")
    target = Target(sys.argv[1])
    try:
        app = wait_for(lambda: application_of(target.process.pid))
        if app is None:
            print("FAIL the program did not appear on the accessibility bus")
            return 1
        window = wait_for(lambda: find_all(app, "frame", "Roland Bankwright"))
        check(bool(window), "the main window is a frame named by its title")
        if not window:
            return 1
        window = window[0]

        # The status line: the status bar, its text its name and its text, described as the
        # status line.
        status = wait_for(lambda: [n for n in find_all(window, "status bar")
                                   if n.description == "Status line"])
        check(bool(status) and len(status) == 1, "one status bar described as \"Status line\"")
        if not status:
            return 1
        status = status[0]
        check(status.name == "Ready", f"the status line is named by its text: {status.name!r}")
        check(text_of(status) == "Ready", f"its text is \"Ready\": {text_of(status)!r}")
        check(not find_all(window, "label", "Ready"), "it is not read a second time as a label")

        lists = find_all(window, "list")
        check(sorted(n.name for n in lists) == [f"Bank {b}" for b in range(1, 9)],
              "the eight bank lists are named Bank 1 to Bank 8")

        target.tell("select 2 3")
        heard = wait_for(lambda: "3-4 empty" in names_heard and status.name == "3-4 empty")
        check(bool(heard), f"after a selection the reader hears its name: {names_heard!r}")
        inserted = wait_for(lambda: ("status bar", "object:text-changed:insert", "3-4 empty")
                            in texts_inserted)
        check(bool(inserted), f"and its text as inserted: {texts_inserted!r}")
        check(text_of(status) == "3-4 empty", f"its text is the patch's: {text_of(status)!r}")
        check_attribute_runs(status, "the status line")

        # A name filled with spaces to its width is heard without them.
        target.tell("entry 0 0 Marimba Wind")
        bank1 = [n for n in lists if n.name == "Bank 1"]
        entry = wait_for(lambda: bank1[0].getChildAtIndex(0).name == "Marimba Wind" and
                         bank1[0].getChildAtIndex(0))
        check(bool(entry), "a bank list entry is read without its filling spaces: "
              f"{bank1[0].getChildAtIndex(0).name!r}")

        # So is the status line that shows it.
        target.tell("select 0 0")
        named = wait_for(lambda: status.name == "Marimba Wind")
        check(bool(named), f"the status line is named without filling spaces: {status.name!r}")
        check(text_of(status) == "Marimba Wind",
              f"and its text has none: {text_of(status)!r}")

        # Each paste is unavailable until its copy has run.
        def available(name):
            items = [n for n in find_all(window, "menu item", name)]
            state = items[0].getState() if items else None
            return state and (state.contains(pyatspi.STATE_ENABLED),
                              state.contains(pyatspi.STATE_SENSITIVE))
        for name in ("Paste Patch", "Paste Bank"):
            check(available(name) == (False, False),
                  f"before a copy {name} is reported unavailable: {available(name)}")
        target.tell("command mnuEditCopyPatch")
        check(bool(wait_for(lambda: available("Paste Patch") == (True, True))),
              f"after Copy Patch, Paste Patch is available: {available('Paste Patch')}")
        check(available("Paste Bank") == (False, False),
              f"and Paste Bank still waits for Copy Bank: {available('Paste Bank')}")

        # Tabbing into a bank list puts the focus on its current entry; with nothing selected
        # there, the first arrow's selection is heard as the later ones are.
        heard = Heard()
        target.tell("activate")
        for _ in range(8):
            del heard.events[:]
            target.tell("key Tab")
            entry = check_focused_entry(heard, "Tab into a bank list")
            if entry is None or not any(
                    entry.parent.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)
                    for i in range(entry.parent.childCount)):
                break
        if entry is not None:
            check_first_arrow(target, heard, "a bank list")

        check_save_dialog(target, app, heard)
        check_load_dialog(target, heard)

        # The progress bar: one, with its value of 64; the fill is not a second thing to read.
        target.tell("progress 32")
        bars = wait_for(lambda: [n for n in find_all(window, "progress bar") if showing(n)])
        check(bool(bars) and len(bars) == 1, "one progress bar is shown")
        if bars:
            check(bars[0].name == "Progress", f"it is named \"Progress\": {bars[0].name!r}")
            value = bars[0].queryValue()
            check((value.minimumValue, value.currentValue, value.maximumValue) == (0, 32, 64),
                  f"its value is 32 of 0..64: {value.minimumValue}, {value.currentValue}, "
                  f"{value.maximumValue}")
        shown_images = [n for n in find_all(window, "image") if showing(n)]
        check(not shown_images, "no anonymous rectangle is shown beside it")

        # Both dialogs: their controls named for what they are.
        target.tell("dialogs")
        for title, expected in (("Load Patch", {"combo box": "Drive", "list": "Files"}),
                                ("Save Patch", {"combo box": "Drive", "list": "Files",
                                                "text": "File name"})):
            dialog = wait_for(lambda: [n for n in walk(app) if n.name == title
                                       and n.getRoleName() in ("dialog", "frame")])
            check(bool(dialog), f"the dialog {title!r} is on the bus")
            if not dialog:
                continue
            dialog = dialog[0]
            for role, name in expected.items():
                check(bool(find_all(dialog, role, name)),
                      f"{title}: a {role} named {name!r}")
            folders = [n for n in walk(dialog) if n.name == "Folders"]
            check(bool(folders) and folders[0].getRoleName() in ("tree", "tree table"),
                  f"{title}: the folder list is a tree named 'Folders'")
            headers = [n.name for n in walk(dialog) if "header" in n.getRoleName()]
            check("1" not in headers, f"{title}: no column header named '1': {headers!r}")

            # The shown drive: the drive list's text, and the one selected entry of its list.
            drive = find_all(dialog, "combo box", "Drive")
            if drive:
                shown = text_of(drive[0])
                check(bool(shown), f"{title}: the drive list's text is the shown drive: {shown!r}")
                entries = [n for n in walk(drive[0].getChildAtIndex(0))
                           if n.getRoleName() in ("list item", "table cell")]
                chosen = [n.name for n in entries
                          if n.getState().contains(pyatspi.STATE_SELECTED)]
                check(chosen == [shown],
                      f"{title}: the selected entry of its list is that drive: {chosen!r}")
                check(shown.endswith(" [Work]"), f"{title}: it is the current directory's")

        # Another drive picked by the keyboard: the reader hears the new text, finds it as the
        # drive list's text and as the selected entry of its list.
        load = [n for n in walk(app) if n.name == "Load Patch"
                and n.getRoleName() in ("dialog", "frame")]
        drive = find_all(load[0], "combo box", "Drive") if load else []
        check(bool(drive), "the load dialog's drive list is found again")
        if drive:
            del texts_inserted[:]
            target.tell("drive")
            inserted = wait_for(lambda: ("combo box", "object:text-changed:insert", "/")
                                in texts_inserted)
            check(bool(inserted), f"the new drive's text is heard: {texts_inserted!r}")
            check(text_of(drive[0]) == "/", f"the drive list's text is \"/\": "
                  f"{text_of(drive[0])!r}")
            check(drive[0].name == "Drive", f"its name stays \"Drive\": {drive[0].name!r}")
            check_attribute_runs(drive[0], "the drive list")
            entries = walk(drive[0].getChildAtIndex(0))
            chosen = [n.name for n in entries if n.getRoleName() in ("list item", "table cell")
                      and n.getState().contains(pyatspi.STATE_SELECTED)]
            check(chosen == ["/"], f"the selected entry of its list is \"/\": {chosen!r}")
    finally:
        target.stop()
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
