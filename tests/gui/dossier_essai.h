// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh temporary working directory for one test, entered for its lifetime.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

class DossierEssai {
public:
    // pupitre's settings and data go there too, never to the user's own
    // (Qt reads the places once, at the first QSettings).
    DossierEssai() : avant(QDir::currentPath()) {
        QVERIFY(dossier.isValid());
        QVERIFY(QDir::setCurrent(dossier.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dossier.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dossier.filePath("donnees")));
    }
    ~DossierEssai() { QDir::setCurrent(avant); }

    QString chemin(const QString& nom) const { return dossier.filePath(nom); }

    void ecrire(const QString& nom, const QByteArray& octets) const {
        QDir(dossier.path()).mkpath(QFileInfo(nom).path());
        QFile f(chemin(nom));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(octets), qint64(octets.size()));
    }

    // A shell script standing in for a program: it appends its name and
    // arguments to "journal" in the working directory.
    void ecrireTemoin(const QString& nom, const QString& appel) const {
        ecrire(nom, ("#!/bin/sh\necho \"" + appel + " $*\" >> journal\n").toUtf8());
        QVERIFY(QFile::setPermissions(chemin(nom), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner));
    }

    QStringList journal() const {
        QFile f(chemin("journal"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString avant;
    QTemporaryDir dossier;
};
