// SPDX-License-Identifier: GPL-3.0-or-later
// A working directory laid out as scripts/layout.sh does, with the real voxcat
// and the default voice, and what the tests ask of the files "Dire" leaves.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtTest>

#include <sndfile.h>

#include <string>

#include "dossier.h"

// The 676 lowercase units, the space, every other case of a pair as a link to
// its lowercase unit (voxcat-layout's own poserVoix), and temps/voxcat. Done
// in-process: the script's thousands of cp and ln take close to a minute on a
// busy machine.
inline void disposerVoix() {
    std::string erreur;
    QVERIFY2(voxcat::poserVoix(VOXCAT_SOURCE_DIR "/voix/espeak", ".", false, erreur), erreur.c_str());
    QVERIFY(QDir().mkpath("temps"));
    QVERIFY(QFile::copy(VOXCAT_BIN, "temps/voxcat"));
}

inline QByteArray lireFichier(const QString& nom) {
    QFile f(nom);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

inline bool lettre(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Every word is made of whole letter pairs, so voxcat drops no letter.
inline bool enPairesEntieres(const QByteArray& texte) {
    int lettres = 0, total = 0;
    for (char c : texte + ' ') {
        if (lettre(c)) {
            ++lettres;
            ++total;
        } else {
            if (lettres % 2) return false;
            lettres = 0;
        }
    }
    return total > 0;
}

// Samples voxcat must render for a text in whole pairs, worked out from the
// unit files: the 2 of the preamble, then max(d, 1) for every pair code
// (level, d) of the unit of each pair and of each space.
inline qint64 echantillonsAttendus(const QByteArray& texte) {
    qint64 n = 2;
    auto unite = [&n](const QString& nom) {
        const QByteArray u = lireFichier(nom);
        for (int i = 0; i + 1 < u.size(); i += 2) n += qMax(1, int(quint8(u[i + 1])));
    };
    QByteArray paire;
    for (char c : texte) {
        if (c == ' ') {
            paire.clear();
            unite(" .dp");
        } else if (lettre(c)) {
            paire += c;
            if (paire.size() == 2) {
                unite(QString::fromLatin1(paire) + ".dp");
                paire.clear();
            }
        }
    }
    return n;
}

inline sf_count_t echantillonsDe(const char* nom) {
    SF_INFO info{};
    SNDFILE* f = sf_open(nom, SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.channels == 1 && info.samplerate == 44100 ? info.frames : -1;
}
