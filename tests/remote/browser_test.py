#!/usr/bin/env python3
"""The card's remote page in a real browser: headless Chromium at a phone's viewport against
t6remote, the panel on a private session bus and the virtual card, each a process of its own.
Loopback only. Every wait is bounded and every process is ended, whatever happens.

  browser_test.py --build BUILD_DIR [--screenshot FILE [--language zh-CN] [--dark]]
"""
import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common import utils

MUTE_TEXTS = {"en": "Mute the microphone", "zh": "麦克风静音"}
UPDATING_TEXTS = {"en": "a firmware write is running", "zh": "正在升级固件"}
EXPIRED_TEXTS = {"en": "This address is no longer valid: scan the QR code on the computer again",
                 "zh": "这个地址已失效，请重新扫描电脑上的二维码"}
HANG_LIMIT = 10.0  # seconds; a wait that takes longer has failed
SKIP = 77
ADVANCED_MIC, ADVANCED_MONITOR, ADVANCED_SCENE = 6, 5, 0


class LoopbackService(Service):
    """chromedriver reached at 127.0.0.1 rather than at "localhost", which a minimal root (no
    /etc/hosts) cannot resolve."""

    @property
    def service_url(self):
        return "http://127.0.0.1:%d" % self.port

    def is_connectable(self):
        return utils.is_connectable(self.port, "127.0.0.1")


def read_first_line(path):
    """The file's first line once it holds a whole one; None before."""
    try:
        with open(path) as file:
            line = file.readline()
    except FileNotFoundError:
        return None
    return line.strip() if line.endswith("\n") else None


def wait_until(what, holds, limit=HANG_LIMIT):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = holds()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("waited %.0f s in vain for %s" % (limit, what))


