#!/usr/bin/env python3
"""Writes the seed inputs of every harness into Fuzz/Corpus/<Harness>/ (run from anywhere).

The seeds are small files of the kinds each parser meets, including one reproducer for every
fault found in it, so that every fuzzing run starts from them. Run again after changing this
script and commit the result; a harness added later adds its own function below.
"""

import io
import json
import os
import shutil
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "Corpus")
RESOURCES = os.path.join(HERE, "..", "Resources")


def write(harness, name, data):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# Binary property lists by hand: objects as their encoded bytes, one-byte references.
def bplist(objects, top=0):
    out = bytearray(b"bplist00")
    offsets = []
    for obj in objects:
        offsets.append(len(out))
        out += obj
    table = len(out)
    for offset in offsets:
        out += offset.to_bytes(2, "big")
    out += bytes(6) + bytes([2, 1]) + struct.pack(">QQQ", len(objects), top, table)
    return bytes(out)


def ascii(text):
    return bytes([0x50 | len(text)]) + text


def utf16(units):
    return bytes([0x60 | len(units)]) + b"".join(u.to_bytes(2, "big") for u in units)


def date(seconds):
    return b"\x33" + struct.pack(">d", seconds)


def real(value):
    return b"\x23" + struct.pack(">d", value)


def key(text):
    """An ASCII text of any length (an integer object gives lengths of 15 and more)."""
    if len(text) < 15:
        return ascii(text)
    return b"\x5f\x10" + bytes([len(text)]) + text


def one_entry(key, value):
    return bplist([b"\xd1\x01\x02", key, value])


def property_lists():
    seeds = {
        # Faults: each once aborted, cut, corrupted or lost a value.
        "fault-utf16-key-nul.bplist": one_entry(utf16([0x61, 0]), b"\x10\x01"),
        "fault-key-0x8d.bplist": one_entry(ascii(b"\x8d"), b"\x10\x01"),
        "fault-text-nul.bplist": one_entry(ascii(b"k"), ascii(b"a\x00b")),
        "fault-text-0x81.bplist": one_entry(ascii(b"k"), ascii(b"ab\x81cd")),
        "fault-date-1e20.bplist": one_entry(ascii(b"k"), date(1e20)),
        "fault-date-distant-past.bplist": one_entry(ascii(b"k"), date(-63114076800.0)),
        "fault-date-negative-fraction.bplist": one_entry(ascii(b"k"), date(-100.25)),
        "fault-date-microseconds.bplist": one_entry(ascii(b"k"), date(700000000.123456)),
        "fault-integer-2-63.bplist": one_entry(ascii(b"k"), b"\x14" + (2**63).to_bytes(16, "big")),
        # Faults of the settings readers: stored numbers no date or integer holds.
        "fault-last-check-1e20.bplist": one_entry(key(b"UpdateLastCheckTime"), date(1e20)),
        "fault-last-check-nan.bplist": one_entry(key(b"UpdateLastCheckTime"), date(float("nan"))),
        "fault-skipped-version-1e20.bplist": one_entry(key(b"UpdateSkippedVersion"), date(1e20)),
        "fault-skipped-version-nan.bplist": one_entry(key(b"UpdateSkippedMajorVersion"), date(float("nan"))),
        "fault-consent-version-1e19.bplist": one_entry(key(b"usageAnalyticsConsentVersion"), real(1e19)),
        "fault-uid.bplist": bplist([b"\xd2\x01\x02\x03\x04", ascii(b"$top"), ascii(b"$objects"), b"\x80\x01",
                                    b"\xa2\x05\x06", ascii(b"$null"), utf16([0xE9, 0x20AC])]),
        # Damage and tricks.
        "utf16-lone-surrogate.bplist": one_entry(ascii(b"k"), utf16([0x61, 0xD800])),
        "cycle.bplist": bplist([b"\xa1\x01", b"\xd1\x02\x00", ascii(b"k")]),
        "shared-fan-out.bplist": bplist([bytes([0xA2, i + 1, i + 1]) for i in range(12)] + [b"\x10\x01"]),
        "long-length.bplist": bplist([b"\x5f\x10\x14" + b"a" * 20]),
        "float-and-sizes.bplist": bplist([b"\xa4\x01\x02\x03\x04", b"\x22\x3f\xc0\x00\x00", b"\x11\x01\x00",
                                          b"\x13" + (-5).to_bytes(8, "big", signed=True), b"\x44abcd"]),
        # Ordinary files.
        "settings.xml": """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
\t<key>setupCompleted</key>
\t<true/>
\t<key>widgetOpacity</key>
\t<real>0.85</real>
\t<key>launchCount</key>
\t<integer>-3</integer>
\t<key>lastCheck</key>
\t<date>2024-02-29T12:00:00Z</date>
\t<key>keyboard.assignments.v2</key>
\t<data>
\teyJ2ZXJzaW9uIjoyfQ==
\t</data>
\t<key>names</key>
\t<array><string>Gr&#xFC;&#223;e &amp; &lt;more&gt;</string><string><![CDATA[<raw>]]></string><string/></array>
\t<key>archive</key>
\t<dict><key>CF$UID</key><integer>7</integer></dict>
</dict>
</plist>
""",
        "bare-value.xml": "<string>alone</string>",
        "entities-in-doctype.xml": '<!DOCTYPE plist [<!ENTITY a "aaaa">]><plist><string>&a;</string></plist>',
    }
    for name, data in seeds.items():
        write("PropertyList", name, data)
        write("SettingsFile", name, data)
    with open(os.path.join(RESOURCES, "Info.plist.in"), "rb") as info:
        # The build fills in the update entries; the seed keeps the list without them.
        write("PropertyList", "Info.plist", info.read().replace(b"@KESTRUNE_UPDATE_ENTRIES@\n", b""))


def lightroom_labels():
    write("LightroomLabels", "TranslatedStrings.txt",
          '"$$$/AgDevelop/Menu/Tools=&Werkzeuge"\r\n'
          '"$$$/AgDevelop/Menu/View/Crop=Freistellungs&überlagerung"\r\n'
          '"$$$/AgCameraRawUI/Exposure=Belichtung:"\r\n'
          '"$$$/AgCameraRawUI/Temp=  Temp.\u200b "\n'
          '"$$$/AgCameraRawNamedSettings/SaveNamedDialog/GrayscaleMix=S/W ^U + FF06 Mischung"\n'
          '"$$$/Quoted=Er sagte \\"Hallo\\""\n'
          '   "$$$/Indented=value"   \n'
          '"$$$/NoEquals"\n'
          'not an entry\n'
          '"$$$/Dup=first"\n"$$$/Dup=second"\u2028"$$$/Separated=yes"')
    write("LightroomLabels", "empty.txt", "")


