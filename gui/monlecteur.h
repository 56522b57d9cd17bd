// SPDX-License-Identifier: GPL-3.0-or-later
// The player: "rendu1.wav" read whole with libsndfile, played through Qt Multimedia.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QAudioOutput;
class QBuffer;

class MonLecteur : public QObject {
    Q_OBJECT

public:
    explicit MonLecteur(QObject* parent = nullptr);
    // Stops the sound first: Qt's PulseAudio output, deleted while it plays,
    // feeds a stream it has already closed and libpulse aborts.
    ~MonLecteur() override;

    // Reads the sound; false with the reason in erreur, the previous sound dropped.
    bool charger(const QString& chemin, QString& erreur);
    void oublier();
    bool charge() const { return images > 0; }
    bool joue() const;

public slots:
    // Plays the loaded sound from that fraction of its length (0 is the start).
    void jouer(double fraction = 0);
    void arreter();

signals:
    // Where the sound heard now stands, as a fraction of its length.
    void avance(double fraction);
    void arrete();
    // No sound device, or the device failed: the reason, for the user.
    void panne(const QString& raison);

private:
    void suivre();
    void finir();

    QByteArray echantillons;  // 16-bit signed, native order, channels interleaved
    qint64 images = 0;        // frames
    int canaux = 0;
    int frequence = 0;
    qint64 depart = 0;  // the frame the current play started from
    QAudioOutput* sortie = nullptr;
    QBuffer* flux = nullptr;
};
