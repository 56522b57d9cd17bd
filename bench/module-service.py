#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The speech module through a real speech-dispatcher at a PulseAudio null sink.

Usage: /usr/bin/python3 bench/module-service.py [BUILD_DIR] [--messages N] [--runs N]

Prints, voxcat beside Debian's espeak-ng module where both apply:
- nothing to say: how long `spd-say -w` takes for "...", "?!", "—", blanks
  and Chinese (medians of --runs);
- N messages (500 by default) mixing those with ordinary sentences, each
  with `spd-say -w` under a 20 s timeout: how many returned, whether the
  server is the same process at the end, and how many ordinary ones were
  heard at the sink (a loud 10 ms frame while the call ran);
- the module's resident memory before and after a 15 MB message;
- the F0 spread of a sentence at pitch range -100, 0 and +100 (f0-ecart).
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy

racine = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
args = sys.argv[1:]
build = os.path.abspath(args.pop(0)) if args and not args[0].startswith("--") else os.path.join(racine, "build")
messages, runs = 500, 5
while args:
    a = args.pop(0)
    if a == "--messages":
        messages = int(args.pop(0))
    elif a == "--runs":
        runs = int(args.pop(0))
    else:
        sys.exit("usage: module-service.py [BUILD_DIR] [--messages N] [--runs N]")

module = os.path.join(build, "module", "sd_voxcat")
f0 = os.path.join(build, "bench", "f0-ecart")
for p in (module, f0):
    if not os.access(p, os.X_OK):
        sys.exit(f"module-service.py: {p} is missing (cmake --build {build})")

t = tempfile.mkdtemp(prefix="module-service.")
os.makedirs(f"{t}/run", mode=0o700)
os.makedirs(f"{t}/conf/modules")
os.makedirs(f"{t}/modules")
os.makedirs(f"{t}/log")
env = dict(os.environ, HOME=t, XDG_RUNTIME_DIR=f"{t}/run", PULSE_RUNTIME_PATH=f"{t}/run/pulse",
           SPEECHD_ADDRESS=f"unix_socket:{t}/run/speechd.sock")
for k in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "DISPLAY", "VOXCAT_VOIX"):
    env.pop(k, None)
processus = []


def fin():
    for p in reversed(processus):
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
    shutil.rmtree(t, ignore_errors=True)


def attendre(cond, secondes=20):
    fin_ = time.time() + secondes
    while time.time() < fin_:
        if cond():
            return True
        time.sleep(0.1)
    return False


