// The way from a typed text to its sound: save it, respell it, run voxcat, play "rendu1.wav".
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

class MonLecteur;

class MaParole : public QObject {
    Q_OBJECT

public:
    explicit MaParole(QObject* parent = nullptr);
    ~MaParole() override;

    bool occupee() const { return moteur != nullptr; }
    MonLecteur* lecteur() const { return son; }

public slots:
    // Ignored while a voxcat started here still runs.
    void dire(const QString& texte);
    // Plays "rendu1.wav" as it is on disk, from that fraction of its length.
    void jouerDepuis(double fraction);
    void arreter();

signals:
    void occupation(bool enCours);
    // What the user should read; empty when all went well.
    void statut(const QString& message);
    void avance(double fraction);
    void arrete();

private:
    void voxcatFini(int code, QProcess::ExitStatus fin);
    void voxcatPasLance(QProcess::ProcessError erreur);
    void liberer();

    QProcess* moteur = nullptr;
    MonLecteur* son;
};
