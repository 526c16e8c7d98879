#!/usr/bin/python3
"""A stand-in for the UDisks2 service: one removable block device, sdb (8:16), with a file
system that Mount puts at a fresh folder under MEDIA_ROOT and Unmount takes away again.
Serves on the bus named by DBUS_SYSTEM_BUS_ADDRESS; writes READY_FILE once its name is owned."""

import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ROOT = "/org/freedesktop/UDisks2"
BLOCK_PATH = ROOT + "/block_devices/sdb"
BLOCK = "org.freedesktop.UDisks2.Block"
FILESYSTEM = "org.freedesktop.UDisks2.Filesystem"
PROPERTIES = "org.freedesktop.DBus.Properties"
DEVICE_NUMBER = (8 << 8) | 16


def path_bytes(text):
    return dbus.Array([dbus.Byte(b) for b in text.encode() + b"\0"], signature="y")


class Block(dbus.service.Object):
    def __init__(self, bus, media_root):
        super().__init__(bus, BLOCK_PATH)
        self.media_root = media_root
        self.mounts = []
        self.count = 0

    def interfaces(self):
        return {
            BLOCK: {
                "Device": path_bytes("/dev/sdb"),
                "PreferredDevice": path_bytes("/dev/sdb"),
                "DeviceNumber": dbus.UInt64(DEVICE_NUMBER),
                "Size": dbus.UInt64(1474560),
                "IdType": "vfat",
                "IdUsage": "filesystem",
            },
            FILESYSTEM: {
                "MountPoints": dbus.Array([path_bytes(m) for m in self.mounts], signature="ay"),
            },
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.interfaces()[interface][name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.interfaces().get(interface, {})

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    def mount_points_changed(self):
        self.PropertiesChanged(FILESYSTEM, {"MountPoints": self.interfaces()[FILESYSTEM]["MountPoints"]}, [])

    @dbus.service.method(FILESYSTEM, in_signature="a{sv}", out_signature="s")
    def Mount(self, options):
        if self.mounts:
            raise dbus.exceptions.DBusException("already mounted",
                                                name="org.freedesktop.UDisks2.Error.AlreadyMounted")
        self.count += 1
        where = os.path.join(self.media_root, "DISK-%d" % self.count)
        os.makedirs(where)
        self.mounts = [where]
        self.mount_points_changed()
        return where

    @dbus.service.method(FILESYSTEM, in_signature="a{sv}", out_signature="")
    def Unmount(self, options):
        if not self.mounts:
            raise dbus.exceptions.DBusException("not mounted",
                                                name="org.freedesktop.UDisks2.Error.NotMounted")
        os.rmdir(self.mounts[0])
        self.mounts = []
        self.mount_points_changed()


class Manager(dbus.service.Object):
    def __init__(self, bus, block):
        super().__init__(bus, ROOT)
        self.block = block

    @dbus.service.method("org.freedesktop.DBus.ObjectManager", out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        return {BLOCK_PATH: self.block.interfaces()}


def main():
    media_root, ready_file = sys.argv[1], sys.argv[2]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SystemBus()
    block = Block(bus, media_root)
    Manager(bus, block)
    name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
    with open(ready_file, "w") as out:
        out.write("ready\n")
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