try:
    processus.append(subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--load=module-native-protocol-unix",
         "--load=module-null-sink sink_name=puits"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    assert attendre(lambda: subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0)
    subprocess.run(["pactl", "set-default-sink", "puits"], env=env, check=True)
    shutil.copy(os.path.join(racine, "paquet", "voxcat.conf"), f"{t}/conf/modules/voxcat.conf")
    open(f"{t}/conf/modules/espeak-ng.conf", "w").close()
    os.symlink(module, f"{t}/modules/sd_voxcat")
    os.symlink("/usr/lib/speech-dispatcher-modules/sd_espeak-ng", f"{t}/modules/sd_espeak-ng")
    with open(f"{t}/conf/speechd.conf", "w") as c:
        c.write('AudioOutputMethod "pulse"\nDefaultLanguage "fr"\nDefaultModule voxcat\n'
                'AddModule "voxcat" "sd_voxcat" "voxcat.conf"\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n')
    serveur = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-C", f"{t}/conf", "-m", f"{t}/modules",
                                "-S", f"{t}/run/speechd.sock", "-P", f"{t}/speechd.pid", "-L", f"{t}/log"],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    processus.append(serveur)
    assert attendre(lambda: os.path.exists(f"{t}/run/speechd.sock")), "speech-dispatcher did not start"

    # The sink listened to all along: 10 ms frames, each with its arrival time.
    trames = []
    ecoute = subprocess.Popen(["parec", "-d", "puits.monitor", "--format=s16le", "--rate=22050", "--channels=1",
                               "--latency-msec=10"], env=env, stdout=subprocess.PIPE)
    processus.append(ecoute)

    def lire():
        while True:
            b = ecoute.stdout.read(441 * 2)
            if not b or len(b) < 441 * 2:
                return
            x = numpy.frombuffer(b, dtype="<i2").astype(float)
            trames.append((time.monotonic(), numpy.sqrt(numpy.mean(x * x))))

    threading.Thread(target=lire, daemon=True).start()

    def dire(module_, texte, *options, timeout=20):
        t0 = time.monotonic()
        try:
            r = subprocess.run(["spd-say", "-w", "-o", module_, *options, texte], env=env, timeout=timeout,
                               capture_output=True)
            ok = r.returncode == 0
        except subprocess.TimeoutExpired:
            ok = False
        return ok, t0, time.monotonic()

    def entendu(t0, t1):
        return any(r > 300 for (tt, r) in list(trames) if t0 <= tt <= t1 + 0.15)

    dire("voxcat", "Bonjour.")
    dire("espeak-ng", "Bonjour.")
    rien = ["...", "?!", "—", "   ", "你好"]
    print("nothing to say, spd-say -w (median of %d, ms): voxcat | espeak-ng" % runs)
    for r in rien:
        ligne = []
        for m in ("voxcat", "espeak-ng"):
            d = []
            for _ in range(runs):
                ok, t0, t1 = dire(m, r, timeout=10)
                d.append((t1 - t0) * 1000 if ok else float("inf"))
            ligne.append(statistics.median(d))
        print("  %-6r %8.1f | %8.1f" % (r, ligne[0], ligne[1]))

    ordinaires = ["Bonjour à tous.", "Il fait beau ce matin.", "Le chat dort.", "Ouvrir le fichier.", "Oui."]
    revenus = entendus = ordinaires_dits = 0
    pid = serveur.pid
    for k in range(messages):
        texte = rien[k % len(rien)] if k % 2 == 0 else ordinaires[(k // 2) % len(ordinaires)]
        ok, t0, t1 = dire("voxcat", texte)
        revenus += ok
        if k % 2:
            ordinaires_dits += 1
            entendus += ok and entendu(t0, t1)
    vivant = serveur.poll() is None and open(f"{t}/speechd.pid").read().strip() == str(pid)
    print(f"{messages} messages, every other one with nothing to say: {revenus} of {messages} spd-say -w returned, "
          f"server {'alive' if vivant else 'DEAD'}, {entendus} of {ordinaires_dits} ordinary ones heard")

    # The module's memory around a 15 MB message, given on standard input.
    enfants = subprocess.run(["pgrep", "-P", str(pid), "-f", "sd_voxcat"], capture_output=True, text=True).stdout.split()

    def residente():
        for l in open(f"/proc/{enfants[0]}/status"):
            if l.startswith("VmRSS:"):
                return int(l.split()[1])

    if enfants:
        # Warmed first: the voice keeps the recordings it decoded for the messages after (up to 4 MiB).
        for o in ordinaires + ["Le petit chat de la voisine dort au soleil.", "Bonjour, comment allez-vous ?"]:
            dire("voxcat", o)
        time.sleep(0.5)
        avant = residente()
        gros = "Bonjour à tous, voici un très long texte. " * (15 * 1024 * 1024 // 43)
        p = subprocess.Popen(["spd-say", "-o", "voxcat", "-e"], env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        p.communicate(gros.encode(), timeout=60)
        time.sleep(3)
        pendant = residente()
        subprocess.run(["spd-say", "-C"], env=env)
        time.sleep(0.5)
        dire("voxcat", "Oui.")
        time.sleep(0.5)
        apres = residente()
        print(f"module memory (VmRSS) around a 15 MB message: {avant / 1024:.1f} MB before, "
              f"{pendant / 1024:.1f} MB while said, {apres / 1024:.1f} MB after ({100.0 * (apres - avant) / avant:+.0f} %)")

    # Pitch range: a sentence recorded from the sink at -100, 0 and +100.
    phrase = "Le petit chat de la voisine dort au soleil, et il rêve encore."
    print("F0 spread of a sentence (semitones, std dev of voiced frames):")
    for voix in ("naturelle", "espeak"):
        ligne = []
        for etendue in ("-100", "0", "100"):
            wav = f"{t}/etendue{etendue}.wav"
            rec = subprocess.Popen(["parecord", "-d", "puits.monitor", "--file-format=wav", "--rate=44100",
                                    "--channels=1", wav], env=env)
            time.sleep(0.3)
            dire("voxcat", phrase, "-y", voix, "-R", etendue)
            time.sleep(0.3)
            rec.terminate()
            rec.wait()
            sortie = subprocess.run([f0, wav], capture_output=True, text=True).stdout.split("\t")
            ligne.append(sortie[1] if len(sortie) > 1 else "?")
        print(f"  {voix:10s} -R -100: {ligne[0]:>8s}   -R 0: {ligne[1]:>8s}   -R 100: {ligne[2]:>8s}")
finally:
    fin()
