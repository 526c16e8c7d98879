#!/usr/bin/env python3
"""Runs a pavek-cli command on a terminal of its own and answers each disk request as a person
would: the disk in the drive is taken out (it must be unmounted by then) and the disk asked for
is put in, by attaching its image to the loop device.

usage: swap_disks.py LOOP DISK_IMAGE_PATTERN LOG -- pavek-cli ARGS...
DISK_IMAGE_PATTERN holds {n}, the disk number; the last disk is the highest image there is.
"""
import os
import re
import signal
import subprocess
import sys
import time


def mounted(loop):
    with open("/proc/self/mountinfo") as table:
        return any(line.split(" - ")[1].split()[1] == loop for line in table if " - " in line)


def attach(loop, image):
    subprocess.run(["losetup", "-d", loop], check=False)
    for _ in range(50):
        if subprocess.run(["losetup", loop, image]).returncode == 0:
            break
        time.sleep(0.1)
    else:
        sys.exit("swap_disks: cannot attach %s to %s" % (image, loop))
    settle(loop)


def settle(loop):
    """Until UDisks2 has seen the new disk's file system, as a desktop would before mounting."""
    name = os.path.basename(loop)
    subprocess.run(["udevadm", "trigger", "--action=change", "/sys/block/" + name], check=False)
    subprocess.run(["udevadm", "settle", "-t", "10"], check=False)
    for _ in range(100):
        info = subprocess.run(["udisksctl", "info", "-b", loop], capture_output=True, text=True)
        if re.search(r"IdUsage:\s+filesystem", info.stdout):
            return
        time.sleep(0.1)
    sys.exit("swap_disks: UDisks2 never saw the file system on " + loop)


def main():
    loop, pattern, log = sys.argv[1], sys.argv[2], sys.argv[3]
    command = sys.argv[sys.argv.index("--") + 1:]
    highest = 1
    while os.path.exists(pattern.format(n=highest + 1)):
        highest += 1
    settle(loop)
    master, slave = os.openpty()
    child = subprocess.Popen(command, stdin=slave, stderr=slave, stdout=open(log + ".out", "wb"),
                             close_fds=True)
    os.close(slave)

    def stop(signum, frame):
        child.kill()  # the command goes with its driver, so nothing holds the disk
        child.wait()
        sys.exit(1)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    seen = b""
    requests = []
    with open(log, "wb") as out:
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            out.write(chunk)
            out.flush()
            seen += chunk
            while b"Appuyez sur Entr" in seen:
                head, _, seen = seen.partition(b"Appuyez sur Entr")
                last = re.findall(rb"Veuillez ins\xc3\xa9rer le (dernier disk|disk (\d+))", head)
                if not last:
                    sys.exit("swap_disks: a request without a disk number")
                number = int(last[-1][1]) if last[-1][1] else highest
                if mounted(loop):
                    print("swap_disks: %s still mounted at the request for disk %d" %
                          (loop, number), file=sys.stderr)
                    child.kill()
                    sys.exit(1)
                requests.append(number)
                attach(loop, pattern.format(n=number))
                os.write(master, b"\n")
    status = child.wait()
    print("swap_disks: disks asked for: %s" % requests)
    sys.exit(status)


if __name__ == "__main__":
    main()
