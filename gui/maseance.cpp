// SPDX-License-Identifier: GPL-3.0-or-later
// A reading session: the reading script, one take per sentence kept in a folder, and the voice built from them.
#include "maseance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "construction.h"
#include "controle.h"
#include "couverture.h"
#include "faute.h"
#include "maconstruction.h"
#include "maparole.h"
#include "monlecteur.h"
#include "monmicro.h"
#include "sons.h"

namespace {

// The folder keeps the script its takes were read from: come back to it
// after the script changed and the numbers still match the sentences.
const char* const copieScript = "lecture.txt";

}  // namespace

// The three helpers are children of this object, so Qt deletes them with it, after the
// destructor's body has run; that body can therefore still use the microphone.
MaSeance::MaSeance(QObject* parent)
    : QObject(parent), entree(new MonMicro(this)), son(new MonLecteur(this)), chantier(new MaConstruction(this)) {
    // The recording that failed is kept as far as it got. The reason goes out after garder(),
    // which clears the status when it keeps a take and would otherwise wipe the message.
    connect(entree, &MonMicro::panne, this, [this](const QString& raison) {
        garder();
        emit statut(raison);
        emit change();
    });
    connect(son, &MonLecteur::panne, this, &MaSeance::statut);
}

// Quietly: whoever would be told is going away too.
MaSeance::~MaSeance() {
    if (!entree->enregistre()) return;
    // With its signals blocked, the recorder cannot call back into a session half taken down. The
    // take is written directly, because garder() would emit signals and start a judgement nobody
    // would receive.
    entree->blockSignals(true);
    entree->arreter();
    QString erreur;
    if (!entree->prise().isEmpty()) entree->ecrire(nomPrise(ici), erreur);
}

namespace {

// A script is some hundreds of lines; anything much larger is no script.
constexpr qint64 octetsScriptMax = 4 << 20;

struct Lu {
    QString erreur;  // empty when read
    QString copie;
    QVector<MaSeance::Phrase> phrases;
};

// The file's bytes when it is a regular file: a FIFO, a device or a
// directory under that name is refused at once, never waited on.
bool lireOrdinaire(const QString& nom, QByteArray& octets, QString& erreur) {
    const QByteArray chemin = QFile::encodeName(nom);
    const int fd = ::open(chemin.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        erreur = QString::fromStdString(voxcat::messageFichier(nom.toStdString(), std::strerror(errno)));
        return false;
    }
    struct stat fiche;
    if (fstat(fd, &fiche) != 0 || !S_ISREG(fiche.st_mode)) {
        ::close(fd);
        erreur = QString::fromStdString(voxcat::messageFichier(nom.toStdString(), "pas un fichier ordinaire"));
        return false;
    }
    if (fiche.st_size > octetsScriptMax) {
        ::close(fd);
        erreur = QString::fromStdString(voxcat::messageFichier(nom.toStdString(), "trop grand pour un texte à lire"));
        return false;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        erreur = QString::fromStdString(voxcat::messageFichier(nom.toStdString(), f.errorString().toStdString()));
        return false;
    }
    octets = f.read(octetsScriptMax + 1);
    if (octets.size() > octetsScriptMax) {
        erreur = QString::fromStdString(voxcat::messageFichier(nom.toStdString(), "trop grand pour un texte à lire"));
        return false;
    }
    return true;
}

Lu lireDossier(const QString& script, const QString& dossier) {
    Lu r;
    if (!QDir().mkpath(dossier)) {
        r.erreur = QString("Le dossier %1 ne se crée pas").arg(dossier);
        return r;
    }
    r.copie = QDir(dossier).filePath(copieScript);
    // Whatever lies there under that name, even a dangling link, is the folder's.
    const bool copieLa = QFileInfo(r.copie).exists() || QFileInfo(r.copie).isSymLink();
    const QString source = copieLa ? r.copie : script;
    QByteArray octets;
    if (!lireOrdinaire(source, octets, r.erreur)) return r;
    const QList<QByteArray> lignes = octets.split('\n');
    for (int i = 0; i < lignes.size(); ++i) {
        const QString texte = QString::fromUtf8(lignes[i]).trimmed();
        if (!texte.isEmpty()) r.phrases.append({i + 1, texte});
    }
    if (r.phrases.isEmpty()) {
        r.erreur = QString("Aucune phrase à lire dans %1").arg(source);
        return r;
    }
    if (!copieLa) {
        QSaveFile f(r.copie);
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size() || !f.commit())
            r.erreur = QString::fromStdString(voxcat::messageFichier(r.copie.toStdString(), f.errorString().toStdString()));
    }
    return r;
}

}  // namespace

