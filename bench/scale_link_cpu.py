#!/usr/bin/env python3
"""Cost of the scale link: the headless monitor (zorbscale) reading a streaming indicator
over a socat pseudo-terminal pair, against `cat` reading the same bytes.

Feeders:
  line  RINSTRUM frames paced to the full line rate of 115 200 baud (11 520 bytes/s,
        one write per frame), from this script
  sim   indicatorsim at its shortest period (10 ms)

  bench/scale_link_cpu.py [--build build] [--seconds 20] [--repeat 3] [--feeder line|sim|both]
                          [--zorbscale PATH] [--callgrind] [--flood] [--noise]

Prints, per run, the CPU time of the reader (user + system, from /proc/<pid>/stat) while
the line is fed, over that time (start-up left out), and, with --callgrind, the instructions per decoded frame of zorbscale under valgrind
(the difference of two runs of different length, so that start-up cancels out), and with
--flood the peak memory and the log size of zorbscale logging a flood of noise, and with
--noise the readings zorbscale takes from line noise.
CPU figures are noisy on a shared machine: compare medians, or the instruction counts.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

LINE_RATE = 115200 // 10  # bytes per second: 8 data bits, a start and a stop bit
FRAME = b"81050026:   15200 G\r\n"


def pty_pair(folder):
    a, b = os.path.join(folder, "lineA"), os.path.join(folder, "lineB")
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(a) and os.path.exists(b):
            return socat, a, b
        time.sleep(0.02)
    socat.kill()
    raise RuntimeError("socat gave no pty pair")


def paced_feed(path, seconds, frames_per_second):
    """Writes FRAME frames_per_second times a second for seconds, in time with the clock."""
    fd = os.open(path, os.O_WRONLY | os.O_NOCTTY)
    try:
        start = time.monotonic()
        sent = 0
        total = int(seconds * frames_per_second)
        while sent < total:
            due = start + sent / frames_per_second
            now = time.monotonic()
            if due > now:
                time.sleep(due - now)
            os.write(fd, FRAME)
            sent += 1
        return sent
    finally:
        os.close(fd)


def start_sim(build, path, seconds):
    return subprocess.Popen([os.path.join(build, "app", "indicatorsim"), "-COM=" + path, "-TYPE=RINSTRUM",
                             "-AUTO=1", "-PAR=115200,N,8,1", "-PERIOD=10", "-SECONDS=%g" % seconds],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def zorbscale_command(zorbscale, path, seconds):
    return [zorbscale, "-COM=" + path, "-TYPE=RINSTRUM", "-AUTO=1", "-PAR=115200,N,8,1", "-ERRCON=5",
            "-SECONDS=%g" % seconds]


def feed(feeder, far_end, build, seconds):
    if feeder == "line":
        paced_feed(far_end, seconds, LINE_RATE / len(FRAME))
    else:
        start_sim(build, far_end, seconds).wait()


def cpu_seconds(pid):
    """User + system time of a running process, from /proc/<pid>/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def one_run(kind, zorbscale, feeder, build, seconds):
    """The reader on one end of a fresh pty pair while the feeder writes the other end for
    seconds; returns the reader's CPU time (user + system) while the line was fed, over
    that time, in per cent. The start-up of the reader is left out: it is read from
    /proc/<pid>/stat when the feeding begins and when it ends."""
    with tempfile.TemporaryDirectory() as folder:
        socat, a, b = pty_pair(folder)
        try:
            cmd = zorbscale_command(zorbscale, a, seconds + 5) if kind == "zorbscale" else ["cat", a]
            reader = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)  # the reader has started and opened the line
            cpu0, t0 = cpu_seconds(reader.pid), time.monotonic()
            feed(feeder, b, build, seconds)
            time.sleep(0.05)  # the last bytes are read
            cpu1, t1 = cpu_seconds(reader.pid), time.monotonic()
            reader.terminate()
            reader.wait()
        finally:
            socat.terminate()
            socat.wait()
    return (cpu1 - cpu0) / (t1 - t0) * 100.0


def cpu_runs(args, feeder):
    zorbscale = args.zorbscale or os.path.join(args.build, "app", "zorbscale")
    results = {"zorbscale": [], "cat": []}
    for _ in range(args.repeat):
        for kind in results:
            results[kind].append(one_run(kind, zorbscale, feeder, args.build, args.seconds))
            print("  %-9s %-4s %.3f %% of a core" % (kind, feeder, results[kind][-1]), flush=True)
    for kind, values in results.items():
        print("%s, feeder %s: median %.3f %% of a core (runs: %s)"
              % (kind, feeder, statistics.median(values), ", ".join("%.3f" % v for v in values)), flush=True)


