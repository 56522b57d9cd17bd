// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder: one take from the default input through Qt Multimedia, its level as it comes, written as WAV.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <vector>

class QAudioInput;
class QIODevice;

class MonMicro : public QObject {
    Q_OBJECT

public:
    explicit MonMicro(QObject* parent = nullptr);
    ~MonMicro() override;

    // Starts a new take, the previous one dropped. False with the reason (no
    // input device, a format it cannot give) in erreur.
    bool demarrer(QString& erreur);
    // Ends the take; what was heard so far stays in prise().
    void arreter();
    bool enregistre() const { return entree != nullptr; }

    // The take: 16-bit signed samples, native order, channels interleaved.
    const QByteArray& prise() const { return echantillons; }
    int frequence() const { return frequenceEntree; }
    int canaux() const { return canauxEntree; }
    double secondes() const;
    // The take's highest absolute sample, 1 for full scale.
    double crete() const { return creteTotale; }
    // The take's channels mixed into one, in the signed 16-bit range.
    std::vector<float> monophonique() const;

    // The take as a 16-bit WAV file, written beside chemin and renamed over it.
    bool ecrire(const QString& chemin, QString& erreur) const;

signals:
    // The peak of what came in since the last signal (1 is full scale).
    void niveau(double crete);
    // The input failed during a take; the take so far is kept.
    void panne(const QString& raison);

private:
    void lire();

    QAudioInput* entree = nullptr;
    QIODevice* flux = nullptr;
    QByteArray echantillons;
    int frequenceEntree = 0;
    int canauxEntree = 0;
    double creteTotale = 0;
};
