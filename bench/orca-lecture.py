#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Orca, GNOME's screen reader, reading a GTK window through speech-dispatcher, headless.

Usage: /usr/bin/python3 bench/orca-lecture.py [BUILD_DIR] [--modules voxcat,espeak-ng] [--runs N] [--verifier] [--court]
                                             [--points 0.2,0.5,...]
       /usr/bin/python3 bench/orca-lecture.py [BUILD_DIR] --pupitre [TABS] [--verifier]

For each module in turn, as the default module of a private speech-dispatcher:
Xvfb, a private D-Bus session (which starts AT-SPI when Orca asks for it),
PulseAudio with a null sink whose monitor is listened to all along, Orca in
French with its settings preseeded, and a small GTK window (a label, an
entry, a button, a 10-sentence paragraph). It focuses the window, moves the
focus with Tab, types letters, runs say-all on the paragraph and stops it with
a key, then says one sentence again under other settings (capitals,
punctuation, rate, pitch). It prints, each module beside the other:
- that Orca's speech came out of the module (its log, sound at the sink);
- say-all: the messages, the marks sent and reported back in order, the
  time from each message's END to the next message, the longest silence
  at the sink between two sentences;
- key to silence during say-all and letter echo (key to sound), medians;
  the key stops say-all at the same parts of each module's own first line
  (--points, 0.2 to 0.8 by default: a line's end would be the server's
  easy case, its sound all read), and what the module was doing then, from
  its protocol: each module runs behind a relay that notes every line
  between it and the server with its time (ORCA_SANS_RELAIS=1: not);
- what each setting changes: duration and median F0 of the sentence heard.
--court: no settings, the first Orca only (speech, echo, say-all, stops).
--pupitre: pupitre (BUILD_DIR/gui/pupitre, in a working directory laid out
for it) under Orca with voxcat: what Orca had the module say when the window
took the focus and at each of TABS Tab presses (13 by default: one round), then
on the voices' box (arrows, its list opened); with --verifier it ends 1 if a
Tab said nothing, said only a role, showed a voice as unusable or said a
list without its item.
--verifier: ends 1 unless voxcat's speech was heard, say-all went through
every sentence with its marks in order, a key silenced it, and each
setting changed what was heard (no timing is checked but the bounds of a
stop and of the run itself).
Every process it starts runs in a temporary directory and is stopped by its
own pid. Orca is started under the name python3 and never looks for, nor
stops, another Orca of this user.
"""
import json
import os
import re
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

PARAGRAPHE = (
    "Le train partira demain matin à huit heures. "
    "Nous prendrons le café sur le quai de la gare. "
    "Ma sœur apportera les billets et les valises. "
    "Il fera sans doute un peu froid dans la vallée. "
    "Le voyage durera presque toute la journée. "
    "Nous lirons, nous parlerons, nous dormirons un peu. "
    "À midi, nous mangerons dans le wagon. "
    "Le soir, mon oncle viendra nous chercher. "
    "Il habite une maison près de la rivière. "
    "Nous y resterons jusqu'à la fin du mois."
)
PHRASE = "Bonjour Marie, voici (enfin) le prix : 20 € !"
TAUX = 16000          # the sink's monitor, recorded
TRAME = TAUX // 100   # 10 ms frames
SEUIL = 300           # RMS of a frame above which it is sound


def fenetre(titre, texte):
    """The GTK window, in a process of its own: a label, an entry, a button, a text."""
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk
    w = Gtk.Window(title=titre)
    w.set_default_size(700, 400)
    boite = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=6)
    ligne = Gtk.Box(spacing=6)
    etiquette = Gtk.Label(label="Ville :")
    entree = Gtk.Entry()
    etiquette.set_mnemonic_widget(entree)
    ligne.pack_start(etiquette, False, False, 0)
    ligne.pack_start(entree, True, True, 0)
    ligne.pack_start(Gtk.Button(label="Valider"), False, False, 0)
    vue = Gtk.TextView()
    vue.set_wrap_mode(Gtk.WrapMode.WORD)
    vue.get_buffer().set_text(texte)
    boite.pack_start(ligne, False, False, 0)
    boite.pack_start(vue, True, True, 0)
    w.add(boite)
    w.connect("destroy", Gtk.main_quit)
    w.show_all()
    vue.grab_focus()
    Gtk.main()


def lancer_orca(args):
    """Orca's own entry, without its search for other Orcas of this user (it would stop theirs, or refuse to run)."""
    source = open("/usr/bin/orca").read()
    g = {"__name__": "orca_lance", "__file__": "/usr/bin/orca"}
    sys.argv = ["orca"] + args
    exec(compile(source, "/usr/bin/orca", "exec"), g)
    g["otherOrcas"] = lambda: []
    g["setProcessName"] = lambda nom: None
    sys.exit(g["main"]())


