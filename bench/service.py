#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How voxcat answers through the desktop's speech service, beside espeak-ng.

A private PulseAudio with a null sink and a private speech-dispatcher with two
modules, sd_voxcat and Debian's sd_espeak-ng; the sink's monitor is listened to
all along. Prints, as medians of interleaved runs:
- first audio on the module's own pipes, without the server: from the end
  of a SPEAK's text to the first 705 AUDIO block, for the same three texts;
- first sound: from launching spd-say to the first loud sample, for one word,
  a sentence and 200 words;
- stop: from launching spd-say -C to the last loud sample;
- speed: the duration of a sentence at -r 100 and -r -100 against -r 0;
- 1,000 messages each cancelled while it plays: files left, the module's
  memory before and after, zombies.
Usage: bench/service.py SD_VOXCAT [--runs N] [--messages N]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

TAUX = 44100
SEUIL = 1000  # a loud sample: about 30 dB under full scale; voxcat's rest level is 128

MOT = "Bonjour"
PHRASE = "Il fait beau aujourd'hui, le chat dort sur le canapé pendant que la pluie tombe."
PHRASES_200 = [
    "Le petit chat dort sur le canapé pendant que la pluie tombe doucement sur la ville.",
    "Nous irons au marché demain matin pour acheter des fruits, du pain et un peu de fromage.",
    "Chaque soir, ma soeur cherche ses chaussures sous la chaise de la cuisine.",
    "Six cent quarante-deux kilomètres séparent ces deux villes du sud de la France.",
    "Le train de huit heures arrive en retard, et les voyageurs attendent sur le quai.",
]


def deux_cents_mots():
    mots, i = [], 0
    while len(mots) < 200:
        mots += PHRASES_200[i % len(PHRASES_200)].split()
        i += 1
    texte = " ".join(mots[:200])
    return texte if texte.endswith(".") else texte + "."


class Ecoute(threading.Thread):
    """The null sink's monitor, read as it comes: the time of every loud sample."""

    def __init__(self, env):
        super().__init__(daemon=True)
        self.p = subprocess.Popen(
            ["parec", "-d", "puits.monitor", "--raw", "--format=s16le", f"--rate={TAUX}",
             "--channels=1", "--latency-msec=5"], stdout=subprocess.PIPE, env=env)
        self.verrou = threading.Lock()
        self.forts = []  # (time of the first loud sample of a read, time of its last)
        self.dernier = 0.0

    def run(self):
        reste = b""
        fd = self.p.stdout.fileno()
        while True:
            lu = os.read(fd, 8192)
            t = time.monotonic()
            if not lu:
                return
            lu = reste + lu
            n = len(lu) // 2
            reste = lu[2 * n:]
            a = np.abs(np.frombuffer(lu[:2 * n], "<i2").astype(np.int32))
            i = np.nonzero(a > SEUIL)[0]
            if i.size:
                # The read ends now: sample k of n was played (n - k) / rate ago.
                premier = t - (n - i[0]) / TAUX
                dernier = t - (n - i[-1]) / TAUX
                with self.verrou:
                    self.forts.append((premier, dernier))
                    self.dernier = dernier

    def premier_fort_apres(self, t0, attente=10.0):
        fin = time.monotonic() + attente
        while time.monotonic() < fin:
            candidats = []
            with self.verrou:
                for p, d in reversed(self.forts):
                    if d < t0:
                        break
                    candidats.append(p if p >= t0 else d)
            if candidats:
                return min(candidats)
            time.sleep(0.002)
        return None

    def dernier_fort(self):
        with self.verrou:
            return self.dernier

    def attendre_silence(self, duree=0.4, attente=30.0):
        fin = time.monotonic() + attente
        while time.monotonic() < fin:
            if time.monotonic() - self.dernier_fort() > duree:
                return True
            time.sleep(0.01)
        return False

    def fermer(self):
        self.p.kill()
        self.p.wait()


