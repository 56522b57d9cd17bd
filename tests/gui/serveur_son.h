// SPDX-License-Identifier: GPL-3.0-or-later
// A PulseAudio of the test's own: its own runtime directory and socket, a null
// sink whose monitor is the default input, no session bus, gone with the test.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class ServeurSon {
public:
    // Root is let in with --system=false.
    bool demarrer(QString& erreur) {
        prise = dossier.filePath("prise");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", dossier.path());
        env.insert("PULSE_RUNTIME_PATH", dossier.filePath("pulse"));
        env.insert("HOME", dossier.path());
        env.remove("DISPLAY");  // else it would try to start a session bus through X
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("PULSE_SERVER");
        pulse.setProcessEnvironment(env);
        pulse.setStandardOutputFile(dossier.filePath("journal"));
        pulse.setStandardErrorFile(dossier.filePath("journal"), QIODevice::Append);
        pulse.start("pulseaudio",
                    {"--daemonize=no", "--system=false", "--exit-idle-time=-1", "-n",
                     "--load=module-null-sink sink_name=essai",
                     "--load=module-native-protocol-unix auth-anonymous=1 socket=" + prise});
        if (!pulse.waitForStarted()) {
            erreur = "pulseaudio ne démarre pas (scripts/deps.sh test) : " + pulse.errorString();
            return false;
        }
        for (int i = 0; i < 200 && !QFile::exists(prise); ++i) {
            if (pulse.waitForFinished(50)) break;
        }
        if (!QFile::exists(prise)) {
            QFile journal(dossier.filePath("journal"));
            journal.open(QIODevice::ReadOnly);
            erreur = "pulseaudio n'ouvre pas sa prise : " + QString::fromLocal8Bit(journal.readAll());
            return false;
        }
        // What is played into the sink is what a recorder hears.
        if (QProcess::execute("pactl", {"--server=unix:" + prise, "set-default-source", "essai.monitor"}) != 0) {
            erreur = "pactl ne choisit pas l'entrée (scripts/deps.sh test)";
            return false;
        }
        return true;
    }

    QString adresse() const { return "unix:" + prise; }

    ~ServeurSon() {
        pulse.terminate();
        if (!pulse.waitForFinished(5000)) pulse.kill();
        pulse.waitForFinished();
    }

private:
    QString prise;
    QTemporaryDir dossier;
    QProcess pulse;
};
