#!/usr/bin/env python3
"""Closes the real program at random moments of its update check, look-ups and bindings, many
times over, and counts crashes, hangs, sanitizer reports and lost history entries.

    tests/soak/soak.py BUILD_DIR [RUNS] [--seed N] [--kinds update,lookup,binding] [--keep DIR]

BUILD_DIR is a build of the soak driver and the stand-in (build/asan, or build/tsan-program for
the whole program under ThreadSanitizer). Each run starts the stand-in on a free loopback port and
the driver (the program as main starts it, aimed at that stand-in) on a private Xvfb, drives it
with real X input (xdotool) and closes its windows as a window manager does (WM_DELETE_WINDOW) at
a random moment; then it closes whatever is left, as a user leaving would, and waits for the
program to end.

A crash is an exit other than 0 or a sanitizer report; a hang, a program still running 30 s after
its last window went (or 120 s after its start); a lost entry, a look-up answered with a record
at least a second before the first close that is not in the history afterwards.
"""

import argparse
import ctypes
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

MAIN = '^Kiv  FaceTime'
BIND = '^key绑定$'
UPDATE = '^检查更新$'
NOTICE = '^友情提醒$'
REPORT_PATTERNS = re.compile(r'ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:')
THREAD_REPORT = 'WARNING: ThreadSanitizer'
ACCESS = re.compile(r'  (?:Previous )?(?:[Aa]tomic )?(?:[Rr]ead|[Ww]rite)s? of size|  Mutex \S+ acquired')
FRAME = re.compile(r'\s+#\d+ .*\((\S+?)\+0x[0-9a-f]+\)$')
MARGIN_MS = 1000  # a record answered this long before the first close must be kept
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# The test presets' settings, freed memory filled so that a use after free shows. Without
# strict_string_checks: on a real X display, xkbcommon strndup()s atom names that are not
# terminated, which is allowed.
SANITIZERS = {
    'ASAN_OPTIONS': 'detect_leaks=1:detect_stack_use_after_return=1:'
                    'max_free_fill_size=65536:free_fill_byte=255',
    'LSAN_OPTIONS': f'suppressions={SOURCE}/tests/lsan.supp:print_suppressions=0',
    'UBSAN_OPTIONS': 'print_stacktrace=1:halt_on_error=1',
    'TSAN_OPTIONS': f'exitcode=0:second_deadlock_stack=1:'
                    f'suppressions={SOURCE}/tests/soak/tsan_program.supp',
}


def thread_reports(text):
    """ThreadSanitizer's reports in `text`: those where the program's own code makes one of the
    accesses (or takes one of the locks), and those entirely inside Qt, GLib or D-Bus. These are
    not instrumented, so their threads' hand-overs look raced; they are counted, not judged."""
    own = library = 0
    for report in text.split(THREAD_REPORT)[1:]:
        first_frames = []
        frames = None
        for line in report.splitlines():
            if ACCESS.match(line):
                frames = []
                first_frames.append(frames)
            elif not line.startswith('    '):
                frames = None
            elif frames is not None and not frames:
                frame = FRAME.match(line)
                if frame and 'libtsan' not in frame.group(1):
                    frames.append(frame.group(1))
        if any(frames and 'soak_driver' in frames[0] for frames in first_frames):
            own += 1
        else:
            library += 1
    return own, library


