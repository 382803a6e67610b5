"""The Windows installer, read with msitools (no Windows needed): it installs
exactly the zip's files per machine into Program Files\\Rowquill, makes the
Start-menu shortcut, shows in "Apps & features" with name, version, publisher
and icon, upgrades under one UpgradeCode and refuses a downgrade with a
message, and offers Rowquill under "Open with" for .csv without taking the
default program."""
import os
import subprocess
import tempfile
import unittest
import zipfile

MSI = os.environ.get("ROWQUILL_MSI", "")
ZIP = os.environ.get("ROWQUILL_ZIP", "")
UPGRADE_CODE = "{7C0E55D1-3A2B-4E86-9D5F-52B1A60F3C27}"


def table(name):
    """The rows of an MSI table as dicts (msiinfo export: column names, types,
    the table's name and keys, then the rows, tab-separated). A table with
    a stream column (Icon) has its streams written as files into the
    current folder, hence a scratch folder."""
    with tempfile.TemporaryDirectory() as scratch:
        text = subprocess.run(["msiinfo", "export", os.path.abspath(MSI), name], capture_output=True, check=True,
                              cwd=scratch).stdout
    lines = text.decode("utf-8", "replace").split("\r\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def directory_path(directories, key):
    """A Directory row's path of default names, "TARGETDIR" left out; a system
    folder (its default name ".") by its key, as Windows Installer fills it."""
    parts = []
    while key and key != "TARGETDIR":
        row = directories[key]
        name = row["DefaultDir"].split("|")[-1].split(":")[-1]
        parts.append(key if name == "." else name)
        key = row["Directory_Parent"]
    return "/".join(reversed(parts))


def upgrade_row_finds(row, installed):
    """Whether an Upgrade row's version range holds the installed version
    (major, minor, build): the bounds are inclusive by the attributes 256
    (VersionMin) and 512 (VersionMax), an empty bound is open."""
    attributes = int(row["Attributes"] or 0)

    def parse(text):
        return tuple(int(n) for n in text.split("."))
    if row["VersionMin"]:
        low = parse(row["VersionMin"])
        if installed < low or (installed == low and not attributes & 256):
            return False
    if row["VersionMax"]:
        high = parse(row["VersionMax"])
        if installed > high or (installed == high and not attributes & 512):
            return False
    return True


@unittest.skipUnless(MSI and ZIP, "set ROWQUILL_MSI and ROWQUILL_ZIP (ctest does)")
class WindowsMsi(unittest.TestCase):
    def test_installs_the_zips_files_into_program_files(self):
        directories = {r["Directory"]: r for r in table("Directory")}
        components = {r["Component"]: r for r in table("Component")}
        installed = set()
        for f in table("File"):
            folder = directory_path(directories, components[f["Component_"]]["Directory_"])
            installed.add(f"{folder}/{f['FileName'].split('|')[-1]}")
        with zipfile.ZipFile(ZIP) as z:
            top = os.path.splitext(os.path.basename(ZIP))[0]
            in_zip = {"ProgramFiles64Folder/Rowquill/" + n[len(top) + 1:]
                      for n in z.namelist() if not n.endswith("/")}
        self.assertEqual(installed, in_zip)
        properties = {r["Property"]: r["Value"] for r in table("Property")}
        self.assertEqual(properties.get("ALLUSERS"), "1", "per machine")
        for c in components.values():
            self.assertEqual(int(c["Attributes"]) & 256, 256, f"{c['Component']} is 64-bit")

    def test_shortcut_and_uninstall_entry(self):
        shortcuts = table("Shortcut")
        self.assertEqual([(s["Directory_"], s["Name"]) for s in shortcuts], [("ProgramMenuFolder", "Rowquill")])
        self.assertEqual(shortcuts[0]["Target"], "[INSTALLDIR]rowquill.exe")
        self.assertTrue(shortcuts[0]["Icon_"])
        properties = {r["Property"]: r["Value"] for r in table("Property")}
        self.assertEqual(properties["ProductName"], "Rowquill")
        self.assertRegex(properties["ProductVersion"], r"^\d+\.\d+\.\d+$")
        self.assertEqual(properties["Manufacturer"], "Rowquill")
        self.assertIn(properties["ARPPRODUCTICON"], {r["Name"] for r in table("Icon")})

    def test_upgrades_and_refuses_a_downgrade(self):
        properties = {r["Property"]: r["Value"] for r in table("Property")}
        self.assertEqual(properties["UpgradeCode"], UPGRADE_CODE)
        version = properties["ProductVersion"]
        major, minor, build = (int(n) for n in version.split("."))
        rows = {r["ActionProperty"]: r for r in table("Upgrade")}
        older, newer = rows["OLDER_ROWQUILL"], rows["NEWER_ROWQUILL"]
        # Which installed versions each row finds. Each build has a product
        # code of its own: the same version built again must be replaced
        # like an earlier one, not stand beside it.
        for installed, found in (((0, 9, 0), "OLDER_ROWQUILL"), ((major, minor, build), "OLDER_ROWQUILL"),
                                 ((major, minor, build + 1), "NEWER_ROWQUILL"),
                                 ((major + 1, 0, 0), "NEWER_ROWQUILL")):
            with self.subTest(installed=installed):
                self.assertEqual([p for p, r in rows.items() if upgrade_row_finds(r, installed)], [found])
        self.assertEqual(int(older["Attributes"]) & 2, 0, "earlier versions are removed")
        self.assertEqual(int(newer["Attributes"]) & 2, 2, "later versions are only detected")
        conditions = {r["Condition"]: r["Description"] for r in table("LaunchCondition")}
        self.assertIn("newer version of Rowquill", conditions.get("NOT NEWER_ROWQUILL", ""))
        actions = {r["Action"] for r in table("InstallExecuteSequence")}
        self.assertIn("RemoveExistingProducts", actions)

    def test_open_with_csv_without_the_default(self):
        values = {(r["Key"], r["Name"]): r["Value"] for r in table("Registry")}
        self.assertIn(("Software\\Classes\\Applications\\rowquill.exe\\SupportedTypes", ".csv"), values)
        self.assertIn(("Software\\Classes\\.csv\\OpenWithProgids", "Rowquill.csv"), values)
        self.assertEqual(values[("Software\\Classes\\Rowquill.csv\\shell\\open\\command", "")],
                         '"[INSTALLDIR]rowquill.exe" "%1"')
        # Nothing written as .csv's own (default) value or the user's choice.
        for key, name in values:
            self.assertFalse(key.lower() == "software\\classes\\.csv" and name == "", "takes the default")
            self.assertNotIn("fileexts", key.lower())

    def test_notices_inside(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["msiextract", "-C", out, MSI], check=True, capture_output=True)
            found = [os.path.join(d, f) for d, _, files in os.walk(out) for f in files
                     if f == "THIRD-PARTY-NOTICES.txt"]
            self.assertEqual(len(found), 1)
            with zipfile.ZipFile(ZIP) as z, open(found[0], "rb") as f:
                name = next(n for n in z.namelist() if n.endswith("/THIRD-PARTY-NOTICES.txt"))
                self.assertEqual(f.read(), z.read(name), "the MSI's notices are the zip's")


if __name__ == "__main__":
    unittest.main()