void MaSeance::ouvrir(const QString& script, const QString& dossier) {
    entree->arreter();
    son->oublier();
    const int numero = ++numeroOuverture;
    ++ouverturesEnCours;
    auto* suivi = new QFutureWatcher<Lu>(this);
    connect(suivi, &QFutureWatcher<Lu>::finished, this, [this, suivi, numero, dossier] {
        suivi->deleteLater();
        --ouverturesEnCours;
        // A folder asked for since has the last word.
        if (numero != numeroOuverture) return;
        const Lu lu = suivi->result();
        if (!lu.erreur.isEmpty()) {
            emit ouverte(false, lu.erreur);
            return;
        }
        entree->arreter();
        cheminScript = lu.copie;
        dossierPrises = dossier;
        phrases = lu.phrases;
        ecartees.clear();
        conseils.clear();
        accords.clear();
        jugements.clear();
        ici = 0;
        while (ici < phrases.size() - 1 && aUnePrise(ici)) ++ici;
        compterUnites();
        emit statut(QString());
        emit change();
        emit ouverte(true, QString());
    });
    suivi->setFuture(QtConcurrent::run([script, dossier] { return lireDossier(script, dossier); }));
}

// The units each sentence says, found in its phonemes as libespeak-ng reads
// it: on the one thread that may call libespeak-ng.
void MaSeance::compterUnites() {
    // Emptying the list makes its size differ from that of phrases, which is how the unit counters
    // know to answer -1 until the new result arrives.
    unitesParPhrase.clear();
    unitesTable = -1;
    QStringList textes;
    for (const Phrase& p : phrases) textes << p.texte;
    using Resultat = std::pair<int, QVector<QVector<int>>>;
    // The job works on its own copy of the texts and touches no member, so the GUI thread may go
    // on changing the session meanwhile.
    auto travail = [textes]() -> Resultat {
        std::string erreur;
        const std::vector<voxcat::Son>& table = voxcat::sonsParDefaut(erreur);
        std::vector<std::vector<std::string>> unites;
        for (const voxcat::Son& s : table)
            if (s.pause < 0) unites.push_back(s.phonemes);
        // One entry per sentence, in script order, each unit listed once however often it occurs.
        // A sentence whose phonemes cannot be read gets an empty entry, so the indices still match
        // phrases. Unit numbers count only the table entries kept above, not the whole table.
        QVector<QVector<int>> dites;
        for (const QString& t : textes) {
            std::vector<voxcat::PhonemeLu> suite;
            QVector<int> ici;
            if (voxcat::lirePhonemes(t.toStdString(), suite, erreur)) {
                const auto occurrences = voxcat::trouverOccurrences(unites, suite);
                for (std::size_t u = 0; u < occurrences.size(); ++u)
                    if (!occurrences[u].empty()) ici.append(int(u));
            }
            dites.append(ici);
        }
        return {int(unites.size()), dites};
    };
    // The watcher belongs to the session: if the session goes first, the result is simply never
    // delivered.
    auto* suivi = new QFutureWatcher<Resultat>(this);
    connect(suivi, &QFutureWatcher<Resultat>::finished, this, [this, suivi, textes] {
        suivi->deleteLater();
        // A script opened since has its own count coming.
        if (textes.size() != phrases.size()) return;
        unitesTable = suivi->result().first;
        unitesParPhrase = suivi->result().second;
        emit change();
    });
    suivi->setFuture(QtConcurrent::run(ouvrierEspeak(), travail));
}

// A set, because several sentences may say the same unit: takes saying {1, 2} and {2, 5} cover 3
// units, not 4. Takes are looked up on disk at each call.
int MaSeance::unitesCouvertes() const {
    if (unitesParPhrase.size() != phrases.size()) return -1;
    QSet<int> dites;
    for (int i = 0; i < phrases.size(); ++i)
        if (aUnePrise(i))
            for (int u : unitesParPhrase[i]) dites.insert(u);
    return dites.size();
}

int MaSeance::unitesDuScript() const {
    if (unitesParPhrase.size() != phrases.size()) return -1;
    QSet<int> dites;
    for (const QVector<int>& l : unitesParPhrase)
        for (int u : l) dites.insert(u);
    return dites.size();
}

QString MaSeance::nomPrise(int i) const {
    return QDir(dossierPrises).filePath(QString("%1.wav").arg(phrases[i].ligne, 3, 10, QChar('0')));
}