class Display:
    """A private Xvfb, and WM_DELETE_WINDOW sent the way a window manager sends it."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong),
                    ('send_event', ctypes.c_int), ('display', ctypes.c_void_p),
                    ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),
                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5),
                    ('pad', ctypes.c_long * 12)]  # to the size of an XEvent

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-screen', '0', '1024x768x24', '-nolisten', 'tcp'],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.name = ':' + number.readline().strip()
        self.x = ctypes.cdll.LoadLibrary('libX11.so.6')
        # A window may go just before its close arrives; Xlib's own handler would end the soak.
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler(lambda display, error: 0)
        self.x.XSetErrorHandler(self.ignore_errors)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.dpy = self.x.XOpenDisplay(self.name.encode())
        self.protocols = self.x.XInternAtom(self.dpy, b'WM_PROTOCOLS', 0)
        self.delete = self.x.XInternAtom(self.dpy, b'WM_DELETE_WINDOW', 0)

    def close(self, window):
        event = Display.ClientMessage()
        event.type = 33  # ClientMessage
        event.send_event = 1
        event.display = self.dpy
        event.window = window
        event.message_type = self.protocols
        event.format = 32
        event.data[0] = self.delete
        self.x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        self.x.XFlush(self.dpy)

    def stop(self):
        self.server.terminate()
        self.server.wait()


class Run:
    """One start of the program, driven and closed."""

    def __init__(self, soak, number, kind):
        self.soak = soak
        self.kind = kind
        self.dir = os.path.join(soak.scratch, f'run-{number:03d}')
        os.makedirs(os.path.join(self.dir, 'runtime'), mode=0o700)
        self.env = dict(os.environ, DISPLAY=soak.display.name, QT_QPA_PLATFORM='xcb',
                        HOME=self.dir, XDG_DATA_HOME=os.path.join(self.dir, 'data'),
                        XDG_CONFIG_HOME=os.path.join(self.dir, 'config'),
                        XDG_RUNTIME_DIR=os.path.join(self.dir, 'runtime'))
        for name, value in SANITIZERS.items():
            self.env.setdefault(name, value)
        self.journal = os.path.join(self.dir, 'journal')
        self.first_close = None
        self.rng = soak.rng

    def log(self, what):
        now = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
        with open(os.path.join(self.dir, 'actions'), 'a') as actions:
            print(f'{now:.0f} {what}', file=actions)

    def xdotool(self, *args):
        if args[0] != 'search':
            self.log('xdotool ' + ' '.join(args))
        try:
            result = subprocess.run(['xdotool', *args], env=self.env, capture_output=True,
                                    text=True, timeout=10)
        except subprocess.TimeoutExpired:  # waiting on a window that went meanwhile
            return []
        return result.stdout.split()

    def windows(self, name):
        return [int(w) for w in self.xdotool('search', '--all', '--onlyvisible', '--pid',
                                             str(self.program.pid), '--name', name)]

    def wait_for(self, name, limit=60):
        end = time.monotonic() + limit
        while time.monotonic() < end and self.program.poll() is None:
            found = self.windows(name)
            if found:
                return found[0]
            time.sleep(0.05)
        return None

    def close(self, window):
        if self.first_close is None:
            self.first_close = time.clock_gettime(time.CLOCK_MONOTONIC) * 1000
        self.log(f'close {window}')
        self.soak.display.close(window)

    def click(self, window, x, y):
        # Without a window manager a click does not move the keyboard focus; the user's would.
        self.xdotool('windowfocus', '--sync', str(window))
        self.xdotool('mousemove', '--window', str(window), str(x), str(y), 'click', '1')

    def answer_notice(self):
        """Presses Enter in a box: OK, or Yes where it asks."""
        for box in self.windows(NOTICE):
            self.xdotool('windowfocus', '--sync', str(box), 'key', 'Return')

    def start(self):
        s = self.soak
        standin = [s.standin, '--journal', self.journal, '--interval', '0']
        self.delay = self.rng.uniform(0.2, 2.5)
        if self.kind == 'update':
            standin += ['--scenario', 'slow', '--delay', str(self.rng.randint(1, 3))]
        else:
            standin += ['--scenario', 'current', '--reply-delay', str(int(self.delay * 1000))]
        self.standin = subprocess.Popen(standin, stdout=subprocess.PIPE, text=True,
                                        stderr=open(os.path.join(self.dir, 'standin.err'), 'w'))
        port = self.standin.stdout.readline().split()[1]
        self.out = open(os.path.join(self.dir, 'program.out'), 'w')
        self.err_path = os.path.join(self.dir, 'program.err')
        self.started = time.monotonic()
        self.program = subprocess.Popen([s.driver, f'http://127.0.0.1:{port}'], env=self.env,
                                        stdout=self.out, stderr=open(self.err_path, 'w'))

    # The scripts: each drives until its random moment, then closes one window and returns.
    def drive_update(self):
        window = self.wait_for(UPDATE)
        if window is None:
            return
        time.sleep(self.rng.uniform(0, 4))
        target = self.windows(UPDATE) or self.windows(MAIN)
        if target:
            self.close(target[0])

    def look_up(self, main, key):
        self.click(main, 212, 58)
        self.xdotool('key', 'ctrl+a', 'BackSpace')
        self.xdotool('type', '--delay', '10', key)
        self.xdotool('key', 'Return')

    def drive_lookup(self):
        main = self.wait_for(MAIN)
        if main is None:
            return
        for _ in range(self.rng.randint(1, 4)):
            self.look_up(main, 'DEMO-RECORD')
            moment = time.monotonic() + self.rng.uniform(0, self.delay + 1.5)
            while time.monotonic() < moment:
                time.sleep(0.05)
            if self.rng.random() < 0.4 or not self.windows(NOTICE):
                break
            self.answer_notice()  # and look up once more
            time.sleep(0.1)
        self.close(main)

    def drive_binding(self):
        main = self.wait_for(MAIN)
        if main is None:
            return
        moment = time.monotonic() + self.rng.uniform(0, 2 * self.delay + 3)
        self.look_up(main, 'DEMO-UNBOUND')
        steps = [lambda: self.wait_for(NOTICE, 10) and self.answer_notice(),
                 lambda: self.fill_binding(self.wait_for(BIND, 10)),
                 lambda: self.wait_for(NOTICE, 10) and self.answer_notice()]
        for step in steps:
            if time.monotonic() >= moment:
                break
            step()
        while time.monotonic() < moment:
            time.sleep(0.05)
        targets = self.windows(BIND) + self.windows(MAIN)
        if targets:
            self.close(self.rng.choice(targets))

    def fill_binding(self, bind):
        if bind is None:
            return
        self.click(bind, 208, 58)
        self.xdotool('type', '--delay', '10', 'DEMO-UNBOUND')
        self.click(bind, 208, 98)
        self.xdotool('type', '--delay', '10', 'F2LXK0CDHG7F')
        self.click(bind, 128, 152)

    def finish(self):
        """Closes what is left as a user leaving would; the outcome of the run."""
        last_window = time.monotonic()
        while self.program.poll() is None:
            now = time.monotonic()
            boxes = self.windows(NOTICE)
            others = self.windows(UPDATE) + self.windows(BIND) + self.windows(MAIN)
            for window in boxes or others:
                self.close(window)
            if boxes or others:
                last_window = now
            if now - last_window > 30 or now - self.started > 120:
                self.backtrace()
                self.program.kill()
                self.program.wait()
                return 'hang'
            time.sleep(0.3)
        self.standin.terminate()
        self.standin.wait()
        self.out.close()
        with open(self.err_path, errors='replace') as err:
            text = err.read()
        own, self.library_reports = thread_reports(text)
        self.reports = len(REPORT_PATTERNS.findall(text)) + own
        if self.program.returncode != 0 or self.reports:
            return 'crash'
        return 'ok'

    def backtrace(self):
        with open(os.path.join(self.dir, 'hang.bt'), 'w') as out:
            subprocess.run(['gdb', '-p', str(self.program.pid), '-batch', '-ex',
                            'thread apply all bt'], stdout=out, stderr=subprocess.STDOUT)

    def lost_entries(self):
        """Records answered well before the first close that the history does not hold."""
        records = []
        if os.path.exists(self.journal):
            with open(self.journal) as journal:
                for line in journal:
                    at, endpoint, key, answer = line.split()
                    if endpoint == 'lookup' and answer == 'record':
                        records.append(int(at))
        close = self.first_close if self.first_close is not None else float('inf')
        expected = sum(1 for at in records if at < close - MARGIN_MS)
        self.before_close = sum(1 for at in records if at < close)
        path = os.path.join(self.dir, 'data', 'Kiv', 'ftquery', 'history.sqlite3')
        kept = 0
        if os.path.exists(path):
            with sqlite3.connect(f'file:{path}?mode=ro', uri=True) as db:
                kept = db.execute('SELECT COUNT(*) FROM lookups').fetchone()[0]
        self.records, self.kept = len(records), kept
        return max(0, expected - kept)


class Soak:
    def __init__(self, args):
        self.rng = random.Random(args.seed)
        self.scratch = tempfile.mkdtemp(prefix='ftquery-soak.')
        # A copy of the driver, so the remembered-key files it writes beside itself stay here.
        self.driver = os.path.join(self.scratch, 'soak_driver')
        shutil.copy2(os.path.join(args.build, 'tests', 'soak', 'soak_driver'), self.driver)
        self.standin = os.path.join(args.build, 'tools', 'standin', 'ftq_standin')
        self.display = Display()
        self.keep = args.keep
        self.kinds = {}

    def run(self, runs, kinds):
        tally = {'ok': 0, 'crash': 0, 'hang': 0}
        lost = reports = library_reports = records = kept = before_close = 0
        started = time.monotonic()
        for number in range(1, runs + 1):
            kind = self.rng.choice(kinds)
            self.kinds[kind] = self.kinds.get(kind, 0) + 1
            run = Run(self, number, kind)
            run.start()
            try:
                getattr(run, 'drive_' + kind)()
            except Exception as error:  # a window gone under the script is part of the game
                print(f'run {number}: script stopped: {error}', file=sys.stderr)
            outcome = run.finish()
            tally[outcome] += 1
            lost_now = run.lost_entries()
            lost += lost_now
            reports += getattr(run, 'reports', 0)
            library_reports += getattr(run, 'library_reports', 0)
            records += run.records
            kept += run.kept
            before_close += run.before_close
            if outcome != 'ok' or lost_now:
                print(f'run {number} ({kind}): {outcome}, rc {run.program.returncode}, '
                      f'{lost_now} lost; see {run.dir}', flush=True)
            elif not self.keep:
                shutil.rmtree(run.dir, ignore_errors=True)
            if number % 10 == 0:
                print(f'{number} runs, {time.monotonic() - started:.0f} s: {tally}', flush=True)
        self.display.stop()
        print(f'runs {runs} ({", ".join(f"{k} {v}" for k, v in self.kinds.items())}): '
              f'ok {tally["ok"]}, crashes {tally["crash"]}, hangs {tally["hang"]}, '
              f'sanitizer reports {reports} (and {library_reports} inside uninstrumented '
              f'libraries); record replies {records} ({before_close} before the '
              f'first close), history entries {kept}, lost entries {lost}; '
              f'logs under {self.scratch}')
        return tally['crash'] == 0 and tally['hang'] == 0 and lost == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('build')
    parser.add_argument('runs', type=int, nargs='?', default=200)
    parser.add_argument('--seed', type=int, default=20260101)
    parser.add_argument('--kinds', default='update,lookup,binding')
    parser.add_argument('--keep', action='store_true', help='keep the logs of good runs too')
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    soak = Soak(args)
    return 0 if soak.run(args.runs, args.kinds.split(',')) else 1


if __name__ == '__main__':
    sys.exit(main())