def flood_run(args):
    """zorbscale with its serial log on while the line carries printable noise without any
    terminator, written as fast as the pseudo-terminal takes it; prints the bytes fed, the
    peak memory of zorbscale (ru_maxrss) and the size of its log."""
    zorbscale = args.zorbscale or os.path.join(args.build, "app", "zorbscale")
    noise = bytes(range(0x21, 0x7F)) * 40
    with tempfile.TemporaryDirectory() as folder:
        socat, a, b = pty_pair(folder)
        try:
            cmd = zorbscale_command(zorbscale, a, args.seconds + 1) + ["-LOG=" + folder]
            reader = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
            fd = os.open(b, os.O_WRONLY | os.O_NOCTTY | os.O_NONBLOCK)
            fed = 0
            end = time.monotonic() + args.seconds - 0.5
            while time.monotonic() < end:
                try:
                    fed += os.write(fd, noise)
                except BlockingIOError:
                    time.sleep(0.001)
            os.close(fd)
            _, _, usage = os.wait4(reader.pid, 0)
        finally:
            socat.terminate()
            socat.wait()
        log = os.path.join(folder, "zorb-serial.log")
        size = os.path.getsize(log) if os.path.exists(log) else 0
    print("flood: %.1f MB fed in %g s; zorbscale peak memory %.1f MB; serial log %.1f MB"
          % (fed / 1e6, args.seconds, usage.ru_maxrss / 1024.0, size / 1e6), flush=True)


def noise_run(args):
    """zorbscale (RINSTRUM, streaming) reading line noise paced to the line rate for
    seconds: random text lines ("NOISE:" + hex digits + "G") and random bytes, half each;
    prints how many readings, stable readings and weights it took from them."""
    import random
    rng = random.Random(20261215)
    zorbscale = args.zorbscale or os.path.join(args.build, "app", "zorbscale")
    with tempfile.TemporaryDirectory() as folder:
        socat, a, b = pty_pair(folder)
        out_path = os.path.join(folder, "out.txt")
        try:
            with open(out_path, "wb") as out:
                reader = subprocess.Popen(zorbscale_command(zorbscale, a, args.seconds + 1), stdout=out,
                                          stderr=subprocess.DEVNULL)
                time.sleep(1.0)
                fd = os.open(b, os.O_WRONLY | os.O_NOCTTY)
                start, sent, n = time.monotonic(), 0, 0
                while time.monotonic() - start < args.seconds - 0.5:
                    if n % 2:
                        chunk = bytes(rng.randrange(256) for _ in range(24))
                    else:
                        chunk = b"NOISE:%xG\r\n" % rng.getrandbits(24)
                    n += 1
                    time.sleep(max(0.0, start + sent / LINE_RATE - time.monotonic()))
                    os.write(fd, chunk)
                    sent += len(chunk)
                os.close(fd)
                reader.wait()
        finally:
            socat.terminate()
            socat.wait()
        with open(out_path, "rb") as f:
            lines = [l for l in f.read().split(b"\n") if b" weight=" in l and b"valid=1" in l]
    stable = [l for l in lines if l.endswith(b"stable=1")]
    weights = sorted({int(l.split(b"weight=")[1].split()[0]) for l in lines})
    print("noise: %d bytes in %g s -> %d readings, %d stable, weights %s"
          % (sent, args.seconds, len(lines), len(stable),
             (weights[:3] + ["..."] + weights[-3:]) if len(weights) > 6 else weights), flush=True)


def callgrind_frames(args, seconds, folder):
    zorbscale = args.zorbscale or os.path.join(args.build, "app", "zorbscale")
    socat, a, b = pty_pair(folder)
    out_file = os.path.join(folder, "cg.out")
    lines_file = os.path.join(folder, "lines.txt")
    try:
        with open(lines_file, "wb") as out:
            cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file,
                   ] + zorbscale_command(zorbscale, a, seconds + 3)
            reader = subprocess.Popen(cmd, stdout=out, stderr=subprocess.DEVNULL)
            time.sleep(2.5)  # valgrind starts slowly
            paced_feed(b, seconds, 100)
            reader.wait()
    finally:
        socat.terminate()
        socat.wait()
    with open(lines_file, "rb") as f:
        frames = sum(1 for line in f if b" weight=" in line)
    total = None
    with open(out_file) as f:
        for line in f:
            m = re.match(r"(?:summary|totals):\s+(\d+)", line)
            if m:
                total = int(m.group(1))
    return frames, total


def callgrind_runs(args):
    with tempfile.TemporaryDirectory() as folder:
        short = callgrind_frames(args, 5, folder)
    with tempfile.TemporaryDirectory() as folder:
        long = callgrind_frames(args, 15, folder)
    frames = long[0] - short[0]
    print("callgrind: %d frames -> %d instructions, %d frames -> %d instructions" % (short + long))
    if frames > 0:
        print("callgrind: %.0f instructions per decoded frame" % ((long[1] - short[1]) / frames))
    # Frames are written at 100 a second; the cost of the line itself, whatever the reader
    # makes of the chunks:
    print("callgrind: %.0f instructions per frame on the line" % ((long[1] - short[1]) / (10 * 100)))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--build", default="build")
    p.add_argument("--zorbscale")
    p.add_argument("--seconds", type=float, default=20)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--feeder", choices=["line", "sim", "both", "none"], default="both")
    p.add_argument("--callgrind", action="store_true")
    p.add_argument("--flood", action="store_true", help="memory and log size under a flood of noise")
    p.add_argument("--noise", action="store_true", help="readings taken from line noise")
    args = p.parse_args()
    if not shutil.which("socat"):
        sys.exit("socat is needed")
    for feeder in {"both": ["line", "sim"], "none": []}.get(args.feeder, [args.feeder]):
        cpu_runs(args, feeder)
    if args.callgrind:
        callgrind_runs(args)
    if args.flood:
        flood_run(args)
    if args.noise:
        noise_run(args)


if __name__ == "__main__":
    main()