def plugin_records():
    generation = "6F9619FF-8B86-D011-B42D-00C04FC964FF"
    write("PluginRecords", "keyboard-context.txt", f"keyboard-context-v1\n{generation}\n1799999999.5\ndevelop\ncrop")
    write("PluginRecords", "keyboard-context-other-run.txt",
          "keyboard-context-v1\n00000000-0000-0000-0000-000000000000\n1799999999.5\ndevelop\n")
    write("PluginRecords", "develop-module.txt", f"develop-module-v1\n{generation}\n1799999998\nlibrary")
    write("PluginRecords", "develop-module-future.txt", f"develop-module-v1\n{generation}\n1e400\ndevelop")
    write("PluginRecords", "lines.txt", "a\r\n\n\nb\n")


def recorded_shortcuts():
    seeds = {
        "command-k.json": '{"keyCode":40,"modifiers":1048576,"keyName":"K"}',
        "extra-bits.json": '{"keyCode":65535,"modifiers":18446744073709551615,"keyName":"\\u00c4\\ud83d\\ude00"}',
        "negative.json": '{"keyCode":-1,"modifiers":0,"keyName":"x"}',
        "too-large.json": '{"keyCode":65536,"modifiers":0,"keyName":"x"}',
        "float.json": '{"keyCode":40.0,"modifiers":0,"keyName":"x"}',
        "missing.json": '{"keyCode":40,"keyName":"x"}',
    }
    for name, text in seeds.items():
        write("RecordedShortcut", name, text)


def keyboard_assignments():
    shortcut = '{"keyCode":40,"modifiers":1048576,"keyName":"K"}'
    write("KeyboardAssignments", "state.json",
          '{"version":2,"commands":{"adobe.0123456789abcdef0123":' + shortcut + ',"toggleWidget":' + shortcut + '},'
          '"disabled":["toggleWidget"],"remaps":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","source":' + shortcut +
          ',"target":{"keyCode":41,"modifiers":0,"keyName":"L"},"enabled":true,"note":"mine"}]}')
    write("KeyboardAssignments", "empty.json", '{"version":2,"commands":{},"disabled":[],"remaps":[]}')
    write("KeyboardAssignments", "bad-uuid.json",
          '{"version":2,"commands":{},"disabled":[],"remaps":[{"id":"x","source":' + shortcut + ',"target":' + shortcut +
          ',"enabled":true}]}')
    write("KeyboardAssignments", "future-version.json", '{"version":9,"commands":{},"disabled":[],"remaps":[],"more":1}')


def plugin_manifests():
    plugin = os.path.join(RESOURCES, "Kestrune.lrplugin")
    with open(os.path.join(plugin, "KestrunePlugin.json"), "rb") as manifest:
        bundled_manifest = manifest.read()
    with open(os.path.join(plugin, "Info.lua"), "rb") as info:
        bundled_info = info.read()
    write("PluginManifest", "bundled", bundled_manifest + b"\0" + bundled_info)
    write("PluginManifest", "schema-2", bundled_manifest.replace(b'"schema": 1', b'"schema": 2') + b"\0" + bundled_info)
    write("PluginManifest", "float-schema", bundled_manifest.replace(b'"schema": 1', b'"schema": 1.0') + b"\0" + bundled_info)
    write("PluginManifest", "bad-version", bundled_manifest.replace(b'"1.0.0"', b'"1.0.0-beta"') + b"\0" + bundled_info)
    write("PluginManifest", "other-identifier", bundled_manifest + b"\0" +
          bundled_info.replace(b"com.kestrune.lightroom", b"com.corvanel.quillmarsh"))
    write("PluginManifest", "not-json", b"{\"schema\":\0LrToolkitIdentifier = \"com.kestrune.lightroom\"")