class Processes:
    """Each process started here is ended at the end: SIGTERM, then SIGKILL after a bounded wait."""

    def __init__(self, folder):
        self.folder = folder
        self.started = []

    def start(self, name, arguments, env, stdout=None):
        log = open(os.path.join(self.folder, name + ".log"), "wb")
        process = subprocess.Popen(arguments, env=env, stdin=subprocess.DEVNULL,
                                   stdout=stdout if stdout is not None else log, stderr=log)
        self.started.append(process)
        return process

    def end(self, process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        return process.returncode

    def end_all(self):
        for process in reversed(self.started):
            self.end(process)

    def sanitizer_reports(self):
        """What a sanitizer said in any program's output (the builds of the sanitizer suites)."""
        reports = []
        for name in os.listdir(self.folder):
            if name.endswith(".log"):
                with open(os.path.join(self.folder, name), errors="replace") as log:
                    reports += ["%s: %s" % (name, line.strip()) for line in log if "Sanitizer:" in line]
        return reports


def first_line(process, limit=HANG_LIMIT):
    ready, _, _ = select.select([process.stdout], [], [], limit)
    if not ready:
        raise AssertionError("no line from %s" % process.args[0])
    return process.stdout.readline().decode().strip()


class CardTrace:
    """The virtual card's trace: the commands it took, as it took them."""

    def __init__(self, path):
        self.path = path

    def commands(self, opcode):
        with open(self.path, errors="replace") as trace:
            lines = trace.read().splitlines()
        found = []
        for line in lines:
            match = re.match(r"t6card-sim: command ((?:[0-9A-F]{2} ?)+)$", line)
            if match:
                command = [int(byte, 16) for byte in match.group(1).split()]
                if command[0] == opcode:
                    found.append(command[1:])
        return found

    def advanced(self):
        """Every advanced record the card took."""
        return self.commands(0x04)

    def last_advanced(self, index):
        records = self.advanced()
        return records[-1][index] if records else None


class RemoteTest:
    def __init__(self, build, folder, language="en-US", dark=False):
        self.language = language
        self.dark = dark
        self.build = build
        self.folder = folder
        self.processes = Processes(folder)
        self.socket = os.path.join(folder, "card")
        self.env = self.environment()
        self.trace = CardTrace(os.path.join(folder, "t6card-sim.log"))
        self.sim = None
        self.driver = None

    def program(self, *parts):
        return os.path.join(self.build, *parts)

    def environment(self):
        env = dict(os.environ)
        for name in ("HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
            path = os.path.join(self.folder, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        env["QT_QPA_PLATFORM"] = "offscreen"
        env["T6_VERSION_SERVICE_URL"] = "http://127.0.0.1:1/admin/appios"
        return env

    def start_bus(self):
        daemon = self.processes.start("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                      "--print-address=1"], self.env, stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = first_line(daemon)

    def start_card(self):
        self.sim = self.processes.start("t6card-sim", [self.program("src/sim/t6card-sim"), "--socket", self.socket,
                                                       "--trace", "--battery-interval-ms", "500",
                                                       # a firmware write's end held back, to be seen
                                                       "--delay-reply", "0x13:1500"], self.env)
        wait_until("the card's socket", lambda: os.path.exists(self.socket))

    def ctl(self, *arguments):
        return subprocess.run([self.program("src/ctl/t6ctl"), *arguments], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=HANG_LIMIT)

    def start_panel(self):
        self.processes.start("t6panel", [self.program("src/panel/t6panel"), "--device", "unix:" + self.socket,
                                         "--hidden"], self.env)
        wait_until("the panel's card on the bus", lambda: self.ctl("get", "micVol").returncode == 0)

    def start_remote(self, port=0):
        self.remote = self.processes.start("t6remote", [self.program("src/panel/t6remote"), "--address", "127.0.0.1",
                                                        "--port", str(port)], self.env, stdout=subprocess.PIPE)
        line = first_line(self.remote)
        match = re.fullmatch(r"listening on (http://127\.0\.0\.1:\d+/[0-9a-f]{32}/)", line)
        assert match, line
        return match.group(1)

    def start_browser(self):
        # Chromium is started here and chromedriver attached to it at 127.0.0.1: left to start it,
        # chromedriver reaches it by the name "localhost", which a minimal root (no /etc/hosts)
        # cannot resolve.
        profile = os.path.join(self.folder, "chromium")
        self.processes.start("chromium", [
            shutil.which("chromium") or "/usr/bin/chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
            "--disable-dev-shm-usage", "--lang=" + self.language, "--accept-lang=" + self.language,
            "--no-first-run", "--disable-extensions", "--disable-background-networking",
            "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0", "--user-data-dir=" + profile,
            "about:blank"], self.env)
        active_port = os.path.join(profile, "DevToolsActivePort")
        port = wait_until("Chromium's debugging port", lambda: read_first_line(active_port))
        options = webdriver.ChromeOptions()
        options.debugger_address = "127.0.0.1:" + port
        service = LoopbackService(shutil.which("chromedriver") or "/usr/bin/chromedriver",
                                  log_output=os.path.join(self.folder, "chromedriver.log")) \
            if "log_output" in Service.__init__.__code__.co_varnames else \
            LoopbackService(shutil.which("chromedriver") or "/usr/bin/chromedriver",
                            log_path=os.path.join(self.folder, "chromedriver.log"))
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_page_load_timeout(HANG_LIMIT)
        self.driver.set_script_timeout(HANG_LIMIT)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": 390, "height": 844, "deviceScaleFactor": 2, "mobile": True})
        if self.dark:
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia",
                                        {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})

    def script(self, text, *arguments):
        return self.driver.execute_script(text, *arguments)

    def live(self):
        return self.script("return !document.body.classList.contains('offline') && "
                           "!!document.getElementById('slider-micVol') && "
                           "!document.getElementById('slider-micVol').disabled")

    def shown(self, field):
        return self.script("const v = document.getElementById('value-' + arguments[0]); return v && v.textContent;",
                           field)

    def settled(self):
        return self.script("return sending === null && waiting.size === 0;")

    def click(self, element_id):
        self.script("document.getElementById(arguments[0]).click();", element_id)

    def step(self, name, check, *arguments):
        started = time.monotonic()
        check(*arguments)
        print("browser test: %s (%.1f s)" % (name, time.monotonic() - started))

    def run(self, screenshot):
        self.start_bus()
        self.start_card()
        self.start_panel()
        url = self.start_remote()
        self.start_browser()
        self.driver.get(url)
        wait_until("the page live", self.live)
        assert self.script("return [window.innerWidth, window.innerHeight];") == [390, 844]
        wait_until("the card's micVol on the page", lambda: self.shown("micVol") == "5")
        mute = self.script("return document.getElementById('mute').textContent;")
        assert mute == MUTE_TEXTS[self.language[:2]], mute

        self.step("mute", self.check_mute)
        self.step("scene and effect", self.check_scene_and_effect)
        self.step("t6ctl's change shown", self.check_ctl_change_shown)
        if screenshot:
            self.driver.save_screenshot(screenshot)
        self.step("50 quick moves", self.check_quick_moves)
        self.step("a firmware write", self.check_firmware_write_greys)
        self.step("the card away and back", self.check_card_away_and_back)
        self.step("the remote off and on", self.check_remote_turned_off_and_on, url)
        print("browser test: every check held")

    def check_mute(self):
        self.click("mute")
        wait_until("the microphone at 0 on the card", lambda: self.trace.last_advanced(ADVANCED_MIC) == 0)
        wait_until("the mute shown", lambda: self.script(
            "return document.getElementById('mute').getAttribute('aria-pressed') === 'true';"))
        self.click("mute")
        wait_until("the microphone back on the card", lambda: self.trace.last_advanced(ADVANCED_MIC) == 5)

    def check_scene_and_effect(self):
        wait_until("the page settled", self.settled)
        self.click("scene-3")
        wait_until("scene 3 on the card", lambda: self.trace.last_advanced(ADVANCED_SCENE) == 2)
        self.click("effect-2")
        # The virtual card's top button carries effect 2.
        wait_until("the top button's effect played", lambda: self.trace.commands(0x07) == [[2]])
        wait_until("scene 3 shown", lambda: self.script(
            "return document.getElementById('scene-3').getAttribute('aria-pressed') === 'true';"))

    def check_ctl_change_shown(self):
        wait_until("the page settled", self.settled)
        result = self.ctl("set", "micVol=3")
        assert result.returncode == 0, result.stderr
        started = time.monotonic()
        wait_until("micVol 3 on the page", lambda: self.shown("micVol") == "3")
        print("browser test: t6ctl's change shown on the page after %.0f ms" % ((time.monotonic() - started) * 1000))

    def check_quick_moves(self):
        wait_until("the page settled", self.settled)
        before = len(self.trace.advanced())
        # Fifty moves before the page could hear back from any, the last one at 9: the first goes
        # out at once, the other 49 wait, each in place of the one before, and the last follows.
        self.script("""
            const slider = document.getElementById('slider-monitorVol');
            for (let move = 0; move < 50; ++move) {
              slider.value = String(move % 10);
              slider.dispatchEvent(new Event('input', {bubbles: true}));
            }""")
        wait_until("the page's sends done", self.settled)
        wait_until("the monitor at 9 on the card", lambda: self.trace.last_advanced(ADVANCED_MONITOR) == 9)
        sent = len(self.trace.advanced()) - before
        print("browser test: 50 moves made %d records on the card" % sent)
        assert sent == 2, sent
        assert self.shown("monitorVol") == "9"

    def status(self):
        return self.script("return document.getElementById('status').textContent;")

    def check_firmware_write_greys(self):
        image = os.path.join(self.folder, "image.bin")
        with open(image, "wb") as file:
            file.write(bytes((i * 131 ^ i >> 8) & 0xFF for i in range(4096)))
        flash = subprocess.Popen([self.program("src/ctl/t6ctl"), "flash", image, "--yes"], env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            wait_until("the page greyed for the write",
                       lambda: not self.live() and self.status() == UPDATING_TEXTS[self.language[:2]])
            _, errors = flash.communicate(timeout=HANG_LIMIT)
            assert flash.returncode == 0, errors
        finally:
            self.processes.end(flash)
        wait_until("the page live after the write", self.live)

    def check_card_away_and_back(self):
        self.processes.end(self.sim)
        wait_until("the page greyed", lambda: not self.live())
        assert self.script("return document.getElementById('slider-micVol').disabled;")
        self.start_card()
        wait_until("the page live again", self.live)

    def check_remote_turned_off_and_on(self, url):
        """The old page stops asking once the new program does not know its token, so the phone is
        not shut out when it opens the new address."""
        assert self.processes.end(self.remote) == 0, "t6remote did not end with 0 on SIGTERM"
        wait_until("the page greyed", lambda: not self.live())
        port = int(url.split(":")[2].split("/")[0])
        new_url = self.start_remote(port)
        assert new_url != url
        wait_until("the old page told to scan again", lambda: self.status() == EXPIRED_TEXTS[self.language[:2]])
        self.driver.get(new_url)
        wait_until("the new page live", self.live)

    def close(self):
        if self.driver is not None:
            try:
                self.driver.quit()
            except Exception:  # the browser may be gone already; the processes are ended all the same
                pass
        self.processes.end_all()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("--language", default="en-US")
    parser.add_argument("--dark", action="store_true")
    arguments = parser.parse_args()
    if os.environ.get("T6_SKIP_BROWSER_TESTS"):
        print("browser test: skipped (T6_SKIP_BROWSER_TESTS)")
        return SKIP
    folder = tempfile.mkdtemp(prefix="t6-remote-browser-")
    test = RemoteTest(os.path.abspath(arguments.build), folder, arguments.language, arguments.dark)
    try:
        test.run(arguments.screenshot)
    except Exception:
        for name in ("t6remote", "t6panel", "chromedriver", "chromium"):
            path = os.path.join(folder, name + ".log")
            if os.path.exists(path):
                with open(path, errors="replace") as log:
                    sys.stderr.write("---- %s\n%s\n" % (name, log.read()[-3000:]))
        raise
    finally:
        test.close()
    reports = test.processes.sanitizer_reports()
    if reports:
        sys.stderr.write("\n".join(reports) + "\n")
        return 1
    shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