QString MaSeance::nomPriseEcartee(int i) const {
    return QDir(dossierPrises).filePath(QString("%1.ecartee.wav").arg(phrases[i].ligne, 3, 10, QChar('0')));
}

bool MaSeance::aUnePrise(int i) const { return QFileInfo(nomPrise(i)).isFile(); }

// Either this session left the last take out, or an earlier one did and only the file set aside
// remains. Such a file found beside a kept take does not count by itself.
bool MaSeance::estEcartee(int i) const {
    return ecartees.contains(i) || (!aUnePrise(i) && QFileInfo(nomPriseEcartee(i)).isFile());
}

QString MaSeance::avis(int i) const {
    if (jugements.contains(i)) return "Prise en cours de vérification…";
    if (ecartees.contains(i))
        return "Prise écartée : " + ecartees.value(i) + (aUnePrise(i) ? " (la prise d'avant reste)" : "");
    if (estEcartee(i)) return "Prise écartée";
    return conseils.value(i);
}

// Units said by recorded sentences are marked in dites, and those sentences keep a row of zeros,
// so they have nothing to add. With 3 units, a recorded sentence saying {0, 1} and an unrecorded
// one saying {1, 2}, dites is {1, 1, 0} and the second row {0, 1, 1}: only unit 2 is still new.
QVector<QPair<int, int>> MaSeance::plusUtiles(int combien) const {
    if (unitesParPhrase.size() != phrases.size() || unitesTable <= 0) return {};
    std::vector<std::vector<int>> comptes(phrases.size(), std::vector<int>(std::size_t(unitesTable), 0));
    std::vector<int> dites(std::size_t(unitesTable), 0);
    for (int i = 0; i < phrases.size(); ++i) {
        const bool prise = aUnePrise(i);
        for (int u : unitesParPhrase[i]) (prise ? dites[u] : comptes[i][u]) = 1;
    }
    QVector<QPair<int, int>> utiles;
    for (const voxcat::PhraseUtile& p : voxcat::choisirPhrases(comptes, dites, 1, std::size_t(combien)))
        utiles.append({int(p.phrase), int(p.unites.size())});
    return utiles;
}

int MaSeance::prises() const {
    int n = 0;
    for (int i = 0; i < phrases.size(); ++i) n += aUnePrise(i);
    return n;
}

bool MaSeance::enregistre() const { return entree->enregistre(); }

// Writes the take that just ended, when its samples alone do not condemn it,
// and has it judged against its sentence; false when it was not kept.
bool MaSeance::garder() {
    const int i = ici;
    // Whatever was being judged of this sentence no longer counts.
    jugements.remove(i);
    if (entree->prise().isEmpty()) {
        ecarter(i, "rien n'a été entendu");
        return false;
    }
    const std::vector<float> son = entree->monophonique();
    const QString defaut = QString::fromStdString(voxcat::defautPrise(son, entree->frequence()));
    QString erreur;
    if (!defaut.isEmpty()) {
        // Kept apart, to be listened to; the sentence's good take, if any, stays.
        if (!entree->ecrire(nomPriseEcartee(i), erreur))
            emit statut(QString("La prise ne s'écrit pas dans %1 : %2").arg(nomPriseEcartee(i), erreur));
        ecarter(i, defaut);
        return false;
    }
    if (!entree->ecrire(nomPrise(i), erreur)) {
        emit statut(QString("La prise ne s'écrit pas dans %1 : %2").arg(nomPrise(i), erreur));
        return false;
    }
    // A take set aside earlier for this sentence is out of date now, as are the reason, advice and
    // alignment that went with older takes.
    QFile::remove(nomPriseEcartee(i));
    ecartees.remove(i);
    conseils.remove(i);
    accords.remove(i);
    emit statut(QString());
    // The verdict comes later: true means the take was written, and juger() may still set it
    // aside.
    juger(i, son, entree->frequence());
    return true;
}

void MaSeance::ecarter(int i, const QString& raison) {
    ecartees[i] = raison;
    conseils.remove(i);
    accords.remove(i);
    emit priseJugee(i, raison);
    emit change();
}

