// SPDX-License-Identifier: GPL-3.0-or-later
// A reading session: the reading script, one take per sentence kept in a folder, and the voice built from them.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class MaConstruction;
class MonLecteur;
class MonMicro;

class MaSeance : public QObject {
    Q_OBJECT

public:
    struct Phrase {
        int ligne;      // in the reading script, from 1: the take is NNN.wav
        QString texte;
    };

    explicit MaSeance(QObject* parent = nullptr);
    // A take still running is kept, as if stopped.
    ~MaSeance() override;

    // Makes the folder and reads its copy of the script, else the script
    // (one sentence per line, blank lines passed over), which it copies
    // there; the session then stands at the first sentence without a take,
    // so that a session stopped half-way goes on where it stopped. Done off
    // the GUI thread, only from regular files; ouverte says when, and until
    // it succeeds the session is the one it was.
    void ouvrir(const QString& script, const QString& dossier);
    bool enOuverture() const { return ouverturesEnCours > 0; }

    const QString& dossier() const { return dossierPrises; }
    const QString& script() const { return cheminScript; }
    int nombre() const { return phrases.size(); }
    int position() const { return ici; }
    const Phrase& phrase(int i) const { return phrases[i]; }
    QString nomPrise(int i) const;
    // Where a take left out is kept, for listening to what went wrong.
    QString nomPriseEcartee(int i) const;
    bool aUnePrise(int i) const;
    int prises() const;
    // Why the last take of sentence i was left out; empty when it was not
    // (or it was left out before this session opened the folder).
    QString raisonEcartee(int i) const { return ecartees.value(i); }
    bool estEcartee(int i) const;
    // What the last take of sentence i tells the reader: why it was left
    // out, or advice on a take kept ("Trop faible"...); empty when all is well.
    QString avis(int i) const;
    // Sentences whose take is being judged still.
    bool enJugement(int i) const { return jugements.contains(i); }

    // Units of the sound table said by the sentences that have a take, and
    // by the whole script; -1 until they are known (counted off the GUI
    // thread once the script is read).
    int unitesCouvertes() const;
    int unitesDuScript() const;
    int unitesDeLaTable() const { return unitesTable; }
    // The sentences without a take that would add the most units of the
    // table not yet covered, the best first, with how many each adds; empty
    // until the units are known.
    QVector<QPair<int, int>> plusUtiles(int combien) const;

    MonMicro* micro() const { return entree; }
    MonLecteur* lecteur() const { return son; }
    MaConstruction* construction() const { return chantier; }
    bool enregistre() const;

public slots:
    // Space: starts a take of the current sentence, or ends the one running
    // and keeps it (a new take of a sentence replaces its old one).
    void basculer();
    // Return: ends and keeps a take running, then the next sentence.
    void suivante();
    // The next sentence, a take running thrown away.
    void passer();
    void precedente();
    void aller(int i);
    // Plays the current sentence's take.
    void ecouter();
    // Runs the voice build on the folder, the voice going to voix.
    void construire(const QString& programme, const QStringList& avant, const QString& voix);

signals:
    // The folder asked last is open, or why it is not.
    void ouverte(bool reussie, const QString& erreur);
    // The position, the takes or the recording state changed.
    void change();
    // What the user should read: an error or a warning; empty when all is well.
    void statut(const QString& message);
    // A take was judged: its sentence, and why it was left out (empty when kept).
    void priseJugee(int i, const QString& raison);

private:
    bool garder();
    void ecarter(int i, const QString& raison);
    void juger(int i, const std::vector<float>& son, int frequence);
    void compterUnites();

    QString cheminScript;
    QString dossierPrises;
    QVector<Phrase> phrases;
    int ici = 0;
    // For each sentence, the units of the table it says.
    QVector<QVector<int>> unitesParPhrase;
    int unitesTable = -1;
    // Of this session's takes: why each one left out was, the advice on
    // each kept, the alignment of each kept (what later takes are judged
    // by), and which are being judged (by the number of their judgement, so
    // that a take redone meanwhile is not judged by an older verdict).
    QHash<int, QString> ecartees;
    QHash<int, QString> conseils;
    QHash<int, QPair<double, double>> accords;
    QHash<int, int> jugements;
    int numeroJugement = 0;
    int numeroOuverture = 0;  // which ouvrir the result coming in belongs to
    int ouverturesEnCours = 0;
    MonMicro* entree;
    MonLecteur* son;
    MaConstruction* chantier;
};
