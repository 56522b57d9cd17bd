// The way from a typed text to its sound: save it, respell it, run voxcat, play "rendu1.wav".
#include "maparole.h"

#include <QByteArray>
#include <QList>
#include <QSaveFile>

#include <string>

#include "epeler.h"
#include "monlecteur.h"

namespace {

const char* const nomTexte = "temps/texte.txt";
const char* const nomVocal = "temps/vocal.txt";
const char* const nomSon = "rendu1.wav";

// Written beside the file and renamed over it: whoever reads it meanwhile
// ("Lecture", an editor) sees the old text or the new one, never half.
bool ecrire(const QString& nom, const QByteArray& octets, QString& erreur) {
    QSaveFile f(nom);
    if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit()) {
        erreur = QString("%1 ne s'écrit pas : %2").arg(nom, f.errorString());
        return false;
    }
    return true;
}

// voxcat names what failed on standard output, after its trace lines.
QString messageDeVoxcat(const QByteArray& sortie) {
    const QList<QByteArray> lignes = sortie.split('\n');
    for (auto l = lignes.crbegin(); l != lignes.crend(); ++l) {
        const QByteArray ligne = l->trimmed();
        if (ligne.isEmpty() || ligne.startsWith("lettre debut est ") ||
            ligne.startsWith("passemoi est "))
            continue;
        return QString::fromLocal8Bit(ligne);
    }
    return QString();
}

}  // namespace

MaParole::MaParole(QObject* parent) : QObject(parent), son(new MonLecteur(this)) {
    connect(son, &MonLecteur::avance, this, &MaParole::avance);
    connect(son, &MonLecteur::arrete, this, &MaParole::arrete);
    connect(son, &MonLecteur::panne, this, &MaParole::statut);
}

// A voxcat still running is not left behind as an orphan.
MaParole::~MaParole() {
    if (!moteur) return;
    moteur->disconnect(this);
    moteur->kill();
    moteur->waitForFinished(2000);
}

void MaParole::dire(const QString& texte) {
    if (moteur) return;
    son->oublier();

    QString erreur;
    if (!ecrire(nomTexte, texte.toUtf8(), erreur)) {
        emit statut(erreur);
        return;
    }
    std::string paires, raison;
    if (!voxcat::epeler(texte.toStdString(), paires, raison)) {
        emit statut(QString::fromStdString(raison));
        return;
    }
    if (!ecrire(nomVocal, QByteArray::fromStdString(paires), erreur)) {
        emit statut(erreur);
        return;
    }

    moteur = new QProcess(this);
    // Its trace is read for the failure message; its standard error (a
    // crash report) still reaches the terminal.
    moteur->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(moteur, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &MaParole::voxcatFini);
    connect(moteur, &QProcess::errorOccurred, this, &MaParole::voxcatPasLance);
    emit statut(QString());
    emit occupation(true);
    moteur->start("temps/voxcat", {nomVocal});
}

void MaParole::voxcatFini(int code, QProcess::ExitStatus fin) {
    const QByteArray sortie = moteur->readAllStandardOutput();
    liberer();
    if (fin != QProcess::NormalExit) {
        emit statut("voxcat s'est arrêté en route");
        return;
    }
    if (code != 0) {
        // rendu1.wav, if any, is still the previous sound: it is not played.
        const QString message = messageDeVoxcat(sortie);
        emit statut(message.isEmpty() ? QString("voxcat a échoué (statut %1)").arg(code) : message);
        return;
    }
    QString erreur;
    if (!son->charger(nomSon, erreur)) {
        emit statut(QString("%1 ne se lit pas : %2").arg(nomSon, erreur));
        return;
    }
    son->jouer(0);
}

// A program that never started sends no finished().
void MaParole::voxcatPasLance(QProcess::ProcessError erreur) {
    if (erreur != QProcess::FailedToStart) return;
    const QString raison = moteur->errorString();
    liberer();
    emit statut(QString("temps/voxcat ne démarre pas : %1").arg(raison));
}

void MaParole::liberer() {
    moteur->disconnect(this);
    moteur->deleteLater();
    moteur = nullptr;
    emit occupation(false);
}

void MaParole::jouerDepuis(double fraction) {
    if (moteur) return;  // rendu1.wav is being rewritten
    QString erreur;
    if (!son->charger(nomSon, erreur)) {
        emit statut(QString("%1 ne se lit pas : %2").arg(nomSon, erreur));
        return;
    }
    emit statut(QString());
    son->jouer(fraction);
}

void MaParole::arreter() { son->arreter(); }