// Against its sentence, as the voice build will judge it, on the thread that
// may call libespeak-ng; a take left out then goes out of the build's way.
void MaSeance::juger(int i, const std::vector<float>& son, int frequence) {
    // Say sentence 4 is being judged under number 7 and is recorded again: its entry becomes 8,
    // and verdict 7 is ignored when it arrives. Numbers start at 1, so the -1 read for a missing
    // entry matches none.
    const int numero = ++numeroJugement;
    jugements[i] = numero;
    // Copied here because accords belongs to the GUI thread. The sentence's own earlier alignment
    // is left out, so a take is compared only with those of other sentences.
    std::vector<voxcat::PriseGardee> gardees;
    for (auto a = accords.cbegin(); a != accords.cend(); ++a)
        if (a.key() != i) gardees.push_back({a.value().first, a.value().second});
    const std::string texte = phrases[i].texte.toStdString();
    auto travail = [son, frequence, texte, gardees]() {
        voxcat::ControlePrise c;
        std::string erreur;
        // Unable to judge is no reason to lose a take: the build judges it again.
        if (!voxcat::controlerPrise(son, frequence, texte, voxcat::ReglagesVoix{}.voixEspeak, gardees, c, erreur))
            c = voxcat::ControlePrise{};
        return c;
    };
    auto* suivi = new QFutureWatcher<voxcat::ControlePrise>(this);
    const QString dossier = dossierPrises;
    connect(suivi, &QFutureWatcher<voxcat::ControlePrise>::finished, this, [this, suivi, i, numero, dossier] {
        suivi->deleteLater();
        // In another folder the index i would point at some other sentence, so a verdict from the
        // previous one must not move any file.
        if (dossier != dossierPrises || jugements.value(i, -1) != numero) return;
        jugements.remove(i);
        const voxcat::ControlePrise c = suivi->result();
        if (!c.raison.empty()) {
            // QFile::rename does not overwrite, so the old file set aside must go first. If the
            // move still fails, the take is deleted rather than left where the build would pick it
            // up.
            QFile::remove(nomPriseEcartee(i));
            if (!QFile::rename(nomPrise(i), nomPriseEcartee(i))) QFile::remove(nomPrise(i));
            ecarter(i, QString::fromStdString(c.raison));
            return;
        }
        // Only an aligned take becomes a reference for judging later ones.
        if (c.aligne) accords[i] = {c.cout, c.rapport};
        conseils[i] = QString::fromStdString(c.conseil);
        emit priseJugee(i, QString());
        emit change();
    });
    suivi->setFuture(QtConcurrent::run(ouvrierEspeak(), travail));
}

void MaSeance::basculer() {
    if (phrases.isEmpty()) return;
    if (entree->enregistre()) {
        entree->arreter();
        garder();
    } else {
        // Playback stops before the microphone starts, so that the old take is not heard in the
        // new one.
        son->arreter();
        QString erreur;
        if (!entree->demarrer(erreur)) {
            emit statut(erreur);
            return;
        }
        emit statut(QString());
    }
    emit change();
}

// Moves on even if the take was refused. The recording has ended before aller() runs, so aller()
// neither discards the take nor clears the message garder() may have shown.
void MaSeance::suivante() {
    if (entree->enregistre()) {
        entree->arreter();
        garder();
    }
    aller(ici + 1);
}

void MaSeance::passer() { aller(ici + 1); }

void MaSeance::precedente() { aller(ici - 1); }

void MaSeance::aller(int i) {
    if (phrases.isEmpty()) return;
    if (entree->enregistre()) {
        // Thrown away: whoever moves on while recording did not mean to keep it.
        entree->arreter();
        emit statut(QString());
    }
    son->arreter();
    // Out-of-range moves stay at the ends: with 10 sentences, 10 becomes 9 and -1 becomes 0, so
    // suivante() and precedente() need no check of their own.
    ici = qBound(0, i, phrases.size() - 1);
    emit change();
}

void MaSeance::ecouter() {
    if (phrases.isEmpty() || entree->enregistre()) return;
    QString erreur;
    // The kept take comes first; the one set aside is played only when there is no other.
    const QString prise = aUnePrise(ici) ? nomPrise(ici) : nomPriseEcartee(ici);
    if (!son->charger(prise, erreur)) {
        emit statut(QString("Pas de prise à écouter pour cette phrase"));
        return;
    }
    son->jouer(0);
}

void MaSeance::construire(const QString& programme, const QStringList& avant, const QString& voix) {
    if (entree->enregistre()) {
        entree->arreter();
        garder();
    }
    // The program receives the caller's arguments first, then the folder of takes, then the place
    // for the voice. A take still running is ended beforehand, so that it can be in the folder.
    chantier->lancer(programme, avant + QStringList{dossierPrises, voix});
    emit change();
}
