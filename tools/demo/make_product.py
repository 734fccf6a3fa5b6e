#!/usr/bin/env python3
"""Lays out the demo product as the cloud service serves it: one folder with files.txt and
every file it lists.

    make_product.py OUT_DIR TESTSVC_EXE TESTREG_DLL GUARD_INF_TEMPLATE CLIENT_EXE LAUNCHER_EXE

The pieces are test programs of this tree: copies of one service program stand in for the
product's services and driver, copies of one COM server DLL for its shell extensions.
"""
import os
import shutil
import sys

VERSION = "1.20.2.1"

# Section -> files, in the order they are listed (and downloaded).
SECTIONS = {
    "Normal": ["VltLocSvc.exe", "VltLocSvc.ini", "VltSyncSvc.exe", "VltSyncSvc.ini", "VltLauncher.exe",
               "VltClient.exe", "VltShellRestart.bat", "VltGuard.exe"],
    "x64": ["VltDocExt64.dll", "VltOverlay64.dll"],
    "x64d": ["Vlt64.inf"],
    "x64ms": ["Vlt64ms.inf"],
    "ARM64": ["Vlt64Arm.inf"],
    "x86": ["VltDocExt.dll", "VltOverlay.dll"],
    "x86d": ["Vlt32.inf"],
    "ARM": ["Vlt32Arm.inf"],
}
INFS = ["Vlt64.inf", "Vlt64ms.inf", "Vlt64Arm.inf", "Vlt32.inf", "Vlt32Arm.inf"]
DLLS = ["VltDocExt64.dll", "VltOverlay64.dll", "VltDocExt.dll", "VltOverlay.dll"]

# The shell-restart batch file leaves a mark beside itself.
BATCH = '@echo off\r\necho ran>"%~dp0VltShellRestart.mark"\r\n'


def main():
    out, testsvc, testreg, inf_template, client, launcher = sys.argv[1:7]
    os.makedirs(out, exist_ok=True)
    for name in ["VltLocSvc.exe", "VltSyncSvc.exe", "VltGuard.exe"]:
        shutil.copyfile(testsvc, os.path.join(out, name))
    for name in DLLS:
        shutil.copyfile(testreg, os.path.join(out, name))
    shutil.copyfile(client, os.path.join(out, "VltClient.exe"))
    shutil.copyfile(launcher, os.path.join(out, "VltLauncher.exe"))
    with open(os.path.join(out, "VltLocSvc.ini"), "w", newline="\r\n") as f:
        f.write("[Service]\nAnswerPort=8848\n")
    # The service programs read their behaviour from an .ini beside them (see the test pieces).
    with open(os.path.join(out, "VltSyncSvc.ini"), "w", newline="\r\n") as f:
        f.write("[Service]\n")
    with open(os.path.join(out, "VltShellRestart.bat"), "w", newline="") as f:
        f.write(BATCH)
    template = open(inf_template, encoding="ascii").read()
    for name in INFS:
        # Each package marks which of them ran.
        text = template.replace("GuardInf,0x10001,1", 'GuardInf,0x0,"%s"' % name)
        with open(os.path.join(out, name), "w", newline="\r\n") as f:
            f.write(text)
    with open(os.path.join(out, "files.txt"), "w", newline="\r\n") as f:
        f.write("[Info]\nVersion=%s\n" % VERSION)
        for section, names in SECTIONS.items():
            f.write("\n[%s]\n" % section)
            for name in names:
                f.write("%s=1\n" % name)


if __name__ == "__main__":
    main()
