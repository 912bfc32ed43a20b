#!/usr/bin/python3
"""Starts vsftpd in the foreground for the FTP tests: anonymous login with anonymous
writes into --root, a generated configuration in --dir. Prints the chosen port on
127.0.0.1 as its first line of output, then becomes the server process itself.

Debian installs one FTP server package at a time and the tests also need ProFTPD, so the
vsftpd package is downloaded (apt-get download) and unpacked (dpkg-deb -x) into --cache
once; later runs use what is there."""
import argparse
import fcntl
import glob
import os
import socket
import subprocess
import tempfile

p = argparse.ArgumentParser()
p.add_argument("--dir", required=True)
p.add_argument("--root", required=True)
p.add_argument("--cache", required=True, help="folder that keeps the unpacked package")
p.add_argument("--no-utf8", action="store_true", help="utf8_filesystem=NO: no UTF8 feature")
p.add_argument("--no-port", action="store_true", help="port_enable=NO: passive transfers only")
args = p.parse_args()


def unpacked_binary(cache):
    binary = os.path.join(cache, "usr/sbin/vsftpd")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # tests running side by side fetch it once
        if os.path.exists(binary):
            return binary
        with tempfile.TemporaryDirectory() as tmp:
            fetch = ["apt-get", "download", "-qq", "vsftpd"]
            if subprocess.run(fetch, cwd=tmp, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
                # a fresh machine may not have read the package lists yet
                subprocess.run(["apt-get", "update", "-qq"], check=True, stdout=subprocess.DEVNULL)
                subprocess.run(fetch, cwd=tmp, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["dpkg-deb", "-x", glob.glob(os.path.join(tmp, "vsftpd_*.deb"))[0], cache], check=True)
    return binary


binary = unpacked_binary(args.cache)
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
d = args.dir
empty = os.path.join(d, "empty")
os.makedirs(empty, exist_ok=True)
conf = f"""listen=YES
listen_address=127.0.0.1
listen_port={port}
background=NO
run_as_launching_user=YES
seccomp_sandbox=NO
anonymous_enable=YES
no_anon_password=YES
anon_root={args.root}
write_enable=YES
anon_upload_enable=YES
anon_mkdir_write_enable=YES
anon_other_write_enable=YES
anon_world_readable_only=NO
anon_umask=022
local_enable=NO
secure_chroot_dir={empty}
xferlog_enable=NO
ftpd_banner=vsftpd test server
utf8_filesystem={"NO" if args.no_utf8 else "YES"}
port_enable={"NO" if args.no_port else "YES"}
"""
conf_path = os.path.join(d, "vsftpd.conf")
with open(conf_path, "w") as f:
    f.write(conf)
print(port, flush=True)
os.execv(binary, ["vsftpd", conf_path])