class Service:
    """PulseAudio with a null sink and speech-dispatcher with both modules, in a private directory."""

    def __init__(self, sd_voxcat, racine):
        self.t = tempfile.mkdtemp(prefix="service-bench.")
        t = self.t
        for d in ("run", "tmp", "log", "conf/modules", "modules"):
            os.makedirs(os.path.join(t, d), mode=0o700)
        self.env = dict(os.environ, HOME=t, XDG_RUNTIME_DIR=f"{t}/run", PULSE_RUNTIME_PATH=f"{t}/run/pulse",
                        SPEECHD_ADDRESS=f"unix_socket:{t}/run/speechd.sock", TMPDIR=f"{t}/tmp")
        for v in ("DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER", "DISPLAY", "VOXCAT_VOIX"):
            self.env.pop(v, None)
        self.processus = []
        self.processus.append(subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--log-target=stderr",
             "--load=module-native-protocol-unix", "--load=module-null-sink sink_name=puits"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=open(f"{t}/log/pulse.log", "w")))
        self.attendre(lambda: subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0)
        subprocess.run(["pactl", "set-default-sink", "puits"], env=self.env, check=True)

        shutil.copy(os.path.join(racine, "paquet/voxcat.conf"), f"{t}/conf/modules/voxcat.conf")
        shutil.copy("/etc/speech-dispatcher/modules/espeak-ng.conf", f"{t}/conf/modules/espeak-ng.conf")
        os.symlink(os.path.realpath(sd_voxcat), f"{t}/modules/sd_voxcat")
        os.symlink("/usr/lib/speech-dispatcher-modules/sd_espeak-ng", f"{t}/modules/sd_espeak-ng")
        with open(f"{t}/conf/speechd.conf", "w") as f:
            f.write('AudioOutputMethod "pulse"\nDefaultLanguage "fr"\nDefaultModule voxcat\n')
        self.serveur = subprocess.Popen(
            ["speech-dispatcher", "-s", "-t", "0", "-C", f"{t}/conf", "-m", f"{t}/modules",
             "-S", f"{t}/run/speechd.sock", "-P", f"{t}/speechd.pid", "-L", f"{t}/log"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processus.append(self.serveur)
        self.attendre(lambda: os.path.exists(f"{t}/run/speechd.sock"))
        self.ecoute = Ecoute(self.env)
        self.ecoute.start()

    @staticmethod
    def attendre(condition, attente=20.0):
        fin = time.monotonic() + attente
        while not condition():
            if time.monotonic() > fin:
                sys.exit("service: did not start")
            time.sleep(0.1)

    def dire(self, *arguments, attendre_fin=False):
        commande = ["spd-say", "-l", "fr"] + (["-w"] if attendre_fin else []) + list(arguments)
        subprocess.run(commande, env=self.env, check=True, timeout=120)

    def annuler(self):
        subprocess.run(["spd-say", "-C"], env=self.env, check=True, timeout=20)

    def calme(self):
        """Nothing queued, nothing sounding."""
        self.annuler()
        self.ecoute.attendre_silence(0.3)

    def enfants(self, pid):
        r = subprocess.run(["ps", "-o", "pid=,stat=,comm=", "--ppid", str(pid)], capture_output=True, text=True)
        return [ligne.split(None, 2) for ligne in r.stdout.splitlines()]

    def module(self, nom):
        for pid, _, comm in self.enfants(self.serveur.pid):
            if comm.strip() == nom:
                return int(pid)
        return None

    def fermer(self):
        self.ecoute.fermer()
        for p in reversed(self.processus):
            p.terminate()
        for p in self.processus:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.t, ignore_errors=True)


def rss_ko(pid):
    with open(f"/proc/{pid}/status") as f:
        for ligne in f:
            if ligne.startswith("VmRSS:"):
                return int(ligne.split()[1])
    return 0


def fichiers(service, sauf):
    """Everything in the service's directory (the module's TMPDIR and HOME), and
    what voxcat's programs would leave in the shared temporary directories."""
    vus = set()
    for d, sous, noms in os.walk(service):
        sous[:] = [x for x in sous if os.path.join(d, x) not in sauf]
        vus.update(os.path.join(d, n) for n in noms + sous)
    for lieu in ("/tmp", "/var/tmp", "/dev/shm"):
        for n in os.listdir(lieu):
            if n.startswith(("dire.", "voxcat", "sd_voxcat")):
                vus.add(os.path.join(lieu, n))
    return vus


def fichiers_ouverts(pid):
    """What the process holds open but pipes, sockets and terminals."""
    liens = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            liens.append(os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            pass
    return [x for x in liens if not x.startswith(("pipe:", "socket:", "/dev/"))]


def sur_les_tuyaux(sd_voxcat, textes, runs):
    """sd_voxcat driven on its pipes as the server drives it: ms from the end of
    each SPEAK's text to its first audio block, median per text."""
    p = subprocess.Popen([sd_voxcat], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, bufsize=0)
    reste = b""

    def jusqua(*debuts):
        nonlocal reste
        while True:
            while b"\n" not in reste:
                lu = os.read(p.stdout.fileno(), 65536)
                if not lu:
                    sys.exit("sd_voxcat: closed its output")
                reste += lu
            ligne, reste = reste.split(b"\n", 1)
            if ligne.startswith(debuts):
                return ligne

    try:
        p.stdin.write(b"INIT\n")
        if jusqua(b"299 ", b"399 ").startswith(b"399"):
            sys.exit("sd_voxcat: INIT failed")
        p.stdin.write(b"AUDIO\naudio_output_method=server\n.\n")
        jusqua(b"203 ")
        mesures = {nom: [] for nom, _ in textes}
        for _ in range(runs):
            for nom, texte in textes:
                p.stdin.write(b"SPEAK\n")
                jusqua(b"202 ")
                t0 = time.perf_counter()
                p.stdin.write(texte.encode() + b"\n.\n")
                jusqua(b"705-AUDIO")
                mesures[nom].append((time.perf_counter() - t0) * 1000)
                p.stdin.write(b"STOP\n")
                jusqua(b"702 ", b"703 ")
        p.stdin.write(b"QUIT\n")
        return {nom: mediane(v) for nom, v in mesures.items()}
    finally:
        p.kill()
        p.wait()


def mediane(valeurs):
    valeurs = [v for v in valeurs if v is not None]
    return statistics.median(valeurs) if valeurs else float("nan")


def main():
    arguments = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    arguments.add_argument("sd_voxcat")
    arguments.add_argument("--runs", type=int, default=5)
    arguments.add_argument("--messages", type=int, default=1000)
    a = arguments.parse_args()
    racine = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    modules = ["espeak-ng", "voxcat"]

    textes = (("one word", MOT), ("a sentence", PHRASE), ("200 words", deux_cents_mots()))
    print(f"First audio on sd_voxcat's own pipes, from the end of the text to the first block "
          f"(ms, median of {max(a.runs, 15)}):")
    tuyaux = sur_les_tuyaux(a.sd_voxcat, textes, max(a.runs, 15))
    print("| " + " | ".join(nom for nom, _ in textes) + " |\n|---:|---:|---:|")
    print("| " + " | ".join(f"{tuyaux[nom]:.1f}" for nom, _ in textes) + " |\n")

    s = Service(a.sd_voxcat, racine)
    try:
        for m in modules:  # each module once, so that nothing measured loads anything
            s.dire("-o", m, "Bonjour", attendre_fin=True)
        s.ecoute.attendre_silence()

        print(f"First sound, from spd-say to the first loud sample at the sink (ms, median of {a.runs}):")
        print(f"| text | {' | '.join(modules)} |\n|---|---:|---:|")
        for nom, texte in textes:
            mesures = {m: [] for m in modules}
            for _ in range(a.runs):
                for m in modules:
                    s.calme()
                    t0 = time.monotonic()
                    s.dire("-o", m, texte)
                    t = s.ecoute.premier_fort_apres(t0)
                    mesures[m].append(None if t is None else (t - t0) * 1000)
                    time.sleep(0.3)
            print(f"| {nom} | " + " | ".join(f"{mediane(mesures[m]):.0f}" for m in modules) + " |")

        print(f"\nStop, from spd-say -C to the last loud sample (ms, median of {a.runs}):")
        print(f"| {' | '.join(modules)} |\n|---:|---:|")
        arrets = {m: [] for m in modules}
        for _ in range(a.runs):
            for m in modules:
                s.calme()
                t0 = time.monotonic()
                s.dire("-o", m, deux_cents_mots())
                if s.ecoute.premier_fort_apres(t0) is None:
                    continue
                time.sleep(1.0)
                tc = time.monotonic()
                s.annuler()
                s.ecoute.attendre_silence(0.5)
                arrets[m].append(max(0.0, (s.ecoute.dernier_fort() - tc) * 1000))
        print("| " + " | ".join(f"{mediane(arrets[m]):.0f}" for m in modules) + " |")

        print(f"\nSpeed: the sentence's sound, first to last loud sample (s, median of {a.runs}), and against -r 0:")
        print("| module | -r 0 | -r 100 | -r -100 |\n|---|---:|---:|---:|")
        for m in modules:
            durees = {r: [] for r in (0, 100, -100)}
            for _ in range(a.runs):
                for r in durees:
                    s.calme()
                    t0 = time.monotonic()
                    s.dire("-o", m, "-r", str(r), PHRASE, attendre_fin=True)
                    s.ecoute.attendre_silence(0.7)
                    debut = s.ecoute.premier_fort_apres(t0, 0.1)
                    if debut is not None:
                        durees[r].append(s.ecoute.dernier_fort() - debut)
            d0 = mediane(durees[0])
            print(f"| {m} | {d0:.2f} | {mediane(durees[100]):.2f} ({mediane(durees[100]) / d0:.2f}×) | "
                  f"{mediane(durees[-100]):.2f} ({mediane(durees[-100]) / d0:.2f}×) |")

        if a.messages <= 0:
            return
        print(f"\n{a.messages} messages to voxcat, each cancelled while it plays:")
        module = s.module("sd_voxcat")
        sauf = {os.path.join(s.t, "log"), os.path.join(s.t, "run")}
        for i in range(20):
            s.dire("-o", "voxcat", f"Message d'essai numéro {i}, qui sera coupé.")
            s.annuler()
        avant = fichiers(s.t, sauf)
        rss_avant = rss_ko(module)
        debut = time.monotonic()
        for i in range(a.messages):
            s.dire("-o", "voxcat", f"Message d'essai numéro {i}, qui sera coupé avant sa fin.")
            time.sleep(random.uniform(0.0, 0.06))
            s.annuler()
        duree = time.monotonic() - debut
        s.ecoute.attendre_silence(0.5)
        time.sleep(0.5)
        rss_apres = rss_ko(module)
        nouveaux = sorted(fichiers(s.t, sauf) - avant)
        zombies = [e for e in s.enfants(s.serveur.pid) + s.enfants(module) if e[1].startswith("Z")]
        print(f"- {duree:.0f} s; the same module process all along: "
              f"{'yes' if s.module('sd_voxcat') == module else 'no'}")
        print(f"- module memory (VmRSS): {rss_avant} kB before, {rss_apres} kB after")
        print(f"- files left (the module's TMPDIR and HOME, dire.* or voxcat* in /tmp, /var/tmp, /dev/shm): "
              f"{len(nouveaux)}" + (f" ({', '.join(nouveaux[:5])})" if nouveaux else ""))
        print(f"- files the module holds open: {', '.join(fichiers_ouverts(module)) or 'none'}")
        print(f"- zombies under the server or the module: {len(zombies)}")
    finally:
        s.fermer()


if __name__ == "__main__":
    main()