def zip_archive(entries):
    """entries: (name, content, link) — a link when `link` is True (content is its target)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        for name, content, link in entries:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.create_system = 3
            if link:
                info.external_attr = (0o120777 << 16)
            elif name.endswith("/"):
                info.external_attr = (0o040755 << 16) | 0x10
            else:
                info.external_attr = (0o100644 << 16)
            archive.writestr(info, content)
    return buffer.getvalue()


def zip_archives():
    module = [("Quorvale.lrplugin/", "", False), ("Quorvale.lrplugin/Info.lua", "return {}\n", False)]
    seeds = {
        "module.zip": module + [("Quorvale.lrplugin/Versions/", "", False), ("Quorvale.lrplugin/Versions/A/", "", False),
                                ("Quorvale.lrplugin/Versions/Current", "A", True)],
        # Faults: links that lead out of the destination.
        "fault-link-to-etc.zip": module + [("Quorvale.lrplugin/etc", "/etc", True)],
        "fault-link-up.zip": module + [("Quorvale.lrplugin/up", "../../outside", True)],
        "link-chain.zip": [("M/", "", False), ("M/S/", "", False), ("M/S/here", "..", True), ("M/out", "S/here/../..", True)],
        "file-below-link.zip": [("M/", "", False), ("M/Current", ".", True), ("M/Current/x", "x", False)],
        "dot-dot-name.zip": [("inside/../../escaped.txt", "x", False)],
        "absolute-name.zip": [("/tmp/kestrune-fuzz-absolute.txt", "x", False)],
        "resource-forks.zip": module + [("__MACOSX/Quorvale.lrplugin/._Info.lua", "fork", False)],
    }
    for name, entries in seeds.items():
        write("ZipExtraction", name, zip_archive(entries))


def keyboard_presets():
    shortcut = '{"keyCode":40,"modifiers":1048576,"keyName":"K"}'
    content = ('{"store":{"version":2,"commands":{"crop":' + shortcut + ',"menu.' + "0" * 64 + '":' + shortcut + '},'
               '"disabled":["toggleWidget"],"remaps":[]},"menuPaths":{"menu.' + "0" * 64 + '":["Tools","Crop"]},'
               '"hold":{"correctionWBKey":{"code":13,"modifiers":0},"correctionWBLabel":"W"},"cropCommitOnRepeat":true}')
    seeds = {
        "file.json": '{"format":"Kestrune Keyboard Preset","version":1,"name":"Travel","content":' + content + '}',
        "file-newer.json": '{"format":"Kestrune Keyboard Preset","version":2,"name":"Later","content":{}}',
        "file-float-version.json": '{"format":"Kestrune Keyboard Preset","version":1.0,"name":"' + "n" * 70 + '","content":{}}',
        "stored-list.json": '[{"id":"user.6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Mine","content":' + content + '},'
                            '{"id":"builtin.default","name":"Default","content":{}}]',
        "stored-empty.json": "[]",
        "not-json": '{"format":"Kestrune Keyboard Preset",',
    }
    for name, text in seeds.items():
        write("KeyboardPresets", name, text)


def settings_backups():
    def file(version, settings, date="2024-05-01T10:20:30Z"):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                '\t<key>app</key><string>1.2.0</string>\n'
                f'\t<key>exported</key><date>{date}</date>\n'
                '\t<key>format</key><string>Kestrune Settings</string>\n'
                f'\t<key>settings</key><dict>{settings}</dict>\n'
                f'\t<key>version</key><integer>{version}</integer>\n</dict>\n</plist>\n')
    seeds = {
        "settings.kestrunesettings": file(1, "<key>widgetOpacity</key><real>0.85</real><key>showMenuBarIcon</key><true/>"
                                             "<key>keyboard.assignments.v2</key><data>eyJ2ZXJzaW9uIjoyfQ==</data>"
                                             "<key>names</key><array><string>a</string><dict/></array>"),
        "newer.kestrunesettings": file(2, "<key>x</key><true/>"),
        "excluded-only.kestrunesettings": file(1, "<key>panelX</key><real>3</real><key>SUEnable</key><true/>"),
        "uid-like.kestrunesettings": file(1, "<key>archive</key><dict><key>CF$UID</key><integer>7</integer></dict>"),
    }
    for name, text in seeds.items():
        write("SettingsBackup", name, text)
    # The binary form, with a date that has a fraction.
    entries = [ascii(b"format"), b"\x5f\x10\x11Kestrune Settings", ascii(b"version"), b"\x10\x01",
               ascii(b"settings"), b"\xd1\x07\x08", ascii(b"lastCheck"), date(700000000.25)]
    top = bytes([0xD3, 1, 3, 5, 2, 4, 6])
    write("SettingsBackup", "binary-fraction.kestrunesettings", bplist([top] + entries))


def sync_exclusions():
    with open(os.path.join(RESOURCES, "Kestrune.lrplugin", "SyncExclusionCatalog.lua"), "rb") as catalog:
        bundled = catalog.read()
    presets = b'[{"exclusions":["crop","tone"],"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","name":"Mine"}]'
    write("SyncExclusions", "bundled", bundled + b"\0profile,whiteBalance\0" + presets)
    small = (b"Basic\tP\t\tGroup P\tkeyP\tpa*,pb*\nBasic\ta\tP\tA\tkeyA\tpa*\nBasic\tb\tP\tB\t\tpb*\r\n"
             b"Curve\tQ\t\tQ\tkeyQ\tToneCurve*\n")
    write("SyncExclusions", "small", small + b"\0a,b\0[]")
    write("SyncExclusions", "orphan-row", small + b"Basic\td\tZ\tD\t\td*\n\0d\0[]")
    write("SyncExclusions", "empty-id", small + b"Basic\t\tP\tNo id\t\tx*\n\0a,\0[]")
    write("SyncExclusions", "repeated-ids", small + b"Basic\ta\t\tA again\t\t*\n\0a,a\0"
          b'[{"exclusions":[],"id":"x","name":"bad id"}]')


class ProviderInput:
    """An input for LLVM's FuzzedDataProvider, built in the order the harness takes its values:
    integers come from the end of the input (the first one taken is its last byte, most significant
    byte first), texts from its front."""

    def __init__(self):
        self.front = bytearray()
        self.taken = []

    def small(self, value):
        """A Boolean or an integer of a range of at most 256 values (one byte)."""
        self.taken.append(value)
        return self

    def uint64(self, value):
        self.taken += list(value.to_bytes(8, "big"))
        return self

    def text(self, data):
        """A text of ConsumeRandomLengthString: backslashes doubled, ended by a backslash and another byte."""
        self.front += data.replace(b"\\", b"\\\\") + b"\\x"
        return self

    def huge_real(self):
        """ConsumeFloatingPoint<double>: the upper half, at the smallest step above 0 (about 1e289)."""
        return self.small(1).uint64(1)

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.taken))


def menu_bar(modifiers):
    """A menu bar with one title, one menu and one item of the key "," with the given modifiers:
    each node is opened (1), given a role, then a title, key character, key code and modifiers
    (3 is none, 1 is the input's own text or a real, 0 a small integer) and an enabled state."""
    input = ProviderInput()
    input.small(1).small(0).small(3).small(3).small(3).small(3).small(3)  # the title, no attributes
    input.small(1).small(1).small(3).small(3).small(3).small(3).small(3)  # its menu
    input.small(1).small(2).small(3).small(1).text(b",").small(3)  # the item, with ","
    modifiers(input)
    input.small(0)  # enabled
    input.small(0).small(0).small(0).small(0)  # no more items below or beside them
    return input.bytes()


def lightroom_menus():
    # Inputs of the menu builder: a few bytes open items, give them titles and keys and nest them.
    write("LightroomMenus", "one-item", bytes([1, 0, 0, 0, 5, 0, 10, 0, 0, 0, 15, 0, 0, 0]))
    # The Plug-in Manager's menu item: Command-Option-comma (modifiers 3), and found: an item whose
    # modifiers no integer holds reached a conversion without a range check.
    write("LightroomMenus", "settings-item", menu_bar(lambda i: i.small(0).small(5)))
    write("LightroomMenus", "fault-settings-item-huge-modifiers", menu_bar(lambda i: i.small(1).huge_real()))
    write("LightroomMenus", "nested", bytes(range(1, 120)) * 3)
    write("LightroomMenus", "saved-rows.json",
          '[{"enabled":true,"path":["Tools","Crop"],"shortcut":{"keyCode":15,"modifiers":0,"keyName":"R"}},'
          '{"enabled":false,"path":["Edit","Undo Crop"]},{"enabled":true,"path":["Apple","About"]},'
          '{"enabled":true,"path":["Tools","Crop"],"shortcut":null,"more":1}]')


def crash_reports():
    head = "Kestrune crash report\nformat 1\nsignal 11 SIGSEGV\nmarketing-version 1.2.0\nbuild-version 42\n" \
           "executable /Applications/Kestrune.app/Contents/MacOS/Kestrune\n"
    images = ("image 5581e2a00000 5581e2a62000 0123456789abcdef0123456789abcdef /Applications/Kestrune.app/Contents/MacOS/Kestrune\n"
              "image 7f0000000000 7f0000100000 - /usr/lib/libSystem.B.dylib\n"
              "image 7f1000000000 7f1000001000 abcd /Library/Frameworks/Sparkle.framework/Sparkle\n")
    seeds = {
        "crashed.txt": head + "thread crashed\nframe 5581e2a4f1c3\nframe 7f0000000010\nframe 1\nthread\nframe 7f1000000800\n"
                       + images + "end\n",
        "no-signal-name.txt": "Kestrune crash report\nformat 1\nsignal 6\nmarketing-version \nbuild-version \nexecutable \nend\n",
        "truncated.txt": head + "thread crashed\nframe 5581e2a4f1c3\nimage 5581e2a00000 5581e2a",
        "leading-zeros.txt": head.replace("signal 11", "signal 011") + "thread crashed\nframe 000000000001\nend\n",
        "after-end.txt": head + "end\nend\n",
    }
    for name, text in seeds.items():
        write("CrashReport", name, text)


def telemetry_event(code="sync_error", **extra):
    event = {"schema": 1, "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "code": code, "appVersion": "1.2.0",
             "osMajor": 14, "osMinor": 2, "arch": "arm64", "occurredHour": 500000,
             "context": {"selected": "2-10", "recorded": "0", "busy": False, "issue": "ready", "correction": "unknown",
                         "ai": "unknown", "pluginVersion": "1.0.0"},
             "breadcrumbs": ["sync_busy", "sync_idle"]}
    event.update(extra)
    return event


def telemetry_stores():
    crash = telemetry_event("native_crash", crash={"signal": "SIGSEGV", "frames": [
        {"image": "kestrune", "uuid": "0123456789abcdef0123456789abcdef", "offset": "4f1c3"}, {"image": "system"}]})
    unsupported = telemetry_event("sync_unsupported", unsupported={"fields": [
        {"key": "Exposure2012", "before": {"kind": "number"}, "after": {"kind": "table", "entries": 3}}]})
    manual = telemetry_event("manual_report", note="It stopped\u0007 after the\tsync", id="0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                             recentEvents=[telemetry_event(), crash])
    odd = telemetry_event("state_change", schema=7, osMajor=400, appVersion="1.2.0-beta", arch="sparc",
                          breadcrumbs=["sync_busy", "sync_idle"] * 8)
    seeds = {
        "journal.json": {"events": [telemetry_event(), crash], "breadcrumbs": ["ai_running", "ai_done"]},
        "outbox.json": {"events": [unsupported, manual], "day": 20833, "accepted": 3},
        "outbox-odd.json": {"events": [odd], "day": -1, "accepted": 1e3},
        "event.json": manual,
    }
    for name, value in seeds.items():
        write("TelemetryStores", name, json.dumps(value, ensure_ascii=False, sort_keys=True))
    write("TelemetryStores", "not-a-store.json", '{"events":[{"schema":1}],"breadcrumbs":["unknown_crumb"]}')


def plugin_state():
    def record(lines):
        return "\n".join(lines)
    state = ["v1", "1800000000.250", "3", "0", "recording", "idle", "", "v3", "catalog-1/photo-7", "dispatch-v1", "", "", ""]
    write("PluginState", "tracked-state.txt", record(state))
    busy = list(state)
    busy[5], busy[6], busy[12] = "busy", "Sync is not yet supported for this photo", "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0"
    write("PluginState", "tracked-state-busy.txt", record(busy))
    old = list(state)
    old[1] = "1799999990"
    write("PluginState", "tracked-state-old.txt", record(old))
    write("PluginState", "unsupported.json", json.dumps({"schema": 1, "time": 1799999990.5, "fields": [
        {"key": "Exposure2012", "before": {"kind": "number"}, "after": {"kind": "table", "entries": 3}},
        {"key": "9bad key", "before": {"kind": "table", "entries": -1}, "after": {"kind": "coroutine"}}]}))
    write("PluginState", "unsupported-many.json", json.dumps({"schema": 1, "time": 1800000000, "fields": [
        {"key": f"k{i}", "before": {"kind": "nil"}, "after": {"kind": "string"}} for i in range(40)]}))
    status = ["v4", "1799999999.9", "6F9619FF-8B86-D011-B42D-00C04FC964FF", "active",
              "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", "17", "0.35", "", "12", "3", "eligible", "global", ""]
    write("PluginState", "status-active.txt", record(status))
    blocked = list(status)
    blocked[3], blocked[4], blocked[5], blocked[6], blocked[7] = "blocked", "-", "-", "-", "No photo selected"
    write("PluginState", "status-blocked.txt", record(blocked))


def telemetry_answers():
    ack = '{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","received":true}'
    write("TelemetryAnswer", "accepted", b"\x00" + ack.encode())
    write("TelemetryAnswer", "created-lower-case", b"\x01" + ack.lower().encode())
    write("TelemetryAnswer", "other-event", b"\x00" + b'{"id":"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"}')
    write("TelemetryAnswer", "rejected", b"\x03" + b'{"error":"too large"}')
    write("TelemetryAnswer", "configuration", b"\x06" + b'{"schema":1,"endpoint":"https://reports.example/v1/events"}')


def tracked_edits():
    generation = "6F9619FF-8B86-D011-B42D-00C04FC964FF"
    state = ["v1", "1799999999.5", "3", "2", "recording", "idle", "", "v3", "catalog-1/photo-7", "dispatch-v1", "", "", ""]
    entries = ["Exposure2012\tExposure2012\t0.5", "Contrast2012\tContrast2012\t12",
               "mask%3A1\tSky%20%E2%80%94%20mask\tchanged", "ToneCurvePV2012\tToneCurvePV2012\tchanged",
               "ToneCurveName2012\tToneCurveName2012\tCustom"]
    visual = f"visual-selection-v1\n{generation}\n1799999999.8\n3\ncatalog-1/photo-7"
    module = f"develop-module-v1\n{generation}\n1799999999.5\ndevelop"

    def seed(name, state_lines, list_lines, visual_text=visual, module_text=module):
        write("TrackedEdits", name, "\0".join(["\n".join(state_lines), "\n".join(list_lines), visual_text, module_text]))

    seed("two-edits", state, ["v1", "catalog-1/photo-7"] + entries[:2])
    five = list(state)
    five[3] = "5"
    seed("masks-and-curves", five, ["v1", "catalog-1/photo-7"] + entries + [""])
    taken, done = list(state), list(state)
    taken[10] = "NONCE"
    done[11] = "NONCE"
    seed("request-taken", taken, ["v1", "catalog-1/photo-7"] + entries[:2])
    seed("request-completed", done, ["v1", "catalog-1/photo-7"] + entries[:2])
    seed("broken-escapes", state, ["v1", "catalog-1/photo-7", "Exposure2012\t%4\t%ZZ", "%C3%28\tx\t1e999"])
    seed("repeated-id", state, ["v1", "catalog-1/photo-7", entries[0], entries[0]])
    seed("other-photo", state, ["v1", "catalog-1/photo-8"] + entries[:2])
    signed = list(state)
    signed[2], signed[3] = "+-3", "-1"
    seed("signed-counts", signed, ["v1", "catalog-1/photo-7"])
    far = list(state)
    far[1] = "1e308"
    seed("far-future", far, ["v1", "catalog-1/photo-7"] + entries[:2],
         f"visual-selection-v1\n{generation}\n-1e308\n9223372036854775807\nx", "develop-module-v1\n\n\n")
    seed("old-plugin", ["1799999999.5", "3", "0", "recording", "idle", ""], [])
    seed("busy-with-error", state[:5] + ["busy", "Catalog is read-only"] + state[7:], ["v1"])


def update_feeds():
    ns = "http://www.andymatuschak.org/xml-namespaces/sparkle"

    def item(version, short, channel=None, on_enclosure=False, signature="c2ln"):
        out = "<item><title>Kestrune %s</title>" % short
        if not on_enclosure:
            out += "<sparkle:version>%s</sparkle:version>" % version
            out += "<sparkle:shortVersionString>%s</sparkle:shortVersionString>" % short
        if channel is not None:
            out += "<sparkle:channel>%s</sparkle:channel>" % channel
        out += '<enclosure url="https://updates.test/Kestrune-%s.zip" length="123456" type="application/zip"' % version
        if signature is not None:
            out += ' sparkle:edSignature="%s"' % signature
        if on_enclosure:
            out += ' sparkle:version="%s" sparkle:shortVersionString="%s"' % (version, short)
        return out + "/></item>"

    def feed(*items):
        return ('<?xml version="1.0" encoding="utf-8"?>\n<rss version="2.0" xmlns:sparkle="%s"><channel>'
                "<title>Kestrune</title>%s</channel></rss>\n" % (ns, "".join(items)))

    write("UpdateFeed", "stable", feed(item("200", "2.0.0")))
    write("UpdateFeed", "channels", feed(item("200", "2.0.0", "stable"), item("210", "2.1.0-beta", "beta"),
                                          item("190", "1.9.0", on_enclosure=True)))
    write("UpdateFeed", "unsigned", feed(item("200", "2.0.0", signature=None)))
    write("UpdateFeed", "empty-channel", feed())
    write("UpdateFeed", "doctype", '<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aa">]><rss version="2.0">'
                                   "<channel><title>&a;</title></channel></rss>")
    write("UpdateFeed", "http-enclosure", feed(item("200", "2.0.0")).replace("https://", "http://"))

    # Feeds as publishers write them: the generator's octet-stream enclosures with dates, notes,
    # system requirements and delta archives, and the history old feeds keep.
    def generator_item(version, short, extra="", enclosure=None, scheme="https"):
        if enclosure is None:
            enclosure = ('<enclosure url="%s://updates.test/Kestrune-%s.zip" length="24117384" '
                         'type="application/octet-stream" sparkle:edSignature="c2ln"/>' % (scheme, short))
        return ("<item><title>%s</title><pubDate>Tue, 03 Mar 2026 10:12:00 +0000</pubDate>"
                "<sparkle:version>%s</sparkle:version><sparkle:shortVersionString>%s</sparkle:shortVersionString>"
                "%s%s</item>\n" % (short, version, short, extra, enclosure))

    notes = "<description><![CDATA[<ul><li>Fixes</li></ul>]]></description>"
    deltas = ("<sparkle:deltas>" + "".join(
        '<enclosure url="https://updates.test/%s.delta" sparkle:deltaFrom="%s" length="1043210" '
        'type="application/octet-stream" sparkle:edSignature="c2ln"/>' % (v, v) for v in ("200", "150"))
        + "</sparkle:deltas>")
    write("UpdateFeed", "generator-history", feed(
        generator_item("210", "2.1.0", notes + "<sparkle:minimumSystemVersion>13.0</sparkle:minimumSystemVersion>" + deltas),
        generator_item("200", "2.0.0", "<sparkle:releaseNotesLink>https://updates.test/2.0.html</sparkle:releaseNotesLink>"),
        generator_item("150", "1.5.0", scheme="http"),
        generator_item("100", "1.0.0", enclosure='<enclosure url="https://updates.test/1.0.zip" length="1" '
                                                 'type="application/octet-stream" sparkle:dsaSignature="MC0CFQ=="/>')))
    write("UpdateFeed", "release-notes-only", feed(
        generator_item("220", "2.2.0", notes, enclosure=""), "<item><title>Soon</title><link>https://updates.test/</link></item>",
        generator_item("210", "2.1.0")))
    write("UpdateFeed", "per-processor", feed(generator_item("220", "2.2.0", enclosure=(
        '<enclosure url="https://updates.test/arm64.zip" length="2" sparkle:edSignature="c2ln"/>'
        '<enclosure url="https://updates.test/x86_64.zip" length="3" sparkle:edSignature="c2ln"/>'))))
    write("UpdateFeed", "beta-versions", feed(
        generator_item("1.8.3beta11", "1.8.3 beta 11", "<sparkle:channel>beta</sparkle:channel>"),
        generator_item("1.8.3beta2", "1.8.3 beta 2", "<sparkle:channel>beta</sparkle:channel>"),
        generator_item("1.8.10", "1.8.10"), generator_item("1.8.2", "1.8.2")))
    write("UpdateFeed", "system-requirements", feed(
        generator_item("300", "3.0.0", "<sparkle:minimumSystemVersion>14.4</sparkle:minimumSystemVersion>"),
        generator_item("240", "2.4.0", "<sparkle:maximumSystemVersion>12.7</sparkle:maximumSystemVersion>"),
        generator_item("210", "2.1.0", "<sparkle:minimumSystemVersion>12.0</sparkle:minimumSystemVersion>"
                                       "<sparkle:maximumSystemVersion>13.9</sparkle:maximumSystemVersion>")))
    write("UpdateFeed", "other-fields", feed(
        generator_item("220", "2.2.0", "<sparkle:informationalUpdate><sparkle:belowVersion>300</sparkle:belowVersion>"
                                       "</sparkle:informationalUpdate>"),
        generator_item("210", "2.1.0", '<sparkle:criticalUpdate sparkle:version="150"/>'
                                       "<sparkle:phasedRolloutInterval>86400</sparkle:phasedRolloutInterval>"
                                       "<sparkle:tags><sparkle:criticalUpdate/></sparkle:tags>"
                                       "<sparkle:fullReleaseNotesLink>https://updates.test/all.html</sparkle:fullReleaseNotesLink>"),
        generator_item("200", "2.0.0", enclosure='<enclosure url="https://updates.test/2.0.zip" length="0" '
                                                 'sparkle:edSignature="c2ln"/>')))


NOW = 1800000000
REFERENCE_DATE = 978307200
RUN = "6F9619FF-8B86-D011-B42D-00C04FC964FF"
OTHER_RUN = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"


def analytics_event(seconds_ago=10, **changes):
    event = {"id": "A1B2C3D4-E5F6-4789-9ABC-DEF012345678", "name": "kestrune_app_opened",
             "timestamp": NOW - REFERENCE_DATE - seconds_ago, "flow": RUN,
             "session": "11111111-2222-4333-8444-555555555555",
             "environment": {"appVersion": "1.2.0", "pluginVersion": "1.0.0", "osMajor": 14, "osMinor": 5,
                             "architecture": "arm64", "language": "de", "cohort": "firstObserved",
                             "inApplications": True},
             "step": "ready", "outcome": "none", "action": "none", "durationSeconds": 12}
    event.update(changes)
    return event


def analytics_state(queue, **changes):
    state = {"flow": RUN, "created": NOW - REFERENCE_DATE - 86400, "cohort": "firstObserved", "queue": queue,
             "milestones": ["kestrune_analytics_started"], "quotaDay": NOW // 86400, "quotaCount": len(queue)}
    state.update(changes)
    return json.dumps(state, separators=(",", ":"))


def usage_analytics():
    token = "phc_" + "A" * 20
    configuration = json.dumps({"schema": 1, "projectToken": token, "host": "https://eu.i.posthog.com"})

    def sync_result(word="completed", written=NOW - 5, count="3", run=RUN, operation=OTHER_RUN):
        return f"v1\n{run}\n{operation}\n{written}\n{word}\n{count}"

    def seed(name, state, config=configuration, record=None, answer=b"\x00" + b'{"status":"Ok"}'):
        record = sync_result() if record is None else record
        parts = [p.encode() if isinstance(p, str) else p for p in (state, config, record)]
        write("UsageAnalytics", name, b"\0".join(parts) + b"\0" + answer)

    one = [analytics_event()]
    seed("one-event", analytics_state(one))
    seed("empty", '{"queue":[],"milestones":[],"quotaCount":0}')
    seed("hundred-queued", analytics_state([analytics_event(i, id=f"A1B2C3D4-E5F6-4789-9ABC-{i:012X}") for i in range(100)]))
    seed("hundred-and-one-queued", analytics_state([analytics_event(i, id=f"A1B2C3D4-E5F6-4789-9ABC-{i:012X}") for i in range(101)]))
    seed("event-seven-days-old", analytics_state([analytics_event(604800), analytics_event(604799)]))
    seed("event-ahead", analytics_state([analytics_event(-60), analytics_event(-61)]))
    seed("flow-thirty-days", analytics_state(one, created=NOW - REFERENCE_DATE - 2592000))
    seed("flow-in-the-future", analytics_state(one, created=NOW - REFERENCE_DATE + 3600))
    seed("quota-used", analytics_state(one, quotaCount=100))
    seed("quota-negative", analytics_state(one, quotaCount=-5, quotaDay=-1))
    seed("no-quota-count", analytics_state(one).replace(',"quotaCount":1', ""))
    seed("unknown-cohort", analytics_state(one, cohort="firstobserved"))
    seed("lower-case-uuid", analytics_state([analytics_event(id="a1b2c3d4-e5f6-4789-9abc-def012345678")]))
    seed("nulls-and-unknown-keys", analytics_state([analytics_event(durationSeconds=None, extra=[1, 2])], cohort=None, more={}))
    seed("unclean-environment", analytics_state([analytics_event(durationSeconds=-4, environment={
        "appVersion": "1.0-beta", "lightroomVersion": "14.1", "osMajor": 9, "osMinor": 400, "architecture": "ppc",
        "language": "fr", "cohort": "previouslyConfigured", "inApplications": False})]))
    seed("huge-numbers", analytics_state([analytics_event(timestamp=1e308, durationSeconds=9.2e18)], created=-1e308))
    seed("not-finite", analytics_state(one).replace('"created":', '"created":1e400,"x":'))
    seed("fractions", analytics_state([analytics_event(timestamp=0.1)], created=0.1))
    seed("duration-float", analytics_state([analytics_event(durationSeconds=12.0)]))

    for name, config in [("schema-2", configuration.replace('"schema": 1', '"schema": 2')),
                         ("token-short", configuration.replace(token, "phc_" + "a" * 9)),
                         ("token-longest", configuration.replace(token, "phc_" + "a" * 160)),
                         ("token-too-long", configuration.replace(token, "phc_" + "a" * 161)),
                         ("other-host", configuration.replace("eu.i.posthog.com", "eu.i.posthog.com.example")),
                         ("host-with-path", configuration.replace("posthog.com", "posthog.com/x")),
                         ("schema-float", configuration.replace('"schema": 1', '"schema": 1.0'))]:
        seed("configuration-" + name, analytics_state(one), config)

    for name, record in [("partial", sync_result("partial")), ("unconfirmed", sync_result("unconfirmed")),
                         ("oldest", sync_result(written=NOW - 180)), ("too-old", sync_result(written=NOW - 181)),
                         ("ahead", sync_result(written=NOW + 2)), ("too-far-ahead", sync_result(written=NOW + 3)),
                         ("count-0", sync_result(count="0")), ("count-100001", sync_result(count="100001")),
                         ("count-100000", sync_result(count="100000")),
                         ("trailing-break", sync_result() + "\n"), ("carriage-returns", sync_result().replace("\n", "\r\n")),
                         ("lower-case-run", sync_result(run=RUN.lower())), ("other-operation", sync_result(operation=RUN)),
                         ("512-bytes", sync_result(written=f"{NOW - 5}." + "0" * (511 - len(sync_result())))),
                         ("513-bytes", sync_result(written=f"{NOW - 5}." + "0" * (512 - len(sync_result()))))]:
        seed("sync-" + name, analytics_state(one), record=record)

    for name, answer in [("status-one", b"\x00" + b'{"status":1}'), ("status-one-float", b"\x00" + b'{"status":1.0}'),
                         ("status-lower-case", b"\x00" + b'{"status":"ok"}'), ("created", b"\x01" + b'{"status":"Ok"}'),
                         ("array", b"\x00" + b'[{"status":"Ok"}]'), ("largest", b"\x00" + b'{"status":"Ok","x":"' +
                                                                             b"a" * (2048 - 22) + b'"}'),
                         ("too-large", b"\x00" + b'{"status":"Ok","x":"' + b"a" * (2049 - 22) + b'"}'),
                         ("duplicate-key", b"\x00" + b'{"status":"Ok","status":0}')]:
        seed("answer-" + name, analytics_state(one), answer=answer)


def native_sync():
    state = ["v1", str(NOW - 1), "3", "2", "recording", "idle", "", "v3", "catalog-1/photo-7", "dispatch-v1", "", "", ""]

    def recovery(entries):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n' + entries +
                '</dict>\n</plist>\n')

    back = recovery("<key>pid</key><integer>4242</integer><key>x</key><real>200</real><key>y</key><integer>150</integer>")

    def seed(name, request, state_lines=state, generation=RUN, settings=back):
        write("NativeSync", name, "\0".join(["\n".join(request), "\n".join(state_lines), generation, settings]))

    accepted = {
        "v2-tracked": ["v2", "T2", "tracked", "no-masks", "Mask 1"],
        "v3-all": ["v3", "T3", "all", "masks", "1", "1"],
        "v4-tracked": ["v4", "T4", "tracked", "masks", "0", "1", "0", "Mask 1", " Mask 2"],
        "v5-without-masks": ["v5", "T5", "allWithoutMasks", "no-masks", "0", "0", "0"],
        "v7-manual-masks": ["v7", "T7", "manualMasks", "no-masks", "0", "0", "0"],
        "v7-manual-all": ["v7", "T7", "manualAll", "masks", "1", "0", "1"],
        "v8-exclusions": ["v8", "T8", "manualAll", "masks", "0", "0", "1", "curve,exposure"],
        "v8-all": ["v8", "T8", "all", "no-masks", "1", "1", "1", "profile"],
    }
    for name, request in accepted.items():
        seed(name, request)
    refused = {
        "v5-without-masks-asks": ["v5", "T", "allWithoutMasks", "masks", "0", "0", "0"],
        "v4-without-masks": ["v4", "T", "allWithoutMasks", "no-masks", "0", "0", "0"],
        "empty-last-title": ["v4", "T", "tracked", "masks", "0", "1", "0", "Mask 1", ""],
        "no-mask-title": ["v4", "T", "tracked", "masks", "0", "0", "0"],
        "title-in-all": ["v4", "T", "all", "masks", "0", "0", "0", "Mask 1"],
        "v7-manual-masks-flag": ["v7", "T", "manualMasks", "no-masks", "0", "0", "1"],
        "v7-extra-line": ["v7", "T", "manualAll", "no-masks", "0", "0", "0", "extra"],
        "v8-seven-lines": ["v8", "T", "all", "no-masks", "0", "0", "0"],
        "v8-empty-id": ["v8", "T", "all", "no-masks", "0", "0", "0", ""],
        "v8-repeated-id": ["v8", "T", "all", "no-masks", "0", "0", "0", "exposure,exposure"],
        "v8-no-lightroom-key": ["v8", "T", "all", "no-masks", "0", "0", "0", "pointColor"],
        "v8-flag-id": ["v8", "T", "all", "no-masks", "0", "0", "0", "transform"],
        "v8-masks-id": ["v8", "T", "all", "no-masks", "0", "0", "0", "masks"],
        "flag-true": ["v4", "T", "all", "masks", "true", "0", "0"],
        "flag-padded": ["v4", "T", "all", "masks", " 0", "0", "0"],
        "empty-token": ["v4", "", "all", "masks", "0", "0", "0"],
        "v6": ["v6", "T", "all", "masks", "0", "0", "0"],
        "carriage-return": ["v4\r", "T", "all", "masks", "0", "0", "0"],
    }
    for name, request in refused.items():
        seed("refused-" + name, request)
    write("NativeSync", "not-utf8", b"v4\nT\xff\nall\nmasks\n0\n0\n0\0" + "\n".join(state).encode() + b"\0" + RUN.encode())
    busy, stale, tab = list(state), list(state), list(state)
    busy[5] = "busy"
    stale[1] = str(NOW - 5)
    tab[8] = "catalog-1\tphoto-7"
    seed("state-busy", accepted["v3-all"], busy)
    seed("state-stale", accepted["v3-all"], stale)
    seed("state-tab-in-photo", accepted["v3-all"], tab)
    seed("state-old-format", accepted["v3-all"], state[:7])
    seed("generation-with-break", accepted["v3-all"], state, RUN + "\n")
    seed("generation-empty", accepted["v3-all"], state, "")
    seed("generation-lower-case", accepted["v3-all"], state, RUN.lower())
    for name, entries in [("other-process", "<key>pid</key><integer>4243</integer><key>x</key><real>200</real>"),
                          ("no-coordinates", "<key>pid</key><integer>4242</integer><key>x</key><string>left</string>"),
                          ("off-screen-coordinates", "<key>pid</key><integer>4242</integer><key>x</key><real>1e308</real>"
                                                     "<key>y</key><integer>-9223372036854775808</integer>"),
                          ("pid-not-a-number", "<key>pid</key><string>4242</string>"),
                          ("pid-beyond-32-bits", "<key>pid</key><integer>4294971538</integer>")]:
        seed("recovery-" + name, accepted["v3-all"], settings=recovery(entries))


def scrub_status(written, run=RUN, phase="ready", session="-", owner="17", exposure="0.25", message="",
                 acknowledged="0", catalog="4", mode="eligible", scope="global"):
    return "\n".join(["v4", str(written), run, phase, session, owner, exposure, message, acknowledged, catalog, mode,
                      scope, ""])


def correction_exchange():
    session = "11111111-2222-4333-8444-555555555555"
    strings = '"$$$/AgDevelop/Reset=Zur\u00fccksetzen"\n"$$$/Key=Say \\"hi\\""\n  "$$$/Empty="\n"$$$/Colon= : Wert\u200b : "\n'

    def settings(entries):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n' + entries +
                '</dict>\n</plist>\n')

    keys = settings("<key>correctionActivationKeyCode</key><integer>12</integer>"
                    "<key>correctionActivationKeyCaption</key><dict><key>code</key><integer>12</integer>"
                    "<key>label</key><string>\u00e9</string></dict>"
                    "<key>correctionWBKey</key><integer>14</integer><key>correctionCropKey</key><integer>7</integer>"
                    "<key>brushSizeScrubKey</key><integer>6</integer><key>brushFeatherScrubKey</key><integer>50</integer>")

    def seed(name, a, b, generation=RUN, recovery='{"pins":"never"}', translated=strings, hold_keys=keys):
        write("CorrectionExchange", name, "\0".join([generation, a, b, recovery, translated, hold_keys]))

    ready = scrub_status(NOW - 0.2)
    active = scrub_status(NOW - 0.1, phase="active", session=session)
    seed("two-records", ready, active)
    seed("equal-times", ready, scrub_status(NOW - 0.2, exposure="-1.5"))
    seed("other-run", ready, scrub_status(NOW - 0.1, run=OTHER_RUN))
    seed("oldest-and-furthest-ahead", scrub_status(NOW - 0.45), scrub_status(NOW + 0.1))
    seed("stale-and-too-far-ahead", scrub_status(NOW - 0.46), scrub_status(NOW + 0.11))
    seed("white-balance", scrub_status(NOW - 0.1, message="wb|5500|10|2000|50000|-150|150"),
         scrub_status(NOW - 0.2, message="wb|5500|10"))
    seed("white-balance-odd", scrub_status(NOW - 0.1, message="wb||5500||10|"),
         scrub_status(NOW - 0.2, message="wb|5500|10|50000|2000|-150|150"))
    seed("white-balance-linear", scrub_status(NOW - 0.1, message="wb|1e308|-1e308|-5|1000|0|1e-300"),
         scrub_status(NOW - 0.2, message="wb|0.5|1|0|1|1|2"))
    # Fault: a span beyond the largest number, or bounds whose logarithms are equal, placed the
    # value nowhere (not a number).
    seed("fault-white-balance-extreme-ranges", scrub_status(NOW - 0.1, message="wb|0|1e308|-1e308|1e308|-1e308|1e308"),
         scrub_status(NOW - 0.2, message="wb|1e308|0|9.999999999999999e307|1e308|-1|1"))
    seed("numeric-owner", scrub_status(NOW - 0.1, owner="\u0663\u0664", catalog="\u00b2"),
         scrub_status(NOW - 0.2, owner="1\u0301", catalog="x"))
    seed("blocked-without-photo", scrub_status(NOW - 0.1, phase="blocked", owner="-", exposure="-", mode="blocked"),
         scrub_status(NOW - 0.1, phase="error", owner="-", exposure="-", catalog="-", scope="none", message="failed"))
    seed("active-without-session", scrub_status(NOW - 0.1, phase="active"), scrub_status(NOW - 0.1, phase="paused", session="-"))
    seed("ready-without-exposure", scrub_status(NOW - 0.1, exposure="-"), scrub_status(NOW - 0.1, owner="-"))
    seed("broken-numbers", scrub_status(NOW - 0.1, exposure="1e999", acknowledged="-1"),
         scrub_status(NOW - 0.1, acknowledged="9223372036854775808", exposure="+.5e-3"))
    seed("old-format", ready.replace("v4", "v3", 1), ready[:-1])
    seed("twelve-lines", "\n".join(ready.split("\n")[:12]), ready + "\n")
    seed("oversized", scrub_status(NOW - 0.1, message="m" * 2100), ready)
    seed("largest", scrub_status(NOW - 0.1, message="m" * (2048 - len(scrub_status(NOW - 0.1)))), ready)
    seed("generation-with-break", ready, active, RUN + "\n")
    seed("generation-lower-case", ready.replace(RUN, RUN.lower()), active, RUN.lower())
    seed("generation-not-a-uuid", ready.replace(RUN, "run-1"), active, "run-1")
    for name, recovery in [("empty", "{}"), ("null", '{"pins":null}'), ("capital", '{"pins":"Never"}'),
                           ("array", "[]"), ("number", '{"pins":1}'), ("auto", '{"pins":"auto","more":[1]}')]:
        seed("recovery-" + name, ready, active, recovery=recovery)
    for name, entries in [
            ("all-on-one-key", "".join(f"<key>{k}</key><integer>6</integer>" for k in
                                       ["correctionActivationKeyCode", "correctionWBKey", "correctionCropKey",
                                        "brushSizeScrubKey", "brushFeatherScrubKey"])),
            ("fallbacks-taken", "<key>correctionActivationKeyCode</key><integer>7</integer>"
                                "<key>correctionWBKey</key><integer>15</integer><key>correctionCropKey</key><integer>6</integer>"
                                "<key>brushFeatherScrubKey</key><integer>2</integer><key>brushSizeScrubKey</key><integer>50</integer>"),
            ("out-of-range", "<key>correctionActivationKeyCode</key><integer>65536</integer>"
                             "<key>correctionWBKey</key><integer>-1</integer><key>correctionCropKey</key><integer>9223372036854775807</integer>"
                             "<key>brushSizeScrubKey</key><integer>36</integer><key>brushFeatherScrubKey</key><integer>-14</integer>"),
            ("other-types", "<key>correctionActivationKeyCode</key><string>12</string>"
                            "<key>correctionWBKey</key><real>14</real><key>correctionCropKey</key><true/>"
                            "<key>brushSizeScrubLabel</key><integer>3</integer>"),
            ("labels", "<key>correctionWBKey</key><integer>33</integer><key>correctionWBLabel</key><string>\u00fc</string>"
                       "<key>correctionCropKey</key><integer>41</integer><key>correctionCropLabel</key><string>\u00f6\u00f6\u00f6\u00f6</string>"
                       "<key>brushSizeScrubKey</key><integer>39</integer><key>brushSizeScrubLabel</key><string>\u00e4\u200b</string>"
                       "<key>correctionActivationKeyCaption</key><dict><key>code</key><integer>13</integer>"
                       "<key>label</key><string>Z</string></dict>"),
            ("layout-key-caption-of-another", "<key>correctionActivationKeyCode</key><integer>47</integer>"
                                              "<key>correctionActivationKeyCaption</key><dict><key>code</key><integer>12</integer>"
                                              "<key>label</key><string>\u00e9</string></dict>"),
            ("empty", "")]:
        seed("hold-keys-" + name, ready, active, hold_keys=settings(entries))
    seed("strings-odd", ready, active, translated='"$$$/a=b\\"\n"$$$/=x"\n"$$$/k"\n"$$$/k=\uff1a \u3000v\uff1a"\n\u2028"$$$/n=1"')


def relative_exchange():
    gesture = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"
    generation = "6F9619FF-8B86-D011-B42D-00C04FC964FF"
    write("RelativeExchange", "mask.txt", "1799999999.5\n-3\nmask:ab12\nMask 1 ")
    write("RelativeExchange", "mask-trailing-break.txt", "1799999999.5\n3\nmask:ab12\nMask 1\n")
    write("RelativeExchange", "mask-ahead.txt", "1800000001.5\n+7\nmask:x\n\u00dcbersicht")
    state = "\n".join(["v1", "1799999999.5", "3", "2", "recording", "idle", "", "v3", "photo-7", "dispatch-v1",
                        "", "", ""])
    selection = "\n".join(["visual-selection-v1", generation, "1799999999.8", "3", "photo-7"])
    write("RelativeExchange", "masks-header-context.bin", state + "\0" + generation + "\0" + selection)
    write("RelativeExchange", "reply-done.txt", f"{gesture}\ndone\nundo\n")
    write("RelativeExchange", "reply-ready.txt", f"{gesture}\nready\n")
    write("RelativeExchange", "reply-refusal.txt", f"{gesture}\nOpen a photo in Develop")
    write("RelativeExchange", "preview.txt", f"{gesture}\nx\n-0.005\nExposure2012\n")
    write("RelativeExchange", "preview-temperature.txt", f"{gesture}\nx\n349.5\nTemperature")
    write("RelativeExchange", "preview-huge.txt", f"{gesture}\nx\n1e308\nTint")
    write("RelativeExchange", "counter.txt", "\u0394 \u221212,50")
    # Found: a finite change too large to scale for two decimals was shown as "inf".
    write("RelativeExchange", "fault-preview-too-large-to-scale.txt", f"{gesture}\nx\n-1e307\nExposure2012")


def accessibility_trees():
    # The input read as the harness's FuzzedDataProvider reads it: integers in a range from the
    # end of the input, one byte each here; Booleans likewise.
    def tree(nodes):
        # nodes: (role, title, children) with indices into the harness's role and title tables.
        picks = [len(nodes) - 1]
        for role, title, _ in nodes:
            picks += [role, title, 0, 0]
        for _, _, children in nodes:
            picks.append(len(children))
            picks += children
        return bytes(reversed(picks))
    # A sheet with a group of two check boxes and a Check All button.
    write("AccessibilityTree", "dialog", tree([(1, 0, [1, 4]), (2, 0, [2, 3]), (4, 8, []), (4, 9, []), (5, 1, [])]))
    # Found: a dialog listing itself below its group made every walk repeat itself to its depth.
    write("AccessibilityTree", "fault-dialog-below-itself",
          tree([(1, 0, [1, 4]), (2, 0, [2, 3, 0, 1]), (4, 8, []), (4, 9, [0]), (5, 1, [0])]))
    # A menu bar with Settings, its menu, Sync Settings... and Enable Auto Sync, the menu listing itself.
    write("AccessibilityTree", "menus-in-a-loop",
          tree([(6, 0, [1]), (7, 5, [2]), (8, 0, [3, 4, 2, 1]), (9, 6, []), (9, 7, [])]))
    # A Plug-in Manager window: a list with a table of one row, and a detail area with buttons.
    write("AccessibilityTree", "plugin-manager",
          tree([(0, 0, [1, 5]), (3, 0, [2, 0]), (10, 0, [3]), (11, 0, [4]), (12, 11, []), (3, 0, [6, 7]),
                (5, 12, []), (5, 13, [5])]))


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    property_lists()
    lightroom_labels()
    plugin_records()
    recorded_shortcuts()
    keyboard_assignments()
    plugin_manifests()
    zip_archives()
    keyboard_presets()
    settings_backups()
    sync_exclusions()
    lightroom_menus()
    crash_reports()
    telemetry_stores()
    plugin_state()
    telemetry_answers()
    tracked_edits()
    update_feeds()
    usage_analytics()
    native_sync()
    correction_exchange()
    relative_exchange()
    accessibility_trees()


if __name__ == "__main__":
    main()
