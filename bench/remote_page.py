#!/usr/bin/env python3
"""t6remote's figures against the panel on a private session bus and the virtual card, all on
127.0.0.1: a page's change reaching the card (a POST answered once the card acknowledged it),
a card's change reaching the page (t6ctl set until the event arrives), and the program's resident
memory with 8 event streams open. Run by hand after building; the system's python3 and
dbus-daemon are all it needs.

  /usr/bin/python3 bench/remote_page.py [BUILD_DIR]
"""
import http.client
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "remote"))
from browser_test import RemoteTest, wait_until  # noqa: E402  (the same processes as the browser test)

RUNS = 20


def milliseconds(seconds):
    return "%.1f ms" % (seconds * 1000)


class Page:
    def __init__(self, url):
        rest = url[len("http://"):]
        self.host, self.path = rest.split("/", 1)
        self.address, port = self.host.split(":")
        self.port = int(port)
        self.path = "/" + self.path

    def post(self, route, body):
        connection = http.client.HTTPConnection(self.address, self.port, timeout=10)
        connection.request("POST", self.path + route, body=body,
                           headers={"Origin": "http://" + self.host, "Content-Type": "text/plain"})
        status = connection.getresponse().status
        connection.close()
        return status

    def stream(self):
        stream = socket.create_connection((self.address, self.port), timeout=10)
        stream.sendall(("GET %sevents HTTP/1.1\r\nHost: %s\r\n\r\n" % (self.path, self.host)).encode())
        return stream


def page_to_card(page):
    times = []
    for run in range(RUNS):
        started = time.perf_counter()
        assert page.post("set", "musicVol=%d" % (run % 2 + 3)) == 204
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def card_to_page(test, stream):
    received = b""
    times = []
    for run in range(RUNS):
        value = run % 2 + 6
        wanted = b'"recordVol":%d' % value
        received = received[-4096:]
        started = time.perf_counter()
        subprocess.Popen([test.program("src/ctl/t6ctl"), "set", "recordVol=%d" % value], env=test.env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while True:
            events = received.split(b"\n\n")
            if any(wanted in event for event in events[-2:]):
                break
            received += stream.recv(65536)
        times.append(time.perf_counter() - started)
        received = b""
    return statistics.median(times)


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    folder = tempfile.mkdtemp(prefix="t6-remote-bench-")
    test = RemoteTest(build, folder)
    try:
        test.start_bus()
        test.start_card()
        test.start_panel()
        url = test.start_remote()
        remote = test.processes.started[-1]
        page = Page(url)
        print("a page's change reaching the card, median of %d: %s" % (RUNS, milliseconds(page_to_card(page))))
        print("t6remote resident, no client: %d KiB" % resident_kib(remote.pid))
        # A closed stream keeps its place until the next write to it fails: these 8 serve on.
        streams = [page.stream() for _ in range(8)]
        for stream in streams:
            wait_until("the stream's first event", lambda: b"data:" in stream.recv(65536))
        print("t6remote resident, 8 clients: %d KiB" % resident_kib(remote.pid))
        print("a card's change (t6ctl set) reaching the page, median of %d: %s"
              % (RUNS, milliseconds(card_to_page(test, streams[0]))))
        for stream in streams:
            stream.close()
    finally:
        test.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
