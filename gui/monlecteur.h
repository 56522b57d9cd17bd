// SPDX-License-Identifier: GPL-3.0-or-later
// The player: "rendu1.wav" read whole with libsndfile, or a sound as it is made, played through Qt Multimedia.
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
    // A sound that comes in pieces as it is made: commencer drops the
    // previous one, ajouter appends 16-bit samples (native order, interleaved)
    // and may be played already, terminer says no more will come. Until then
    // playing that catches up with the pieces waits for the next one.
    void commencer(int frequence, int canaux);
    void ajouter(const QByteArray& octets);
    void terminer();
    void oublier();
    bool charge() const { return images > 0; }
    qint64 longueur() const { return images; }  // in frames, so far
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
    bool complet = true;  // no more samples will come
    QAudioOutput* sortie = nullptr;
    QBuffer* flux = nullptr;
};