def relais(chemin, programme, args):
    """The module behind a relay that notes every line between it and the
    server with the time it passed (CLOCK_MONOTONIC, the bench's clock):
    '>' from the server, '<' from the module, an audio block as its sample
    count and rate. Bytes are passed on as they come, before they are noted."""
    p = subprocess.Popen([programme] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
    journal = open(chemin, "a", buffering=1)
    verrou = threading.Lock()

    def noter(t, sens, ligne):
        with verrou:
            journal.write(f"{t:.6f} {sens} {ligne}\n")

    def ecrire(fd, d):
        while d:
            d = d[os.write(fd, d):]

    def passer(entree, sortie, sens):
        reste, bloc, charge = b"", {}, False
        while True:
            try:
                d = os.read(entree, 65536)
            except OSError:
                d = b""
            t = time.monotonic()
            if not d:
                break
            try:
                ecrire(sortie, d)
            except OSError:
                break
            reste += d
            *lignes, reste = reste.split(b"\n")
            for l in lignes:
                if charge:  # an audio block's payload: escaped, no line feed in it
                    charge = False
                    continue
                texte = l.decode("utf-8", "replace")
                if sens == "<" and texte.startswith("705-"):
                    if texte == "705-AUDIO":
                        charge = True
                    elif "=" in texte:
                        k, v = texte[4:].split("=", 1)
                        bloc[k] = v
                    continue
                if sens == "<" and texte == "705 AUDIO":
                    noter(t, sens, f"705 {bloc.get('num_samples', '?')} {bloc.get('sample_rate', '?')}")
                    bloc = {}
                    continue
                noter(t, sens, texte[:100])
        if sens == ">":
            p.stdin.close()

    versModule = threading.Thread(target=passer, args=(0, p.stdin.fileno(), ">"), daemon=True)
    versModule.start()
    passer(p.stdout.fileno(), 1, "<")
    return p.wait()


def protocole_module(chemin):
    """The relay's log as messages: each SPEAK (or CHAR, KEY) with the times of
    its BEGIN, audio blocks (time, seconds of sound), END or STOP event, and of
    the server's STOP while it was spoken."""
    msgs, courant, genre = [], None, None
    try:
        lignes = open(chemin, encoding="utf-8", errors="replace").read().splitlines()
    except FileNotFoundError:
        return []
    for l in lignes:
        champs = l.split(" ", 2)
        if len(champs) < 3:
            continue
        t, sens, texte = float(champs[0]), champs[1], champs[2]
        if sens == ">":
            if texte in ("SPEAK", "CHAR", "KEY", "SOUND_ICON"):
                genre = texte
            elif texte == "STOP" and courant is not None and courant["stop"] is None:
                courant["stop"] = t
        elif texte.startswith("200 OK SPEAKING"):
            courant = {"genre": genre, "debut": None, "audio": [], "fin": None, "arret": None, "stop": None}
            msgs.append(courant)
        elif courant is not None and texte.startswith("701"):
            courant["debut"] = t
        elif courant is not None and texte.startswith("705 "):
            n, taux = texte.split()[1:3]
            if n.isdigit() and taux.isdigit():
                courant["audio"].append((t, int(n) / int(taux)))
        elif courant is not None and texte.startswith("702"):
            courant["fin"] = t
        elif courant is not None and texte.startswith("703"):
            courant["arret"] = t
    return msgs


class Ecoute(threading.Thread):
    """The sink's monitor, frame by frame, each with the time its samples sounded."""

    def __init__(self, env):
        super().__init__(daemon=True)
        self.p = subprocess.Popen(["parec", "-d", "puits.monitor", "--format=s16le", f"--rate={TAUX}",
                                   "--channels=1", "--raw", "--latency-msec=10"],
                                  env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.morceaux = []
        self.arrivees = []  # (time, frames received so far)
        self.verrou = threading.Lock()

    def run(self):
        reste = b""
        while True:
            d = self.p.stdout.read1(65536) if hasattr(self.p.stdout, "read1") else self.p.stdout.read(2 * TRAME)
            if not d:
                return
            maintenant = time.monotonic()
            reste += d
            n = len(reste) // (2 * TRAME) * 2 * TRAME
            if n:
                with self.verrou:
                    self.morceaux.append(numpy.frombuffer(reste[:n], dtype="<i2"))
                    total = sum(len(m) for m in self.morceaux) // TRAME
                    self.arrivees.append((maintenant, total))
                reste = reste[n:]

    def son(self):
        """The samples, each 10 ms frame's RMS, and the time at which each frame sounded."""
        with self.verrou:
            x = numpy.concatenate(self.morceaux) if self.morceaux else numpy.zeros(0, dtype="<i2")
            arrivees = numpy.array(self.arrivees) if self.arrivees else numpy.zeros((0, 2))
        k = len(x) // TRAME
        rms = numpy.sqrt(numpy.mean(x[:k * TRAME].astype(numpy.float64).reshape(k, TRAME) ** 2, axis=1)) if k else numpy.zeros(0)
        return x, rms, Horloge(arrivees)


    def recent(self, trames):
        """The RMS of the last frames, without the whole recording."""
        with self.verrou:
            morceaux, total = [], 0
            for m in reversed(self.morceaux):
                morceaux.append(m)
                total += len(m)
                if total >= trames * TRAME:
                    break
        x = numpy.concatenate(morceaux[::-1])[-trames * TRAME:] if morceaux else numpy.zeros(0, dtype="<i2")
        k = len(x) // TRAME
        return numpy.sqrt(numpy.mean(x[len(x) - k * TRAME:].astype(numpy.float64).reshape(k, TRAME) ** 2, axis=1)) if k else numpy.zeros(0)

    def arreter(self):
        self.p.terminate()
        self.p.wait()


class Horloge:
    """When each frame of the recording reached us: the arrival of the block
    of the monitor that held it (blocks of 10 ms), as a listener hears it."""

    def __init__(self, arrivees):
        self.t = arrivees[:, 0] if len(arrivees) else numpy.zeros(1)
        self.n = arrivees[:, 1] if len(arrivees) else numpy.zeros(1)

    def __getitem__(self, i):
        j = min(int(numpy.searchsorted(self.n, i, "right")), len(self.t) - 1)
        return float(self.t[j])

    def indice(self, t):
        """The first frame that reached us after t."""
        j = int(numpy.searchsorted(self.t, t, "right"))
        return int(self.n[j - 1]) if j > 0 else 0


def indice(temps, t):
    return temps.indice(t)


def premier_son(rms, temps, depuis, jusque=2.0):
    """Seconds from depuis to the first loud frame within jusque, or None."""
    i = indice(temps, depuis)
    fin = min(len(rms), i + int(jusque / 0.01))
    for k in range(i, fin):
        if rms[k] > SEUIL:
            return temps[k] - depuis
    return None


def silence_apres(rms, temps, depuis, calme=0.6):
    """Seconds from depuis to the end of the last loud frame before calme
    seconds of quiet: negative when the frames that reached us after depuis
    were all quiet already (the sink renders a little ahead); None if the
    sound goes on."""
    i = indice(temps, depuis)
    n = int(calme / 0.01)
    k = i
    while k < len(rms) and rms[k] > SEUIL:
        k += 1
    while k < len(rms):  # the first quiet run long enough
        j = k
        while j < len(rms) and rms[j] <= SEUIL and j - k < n:
            j += 1
        if j - k >= n:
            break
        if j >= len(rms):
            return None
        k = j + 1
        while k < len(rms) and rms[k] > SEUIL:
            k += 1
    if k >= len(rms):
        return None
    dernier = k - 1
    while dernier > 0 and rms[dernier] <= SEUIL and i - dernier < 100:
        dernier -= 1
    return temps[dernier] + 0.01 - depuis


class Banc:
    def __init__(self, build, module, t):
        self.build, self.module, self.t = build, module, t
        self.processus = []
        self.touches = []
        self.orca = None
        h, run = f"{t}/h", f"{t}/run"
        os.makedirs(run, mode=0o700, exist_ok=True)
        os.makedirs(h, exist_ok=True)
        self.affichage = self.affichage_libre()
        self.env = dict(os.environ, HOME=h, XDG_RUNTIME_DIR=run, XDG_CONFIG_HOME=f"{h}/.config",
                        XDG_DATA_HOME=f"{h}/.local/share", DISPLAY=f":{self.affichage}",
                        PULSE_SERVER=f"unix:{run}/pulse/native", PULSE_RUNTIME_PATH=f"{run}/pulse",
                        SPEECHD_ADDRESS=f"unix_socket:{run}/speech-dispatcher/speechd.sock",
                        LOCPATH=f"{t}/loc", LANG="fr_FR.UTF-8", LANGUAGE="fr_FR", LC_ALL="fr_FR.UTF-8",
                        NO_AT_BRIDGE="0", GTK_A11Y="", PATH="/usr/local/bin:/usr/bin:/bin")
        for k in ("DBUS_SESSION_BUS_ADDRESS", "VOXCAT_VOIX", "PYTHONPATH", "PYTHONHOME", "GTK_A11Y"):
            self.env.pop(k, None)

    @staticmethod
    def affichage_libre():
        for n in range(140, 400):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                return n
        raise RuntimeError("no free X display")

    def lancer(self, cmd, journal, **kw):
        p = subprocess.Popen(cmd, env=self.env, stdout=open(journal, "w"), stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL, **kw)
        self.processus.append(p)
        return p

    def attendre(self, cond, secondes=20, quoi=""):
        fin = time.monotonic() + secondes
        while time.monotonic() < fin:
            if cond():
                return
            time.sleep(0.05)
        raise RuntimeError(f"{self.module}: {quoi} did not come within {secondes} s")

    def ok(self, cmd):
        return subprocess.run(cmd, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def demarrer(self):
        t, env = self.t, self.env
        if not os.path.isdir(f"{t}/loc/fr_FR.UTF-8"):
            os.makedirs(f"{t}/loc", exist_ok=True)
            subprocess.run(["localedef", "-i", "fr_FR", "-f", "UTF-8", f"{t}/loc/fr_FR.UTF-8"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # One private session bus: Orca asks it for AT-SPI's bus, which it starts.
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                f"--address=unix:path={t}/run/bus"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        self.processus.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        self.lancer(["Xvfb", f":{self.affichage}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], f"{t}/xvfb.log")
        self.attendre(lambda: self.ok(["xdotool", "getdisplaygeometry"]), 20, "Xvfb")
        with open(f"{t}/pulse.pa", "w") as f:
            f.write("load-module module-native-protocol-unix\n"
                    "load-module module-null-sink sink_name=puits\nset-default-sink puits\n")
        self.lancer(["pulseaudio", "-n", "-F", f"{t}/pulse.pa", "--daemonize=no", "--exit-idle-time=-1"],
                    f"{t}/pulse.log")
        self.attendre(lambda: self.ok(["pactl", "info"]), 20, "PulseAudio")
        # speech-dispatcher as Debian configures it (signs to words, Orca's
        # dictionaries), with this module alone: whatever sounds is its speech.
        conf = f"{t}/h/.config/speech-dispatcher"
        os.makedirs(f"{conf}/modules", exist_ok=True)
        os.makedirs(f"{t}/modules", exist_ok=True)
        os.makedirs(f"{t}/logs", exist_ok=True)
        sd = os.path.join(self.build, "module", "sd_voxcat")
        # Each module behind the relay, which notes its protocol's timings
        # (ORCA_SANS_RELAIS: the module itself).
        for nom, programme in (("voxcat", sd), ("espeak-ng", "/usr/lib/speech-dispatcher-modules/sd_espeak-ng")):
            if os.environ.get("ORCA_SANS_RELAIS"):
                os.symlink(programme, f"{t}/modules/sd_{nom}")
                continue
            with open(f"{t}/modules/sd_{nom}", "w") as f:
                f.write(f"#!/bin/sh\nexec /usr/bin/python3 {os.path.abspath(__file__)} --relais "
                        f"{t}/module-protocole.log {programme} \"$@\"\n")
            os.chmod(f"{t}/modules/sd_{nom}", 0o755)
        shutil.copy(os.path.join(racine, "paquet", "voxcat.conf"), f"{conf}/modules/voxcat.conf")
        open(f"{conf}/modules/espeak-ng.conf", "w").close()
        with open(f"{conf}/speechd.conf", "w") as f:
            f.write(f'LogLevel 4\nCustomLogFile "protocol" "{t}/run/sd-protocol.log"\nAudioOutputMethod "pulse"\n'
                    'SymbolsPreproc "char"\n'
                    + "".join(f'SymbolsPreprocFile "{d}"\n' for d in
                              ("gender-neutral.dic", "font-variants.dic", "symbols.dic", "emojis.dic", "orca.dic",
                               "orca-chars.dic"))
                    + f'AddModule "{self.module}" "sd_{self.module}" "{self.module}.conf"\n'
                    f'DefaultModule {self.module}\nDefaultLanguage "fr"\n')
        self.lancer(["speech-dispatcher", "-s", "-t", "0", "-C", conf, "-m", f"{t}/modules", "-L", f"{t}/logs"],
                    f"{t}/speechd.out")
        self.attendre(lambda: os.path.exists(f"{t}/run/speech-dispatcher/speechd.sock"), 20, "speech-dispatcher")
        self.ecoute = Ecoute(env)
        self.processus.append(self.ecoute.p)
        self.ecoute.start()

    def temps_module(self):
        """CPU seconds of the module's process: the server's child, or the child of the relay it started."""
        serveur = [p for p in self.processus if p.args and p.args[0] == "speech-dispatcher"][0].pid
        relais = subprocess.run(["pgrep", "-P", str(serveur)], capture_output=True, text=True).stdout.split()
        enfants = [e for r in [str(serveur)] + relais
                   for e in subprocess.run(["pgrep", "-P", r, "-x", f"sd_{self.module}"[:15]], capture_output=True,
                                           text=True).stdout.split()]
        if not enfants:
            return None
        champs = open(f"/proc/{enfants[0]}/stat").read().rsplit(")", 1)[1].split()
        return (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")

    def protocole(self):
        try:
            return open(f"{self.t}/run/sd-protocol.log", encoding="utf-8", errors="replace").read()
        except FileNotFoundError:
            return ""

    def demarrer_orca(self, reglages):
        """Orca with its settings preseeded, until it has spoken its first words."""
        if self.orca:
            self.arreter_orca()
        base = {"enableBraille": False, "enableModifierKeys": False, "enablePunctuationKeys": False,
                "enableSpeechIndentation": False, "enableTutorialMessages": False}
        base.update(reglages)
        prefs = f"{self.t}/h/.local/share/orca"
        os.makedirs(prefs, exist_ok=True)
        with open(f"{prefs}/user-settings.conf", "w") as f:
            json.dump({"general": dict(base), "profiles": {"default": dict(base, profile=["Default", "default"])},
                       "pronunciations": {}, "keybindings": {}}, f)
        avant = len(self.protocole())
        self.orca = self.lancer(["/usr/bin/python3", os.path.abspath(__file__), "--orca", "--debug-file",
                                 f"{self.t}/orca-debug.out"], f"{self.t}/orca.out")
        self.attendre(lambda: "SPEAK" in self.protocole()[avant:], 30, "Orca's first words")
        self.calme()

    def arreter_orca(self):
        self.orca.kill()  # an idle Orca does not always heed TERM
        self.orca.wait()
        self.processus.remove(self.orca)
        self.orca = None

    def calme(self, secondes=0.6, limite=20):
        """Until the sink has been quiet for secondes."""
        fin = time.monotonic() + limite
        while time.monotonic() < fin:
            time.sleep(0.1)
            n = int(secondes / 0.01)
            rms = self.ecoute.recent(n)
            if len(rms) >= n and (rms <= SEUIL).all():
                return
        raise RuntimeError(f"{self.module}: the sink never went quiet")

    def reponse(self, depuis, secondes=0.6):
        """Until the sink has sounded after depuis (3 s at most), then been quiet for secondes."""
        fin = time.monotonic() + 3
        while time.monotonic() < fin:
            _, rms, temps = self.ecoute.son()
            if premier_son(rms, temps, depuis, 5) is not None:
                break
            time.sleep(0.05)
        self.calme(secondes)

    def pendant_le_son(self, trames=10, limite=5):
        """Until the sink has been loud for the last trames (10 ms each): a key then cuts speech, not a pause."""
        fin = time.monotonic() + limite
        while time.monotonic() < fin:
            rms = self.ecoute.recent(trames)
            if len(rms) >= trames and (rms > SEUIL).all():
                return
            time.sleep(0.005)

    def dit(self, avant, calme=0.4, limite=5):
        """What Orca had the server say since the log's offset avant, once it
        has said something and then sent nothing for calme seconds."""
        fin = time.monotonic() + limite
        taille, depuis = -1, time.monotonic()
        while time.monotonic() < fin:
            texte = self.protocole()
            if len(texte) != taille:
                taille, depuis = len(texte), time.monotonic()
            elif dits(texte[avant:]) and time.monotonic() - depuis >= calme:
                break
            time.sleep(0.05)
        return dits(self.protocole()[avant:])

    def premier_son(self, depuis, limite=3):
        """The time the sink first sounded after depuis (limite seconds at most), or None."""
        fin = time.monotonic() + limite
        while time.monotonic() < fin:
            _, rms, temps = self.ecoute.son()
            s = premier_son(rms, temps, depuis, limite)
            if s is not None:
                return depuis + s
            time.sleep(0.01)
        return None

    def touche(self, *touches):
        t = time.monotonic()
        self.touches.append((t, touches))
        subprocess.run(["xdotool", "key", "--clearmodifiers", *touches], env=self.env, check=True)
        return t

    def fenetre(self, titre, texte):
        p = self.lancer(["/usr/bin/python3", os.path.abspath(__file__), "--fenetre", titre, texte],
                        f"{self.t}/fenetre.out")
        w = subprocess.run(["xdotool", "search", "--sync", "--name", titre], env=self.env, capture_output=True,
                           text=True, timeout=20).stdout.split()[0]
        avant = len(self.protocole())
        subprocess.run(["xdotool", "windowfocus", "--sync", w], env=self.env, check=True)
        self.attendre(lambda: "SPEAK" in self.protocole()[avant:], 20, "speech on the window's focus")
        self.calme()
        return p

    def fermer(self):
        for p in reversed(self.processus):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.processus = []


def messages_ssip(texte):
    """The protocol log's records, each (seconds in the day, its text with the lines that follow it)."""
    records = []
    for l in texte.splitlines():
        m = re.match(r"\[\w{3} \w{3} +\d+ (\d+):(\d+):(\d+) \d+ : (\d+)\] speechd: +(.*)", l)
        if m:
            h, mi, s, us, reste = m.groups()
            records.append([int(h) * 3600 + int(mi) * 60 + int(s) + int(us) / 1e6, reste])
        elif records:
            records[-1][1] += "\n" + l
    return records


def sons_par_message(ev):
    """Per message Orca sent with <mark>s: its marks, the marks reported back, its END's time."""
    msgs = []
    courant = None
    for t, l in ev:
        if "DATA:|<speak>" in l and "<mark" in l:
            courant = {"envoi": t, "marques": re.findall(r'<mark name="([^"]*)"', l), "rendues": [], "fin": None,
                       "texte": re.sub(r"<[^>]*>", "", l.split("DATA:|", 1)[1]).split("\n|")[0]}
            msgs.append(courant)
        elif courant is not None and "REPLY:|700-" in l:
            m = re.search(r"\n700-([^\n]*)\n700 INDEX MARK", l)
            if m:
                courant["rendues"].append(m.group(1))
        elif courant is not None and "REPLY:|70" in l and re.search(r"\n70[23] ", l):
            if courant["fin"] is None:
                courant["fin"] = t
    return msgs


# Where in its first line the key stops say-all, as parts of the line.
POINTS = (0.2, 0.4, 0.6, 0.8, 0.3, 0.5, 0.7)


def arret_module(msgs, k):
    """What the module was doing when the key k came: the message it spoke,
    whether it had already sent that message's END, how far its audio ran
    ahead of the time since its first block, and when its STOP and 703 came."""
    avant = [m for m in msgs if m["debut"] is not None and m["debut"] <= k]
    if not avant:
        return {}
    m = avant[-1]
    envoye = sum(d for tb, d in m["audio"] if tb <= k)
    joue = k - m["audio"][0][0] if m["audio"] and m["audio"][0][0] <= k else 0.0
    return {"fin_envoyee": m["fin"] is not None and m["fin"] <= k,
            "avance": 1000 * (envoye - joue),
            "reste": 1000 * sum(d for tb, d in m["audio"] if tb > k),
            "stop": None if m["stop"] is None else 1000 * (m["stop"] - k),
            "reponse": None if m["stop"] is None or m["arret"] is None else 1000 * (m["arret"] - m["stop"])}


def mesurer(build, module, runs, t, court=False):
    b = Banc(build, module, t)
    r = {"module": module}
    try:
        b.demarrer()
        b.demarrer_orca({})
        p = b.fenetre("Essai de lecture", PARAGRAPHE)
        x, rms, t0 = b.ecoute.son()
        r["son_focus"] = float(rms.max()) if len(rms) else 0.0

        # Focus moved: Tab to the entry's neighbours, and back.
        k = b.touche("shift+Tab")
        b.reponse(k)
        r["tab"] = k

        # Letter echo: keys into the entry.
        echos = []
        for lettre in "lyonparis"[:max(3, runs)]:
            k = b.touche(lettre)
            b.reponse(k, 0.5)
            echos.append(k)
        r["echo"] = echos

        # Say-all of the paragraph, to its end.
        b.reponse(b.touche("Tab"))
        b.reponse(b.touche("ctrl+Home"))
        avant = len(b.protocole())
        k = b.touche("KP_Add")
        b.attendre(lambda: len([m for m in sons_par_message(messages_ssip(b.protocole()[avant:])) if m["fin"]]) >= 10,
                   120, "say-all's tenth sentence")
        b.calme(1.0)
        x, rms, t0 = b.ecoute.son()
        msgs = sons_par_message(messages_ssip(b.protocole()[avant:]))
        r["lecture_messages"] = len(msgs)
        r["lecture_marques"] = sum(len(m["marques"]) for m in msgs)
        r["lecture_rendues"] = sum(len(m["rendues"]) for m in msgs)
        r["lecture_ordre"] = all(m["rendues"] == m["marques"] for m in msgs)
        r["lecture_textes"] = [m["texte"].strip() for m in msgs]
        r["fin_a_suivant"] = [1000 * (n["envoi"] - m["fin"]) for m, n in zip(msgs, msgs[1:]) if m["fin"]]
        # The longest silence at the sink between the first and the last sound of the say-all.
        i = indice(t0, k)
        fort = numpy.nonzero(rms[i:] > SEUIL)[0]
        if len(fort):
            trous = numpy.diff(fort)
            r["silence_max"] = float((trous.max() - 1) * 10) if len(trous) else 0.0
            r["lecture_duree"] = float((fort[-1] - fort[0]) / 100)
        # Each sentence's pause: the silences over 150 ms, in order.
        r["pauses"] = [float((d - 1) * 10) for d in numpy.diff(fort) if d > 15] if len(fort) else []

        # The first line's length: the sound its module sent for it, or
        # without the relay, its sound heard up to the first silence over
        # 300 ms (the pause after a sentence; some words hold 200 ms holes).
        premier = [m for m in protocole_module(f"{t}/module-protocole.log") if m["genre"] == "SPEAK" and m["debut"]
                   and m["debut"] > k and m["audio"]]
        coupes = numpy.nonzero(numpy.diff(fort) > 30)[0] if len(fort) else []
        r["ligne"] = (sum(d for _, d in premier[0]["audio"]) if premier
                      else float((fort[coupes[0]] - fort[0] + 1) / 100) if len(coupes) else 2.0)

        # A key during say-all: from the key to silence, pressed at the same
        # points of each module's own first line, so that the key lands while
        # the module is still speaking that line whatever its speed.
        arrets = []
        for n in range(runs):
            part = POINTS[n % len(POINTS)]
            b.reponse(b.touche("ctrl+Home"))
            k0 = b.touche("KP_Add")
            son = b.premier_son(k0)
            if son is None:
                continue
            time.sleep(max(0.0, son + part * r["ligne"] - time.monotonic()))
            b.pendant_le_son(trames=3, limite=0.3)
            k = b.touche("Control_L")
            time.sleep(1.0)
            b.calme()
            arrets.append((k, son))
        # Measured on the whole recording, and on the module's protocol.
        x, rms, temps = b.ecoute.son()
        r["tab"] = premier_son(rms, temps, r["tab"])
        r["echo"] = [premier_son(rms, temps, k) for k in r["echo"]]
        pm = protocole_module(f"{t}/module-protocole.log")
        r["arret"], r["arrets"] = [], []
        for k, son in arrets:
            a = silence_apres(rms, temps, k)
            r["arret"].append(None if a is None else 1000 * a)
            r["arrets"].append(dict(arret_module(pm, k), point=(k - son) / r["ligne"]))

        r["reglages"], r["majuscules"] = {}, {}
        journal = open(f"{t}/logs/speech-dispatcher.log", errors="replace").read()
        r["module_parle"] = journal.count("Module speak!")
        r["module_cpu"] = b.temps_module()
        if court:
            return r

        # What the settings change: one sentence said by say-all under each.
        p.terminate()
        reglages = {  # Orca's settings, as its preferences write them
            "défaut": {},
            "débit 80": {"voices": {"default": {"rate": 80}}},
            "hauteur 8": {"voices": {"default": {"average-pitch": 8.0}}},
            "ponctuation aucune": {"verbalizePunctuationStyle": 3},
            "ponctuation toute": {"verbalizePunctuationStyle": 0},
        }
        f0 = os.path.join(build, "bench", "f0-ecart")
        for nom, reglage in reglages.items():
            b.demarrer_orca(reglage)
            p = b.fenetre(f"Essai {len(r['reglages'])}", PHRASE)
            b.reponse(b.touche("ctrl+Home"))
            avant = len(b.protocole())
            k = b.touche("KP_Add")
            b.attendre(lambda: any(m["fin"] for m in sons_par_message(messages_ssip(b.protocole()[avant:]))), 30,
                       f"the sentence under {nom}")
            b.calme(0.8)
            x, rms, t0 = b.ecoute.son()
            i = indice(t0, k)
            fort = numpy.nonzero(rms[i:] > SEUIL)[0]
            duree = float((fort[-1] - fort[0] + 1) / 100) if len(fort) else 0.0
            median = None
            if len(fort) and os.access(f0, os.X_OK):
                import wave
                chemin = f"{t}/reglage.wav"
                with wave.open(chemin, "wb") as w:
                    w.setnchannels(1)
                    w.setsampwidth(2)
                    w.setframerate(TAUX)
                    w.writeframes(x[(i + fort[0]) * TRAME:(i + fort[-1] + 1) * TRAME].tobytes())
                sortie = subprocess.run([f0, chemin], capture_output=True, text=True).stdout.split("\t")
                m = re.match(r"median ([\d.]+) Hz", sortie[-1].strip()) if len(sortie) >= 4 else None
                median = float(m.group(1)) if m else None
            envoi = [l for _, l in messages_ssip(b.protocole()[avant:]) if "SET" in l and "self" in l]
            r["reglages"][nom] = {"duree": duree, "f0": median, "sets": envoi[-8:]}
            p.terminate()

        # Capitals: a capital letter typed, echoed under each style.
        for style in ("none", "spell", "icon"):
            b.demarrer_orca({"capitalizationStyle": style})
            p = b.fenetre(f"Majuscules {style}", "")
            k = b.touche("shift+m")
            b.reponse(k)
            x, rms, t0 = b.ecoute.son()
            i = indice(t0, k)
            fort = numpy.nonzero(rms[i:] > SEUIL)[0]
            duree = float((fort[-1] - fort[0] + 1) / 100) if len(fort) else 0.0
            r["majuscules"][style] = duree
            p.terminate()
        journal = open(f"{t}/logs/speech-dispatcher.log", errors="replace").read()
        r["module_parle"] = journal.count("Module speak!")
        r["module_cpu"] = b.temps_module()
        if os.environ.get("ORCA_GARDER"):
            x, rms, temps = b.ecoute.son()
            numpy.save(f"{t}/rms.npy", rms)
            numpy.save(f"{t}/temps.npy", numpy.array([temps[i] for i in range(len(rms))]))
            json.dump(dict(r, touches=b.touches), open(f"{t}/resultats.json", "w"), default=str)
    finally:
        b.fermer()
    return r


# Orca's French names of the roles a control may have: a text of nothing
# else names no control.
ROLES = ("bouton", "bouton radio", "case à cocher", "zone de texte", "texte", "liste déroulante", "zone de liste",
         "curseur", "glissière", "compteur", "barre de progression", "étiquette", "panneau", "cadre", "onglet",
         "menu", "tableau", "zone de saisie", "bouton fléché", "inconnu", "boîte de dialogue", "sélectionné",
         "non sélectionné", "coché", "non coché", "modifiable", "lecture seule", "vide", "tab", "tabulation")


def dits(protocole):
    """What the server was asked to say in this part of its log (the data
    after each "230 OK RECEIVING DATA", up to its "."), the marks taken out."""
    textes, courant = [], None
    for _, l in messages_ssip(protocole):
        if "REPLY:|230" in l:
            courant = []
        elif courant is not None and "DATA:|" in l:
            ligne = l.split("DATA:|", 1)[1].split("\n|")[0]
            if ligne.strip() != ".":
                courant.append(ligne)
                continue
            texte = re.sub(r"<[^>]*>", "", " ".join(courant))
            texte = texte.replace("&apos;", "'").replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
            texte = " ".join(texte.replace("&amp;", "&").split())
            if texte:
                textes.append(texte)
            courant = None
    return textes


def sans_nom(textes):
    """Whether what Orca said for a focus names nothing: only roles and states."""
    reste = " ".join(textes).lower()
    for role in sorted(ROLES, key=len, reverse=True):
        reste = re.sub(rf"(?<!\w){re.escape(role)}(?!\w)", " ", reste)
    return not re.search(r"\w", reste)


def mesurer_pupitre(build, t, tabs):
    """pupitre under Orca: its window focused, then Tab after Tab, what Orca
    had the module say for each control that took the focus."""
    b = Banc(build, "voxcat", t)
    r = {"module": "voxcat", "tabs": []}
    try:
        b.demarrer()
        b.demarrer_orca({})
        dossier = f"{t}/parole"
        subprocess.run([os.path.join(racine, "scripts", "layout.sh"), dossier, build], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        b.lancer([os.path.join(build, "gui", "pupitre")], f"{t}/pupitre.out", cwd=dossier)
        w = subprocess.run(["xdotool", "search", "--sync", "--name", "^pupitre$"], env=b.env, capture_output=True,
                           text=True, timeout=30).stdout.split()[0]
        avant = len(b.protocole())
        subprocess.run(["xdotool", "windowfocus", "--sync", w], env=b.env, check=True)
        b.attendre(lambda: "SPEAK" in b.protocole()[avant:], 20, "speech on pupitre's focus")
        r["focus"] = b.dit(avant, 1.0)
        r["son"] = float(b.ecoute.son()[1].max())
        # What Orca sends is what counts: each key cuts the speech before it.
        r["bas"] = None
        for _ in range(tabs):
            avant = len(b.protocole())
            b.touche("Tab")
            r["tabs"].append(b.dit(avant))
            if r["bas"] is None and any("liste déroulante" in d for d in r["tabs"][-1]):
                # The voices' list: Down on the closed box, then the list
                # opened (Alt+Down) and Down in it, closed again by Escape.
                r["bas"] = []
                for touche in ("Down", "Up", "alt+Down", "Down", "Escape"):
                    avant = len(b.protocole())
                    b.touche(touche)
                    r["bas"].append((touche, b.dit(avant, limite=1.5)))
    finally:
        b.fermer()
    return r


def imprimer_pupitre(r):
    print(f"pupitre focused: {' | '.join(r['focus']) or '(nothing said)'}")
    for n, textes in enumerate(r["tabs"], 1):
        marque = "  (names nothing)" if textes and sans_nom(textes) else ""
        print(f"Tab {n:2d}: {' | '.join(textes) or '(nothing said)'}{marque}")
    for touche, textes in r["bas"] or []:
        print(f"  on the voices, {touche}: {' | '.join(textes) or '(nothing said)'}")


def verifier_pupitre(r):
    fautes = []
    if r["son"] <= SEUIL:
        fautes.append("no sound at the sink while Orca read pupitre")
    for n, textes in enumerate(r["tabs"], 1):
        if not textes:
            fautes.append(f"Tab {n}: Orca said nothing")
        elif sans_nom(textes):
            fautes.append(f"Tab {n}: a control with no name: {' | '.join(textes)}")
        elif any("inutilisable" in d for d in textes):
            fautes.append(f"Tab {n}: a voice shown as unusable: {' | '.join(textes)}")
        elif any("liste déroulante" in d for d in textes) and len([d for d in textes if d != "tabulation"]) < 2:
            fautes.append(f"Tab {n}: a list said without the item it shows: {' | '.join(textes)}")
    return fautes


def mediane(v):
    v = [x for x in v if x is not None]
    return f"{statistics.median(v):.0f}" if v else "-"


def mediane1(v):
    v = [x for x in v if x is not None]
    return f"{statistics.median(v):.1f}" if v else "-"


def imprimer(resultats):
    cols = [r["module"] for r in resultats]
    print("\n" + " " * 44 + "".join(f"{c:>18s}" for c in cols))

    def ligne(nom, f):
        print(f"{nom:44s}" + "".join(f"{f(r):>18s}" for r in resultats))

    def chaque(nom, f):  # a list per module, each on its own line
        print(nom)
        for r in resultats:
            print(f"    {r['module']:12s}{f(r)}")

    ligne("messages the module spoke (server's log)", lambda r: str(r["module_parle"]))
    ligne("the module's CPU time (s)", lambda r: "-" if r["module_cpu"] is None else f"{r['module_cpu']:.1f}")
    ligne("sound at the sink on the window's focus (peak RMS)", lambda r: f"{r['son_focus']:.0f}")
    ligne("letter echo, key to sound, median (ms)",
          lambda r: mediane([None if e is None else 1000 * e for e in r["echo"]]))
    chaque("  each (ms)", lambda r: " ".join("-" if e is None else f"{1000 * e:.0f}" for e in r["echo"]))
    ligne("say-all: messages / marks sent / reported", lambda r: f"{r['lecture_messages']}/{r['lecture_marques']}/"
          f"{r['lecture_rendues']}")
    ligne("  marks reported in order", lambda r: "yes" if r["lecture_ordre"] else "NO")
    ligne("  END to next message, median / max (ms)",
          lambda r: f"{mediane(r['fin_a_suivant'])} / {max(r['fin_a_suivant'] or [0]):.0f}")
    ligne("  longest silence between sentences (ms)", lambda r: f"{r.get('silence_max', 0):.0f}")
    ligne("  sound, first to last (s)", lambda r: f"{r.get('lecture_duree', 0):.1f}")
    ligne("key to silence in say-all, median (ms)", lambda r: mediane(r["arret"]))
    chaque("  each (ms)", lambda r: " ".join("-" if e is None else f"{e:.0f}" for e in r["arret"]))
    ligne("  the line it stopped (s)", lambda r: f"{r['ligne']:.2f}")
    chaque("  where the key landed (part of the line)",
          lambda r: " ".join(f"{a['point']:.2f}" for a in r["arrets"]))
    ligne("  the line's END already sent by the module",
          lambda r: f"{sum(1 for a in r['arrets'] if a.get('fin_envoyee'))} of {len(r['arrets'])}")
    ligne("  its audio sent ahead of its first block's time (ms)",
          lambda r: mediane([a.get("avance") for a in r["arrets"]]))
    ligne("  its audio sent after the key (ms)", lambda r: mediane([a.get("reste") for a in r["arrets"]]))
    ligne("  key to the module's STOP / STOP to its 703 (ms)",
          lambda r: f"{mediane([a.get('stop') for a in r['arrets']])} / "
                    f"{mediane1([a.get('reponse') for a in r['arrets']])}")
    for nom in resultats[0]["reglages"]:  # empty with --court
        ligne(f"'{nom}': sentence's sound (s) / F0 (Hz)",
              lambda r: f"{r['reglages'][nom]['duree']:.2f} / " +
              ("-" if r["reglages"][nom]["f0"] is None else f"{r['reglages'][nom]['f0']:.0f}"))
    for style in resultats[0]["majuscules"]:
        ligne(f"capital M echoed, {style}: sound (s)", lambda r: f"{r['majuscules'][style]:.2f}")


def verifier(r):
    fautes = []
    if not r["module_parle"] or not r["module_cpu"]:
        fautes.append(f"the module spoke nothing ({r['module_parle']} messages, {r['module_cpu']} s of CPU)")
    if r["son_focus"] <= SEUIL:
        fautes.append("no sound at the sink when the window took the focus")
    if not any(e is not None for e in r["echo"]):
        fautes.append("no letter echoed")
    if r["lecture_messages"] < 10 or r["lecture_rendues"] < r["lecture_marques"] or not r["lecture_ordre"]:
        fautes.append(f"say-all: {r['lecture_messages']} messages, {r['lecture_rendues']} of "
                      f"{r['lecture_marques']} marks reported, in order: {r['lecture_ordre']}")
    if any(a is None or a > 1000 for a in r["arret"]):
        fautes.append(f"a key did not silence say-all within a second: {r['arret']}")
    g = r["reglages"]
    if not g:
        return fautes
    if not g["débit 80"]["duree"] < 0.8 * g["défaut"]["duree"]:
        fautes.append(f"rate 80 did not speak faster: {g['débit 80']['duree']} s against {g['défaut']['duree']}")
    if not (g["hauteur 8"]["f0"] or 0) > 1.1 * (g["défaut"]["f0"] or 1e9):
        fautes.append(f"pitch 8 did not speak higher: {g['hauteur 8']['f0']} Hz against {g['défaut']['f0']}")
    if not g["ponctuation toute"]["duree"] > g["ponctuation aucune"]["duree"] + 0.3:
        fautes.append("punctuation all said no more than none")
    m = r["majuscules"]
    if not m["spell"] > m["none"] + 0.2:
        fautes.append(f"capitals spelled no longer than plain: {m}")
    return fautes


def main():
    args = sys.argv[1:]
    if args and args[0] == "--fenetre":
        return fenetre(args[1], args[2])
    if args and args[0] == "--relais":
        return relais(args[1], args[2], args[3:])
    if args and args[0] == "--orca":
        return lancer_orca(args[1:])
    build = os.path.abspath(args.pop(0)) if args and not args[0].startswith("--") else os.path.join(racine, "build")
    modules, runs, verif, court, pupitre = ["voxcat", "espeak-ng"], 5, False, False, 0
    while args:
        a = args.pop(0)
        if a == "--modules":
            modules = args.pop(0).split(",")
        elif a == "--runs":
            runs = int(args.pop(0))
        elif a == "--verifier":
            verif = True
        elif a == "--court":
            court = True
        elif a == "--points":
            global POINTS
            POINTS = tuple(float(x) for x in args.pop(0).split(","))
        elif a == "--pupitre":
            pupitre = int(args.pop(0)) if args and args[0].isdigit() else 14
        else:
            sys.exit(__doc__)
    for outil in ("orca", "Xvfb", "xdotool", "pulseaudio", "parec", "speech-dispatcher", "dbus-daemon", "localedef"):
        if not shutil.which(outil):
            sys.exit(f"orca-lecture.py: {outil} is missing (scripts/deps.sh bench)")
    if not os.access(os.path.join(build, "module", "sd_voxcat"), os.X_OK):
        sys.exit(f"orca-lecture.py: {build}/module/sd_voxcat is missing (cmake --build {build})")
    if pupitre:
        if not os.access(os.path.join(build, "gui", "pupitre"), os.X_OK):
            sys.exit(f"orca-lecture.py: {build}/gui/pupitre is missing (cmake --build {build} --target pupitre)")
        t = tempfile.mkdtemp(prefix="orca-pupitre.")
        try:
            debut = time.monotonic()
            r = mesurer_pupitre(build, t, pupitre)
            print(f"pupitre: {time.monotonic() - debut:.0f} s", file=sys.stderr)
        finally:
            if os.environ.get("ORCA_GARDER"):
                print(f"kept {t}", file=sys.stderr)
            else:
                shutil.rmtree(t, ignore_errors=True)
        imprimer_pupitre(r)
        fautes = verifier_pupitre(r) if verif else []
        for f in fautes:
            print("FAIL:", f)
        return 1 if fautes else 0
    resultats = []
    for module in modules:
        t = tempfile.mkdtemp(prefix=f"orca-{module}.")
        try:
            debut = time.monotonic()
            resultats.append(mesurer(build, module, runs, t, court))
            print(f"{module}: {time.monotonic() - debut:.0f} s", file=sys.stderr)
        except Exception:
            if os.environ.get("ORCA_GARDER"):
                print(f"kept {t}", file=sys.stderr)
            raise
        finally:
            if not os.environ.get("ORCA_GARDER"):
                shutil.rmtree(t, ignore_errors=True)
    imprimer(resultats)
    if verif:
        fautes = [f for r in resultats if r["module"] == "voxcat" for f in verifier(r)]
        for f in fautes:
            print("FAIL:", f)
        return 1 if fautes else 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
