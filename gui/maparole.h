// SPDX-License-Identifier: GPL-3.0-or-later
// The way from a typed text to its sound: rendered sentence by sentence off the GUI thread, played as it comes.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class MonLecteur;
class QThreadPool;

// libespeak-ng keeps global state: everything of pupitre that calls it
// (respelling, rendering, the reading script's coverage) runs on this one
// thread, one job after the other.
QThreadPool* ouvrierEspeak();

// The words of a speech placed in the text typed, to show the one heard.
// The words come as the pipeline said them ("douze" for 12): each is looked
// for among the next few words of the text; one the text does not show is
// given the text's next word, which it stands for.
class SuiviMots {
public:
    void commencer(const QString& texte);
    // A word heard from frame debut to fin (one past its last).
    void ajouter(qint64 debut, qint64 fin, const QString& dit);
    // Where the word heard at that frame stands in the text (position,
    // length); length 0 between words or when none is known.
    QPair<int, int> a(qint64 image) const;
    bool vide() const { return mots_.isEmpty(); }

private:
    struct Mot {
        qint64 debut, fin;
        int position, longueur;
    };
    QString texte_;
    int curseur_ = 0;  // where the next word is looked for
    QVector<Mot> mots_;
};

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
    // The word of the text said that is heard now (position and length in
    // the text given to dire); length 0: none, between words or stopped.
    void motEntendu(int position, int longueur);

private:
    struct Memoire;
    void parler(const QString& texte, const QString& ecrit, const QString& dit);
    void fini(const QString& erreur, bool ecrit);
    void recevoir(quint64 tour, const QByteArray& echantillons);
    void suivreLecture(double fraction);
    void montrerMot();

    SuiviMots mots;
    QPair<int, int> motMontre{0, 0};
    qint64 imageEntendue = -1;  // where the sound heard stands; -1 stopped
    qint64 imagesDites = -1;  // the length of the sound the words belong to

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
