// SPDX-License-Identifier: GPL-3.0-or-later
// The way from a typed text to its sound: rendered sentence by sentence off the GUI thread, played as it comes.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class MonLecteur;
class QThreadPool;

// libespeak-ng keeps global state: everything of pupitre that calls it
// (respelling, rendering, the reading script's coverage) runs on this one
// thread, one job after the other.
QThreadPool* ouvrierEspeak();

class MaParole : public QObject {
    Q_OBJECT

public:
    explicit MaParole(QObject* parent = nullptr);
    ~MaParole() override;

    bool occupee() const { return enCours; }
    MonLecteur* lecteur() const { return son; }

    // Stands for the units laid out in the working directory (the voice
    // voxcat and "Lecture" use) where a voice directory is expected.
    static const QString unitesIci;

    // The voice "Dire" speaks with: a voice directory, unitesIci, or empty
    // for the default voice (dire's: the natural one unless VOXCAT_VOIX says).
    const QString& voix() const { return voixChoisie; }
    double vitesse() const { return vitesseChoisie; }
    double hauteur() const { return hauteurChoisie; }

public slots:
    // Renders the text sentence by sentence and plays it from its first one.
    // In a working directory laid out for voxcat (temps/ there), the text,
    // its respelling and its sound are also kept where the next window,
    // "Lecture" and the picture find them (temps/texte.txt, temps/vocal.txt,
    // rendu1.wav); anywhere else nothing is written. Ignored while a text is
    // being spoken.
    void dire(const QString& texte);
    // Says the word as the lexicon entry (mot, prononciation) would have it
    // said, over the user's lexicon, without saving the entry: nothing is
    // written, the sound stays in memory for "Jouer".
    void ecouterPrononciation(const QString& mot, const QString& prononciation);
    // Plays "rendu1.wav" as it is on disk, or the sound last said where it
    // was not written, from that fraction of its length.
    void jouerDepuis(double fraction);
    void arreter();
    // For the next "Dire": a voice directory, unitesIci, or empty for the
    // default voice.
    void choisirVoix(const QString& dossier);
    void regler(double vitesse, double hauteur);

signals:
    void occupation(bool enCours);
    // What the user should read; empty when all went well.
    void statut(const QString& message);
    void avance(double fraction);
    void arrete();

private:
    struct Memoire;
    void parler(const QString& texte, const QString& ecrit, const QString& dit);
    void fini(const QString& erreur, bool ecrit);
    void recevoir(quint64 tour, const QByteArray& echantillons);

    bool enCours = false;
    quint64 tourEnCours = 0;  // which "Dire" the pieces coming in belong to
    bool enMemoire = false;   // the last sound said is not in rendu1.wav
    MonLecteur* son;
    QString voixChoisie;
    double vitesseChoisie = 1;
    double hauteurChoisie = 1;
    // The voice last loaded, kept for the next text; only the worker touches it.
    std::shared_ptr<Memoire> memoire;
    // This object for the pieces a job sends to the GUI thread; null once it is gone.
    std::shared_ptr<MaParole*> porte;
};
