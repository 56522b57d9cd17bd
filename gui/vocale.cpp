// SPDX-License-Identifier: GPL-3.0-or-later
// The view of the sound: min and max per pixel column of "rendu1.wav", its duration and sample count, the play cursor over it.
#include "vocale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImage>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "maparole.h"
#include "moncurseur.h"

namespace {

const char* const nomSon = "rendu1.wav";

constexpr int largeur = 400;  // one pixel column of the picture per slice of the sound
constexpr int hauteur = 180;

// A sound of up to largeur x bloc frames (some 37 s at 44100 Hz) is read in
// full. A longer one is drawn from the bloc frames at the start of each
// column, so that an hour of sound costs no more to read than 37 s.
constexpr sf_count_t bloc = 4096;
constexpr sf_count_t lectureEntiere = largeur * bloc;

struct Colonne {
    int bas = 32767;
    int haut = -32768;
    bool vide() const { return haut < bas; }
    void ajouter(const short* echantillons, sf_count_t n) {
        for (sf_count_t i = 0; i < n; ++i) {
            bas = std::min<int>(bas, echantillons[i]);
            haut = std::max<int>(haut, echantillons[i]);
        }
    }
};

using Fichier = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

// Reads the frames [debut, debut + n) into the column, all channels folded
// together. False when the file holds fewer.
bool lireDans(SNDFILE* f, int canaux, sf_count_t debut, sf_count_t n, Colonne& colonne,
              std::vector<short>& tampon) {
    if (sf_seek(f, debut, SEEK_SET) != debut) return false;
    while (n > 0) {
        const sf_count_t voulus = std::min(n, bloc);
        const sf_count_t lus = sf_readf_short(f, tampon.data(), voulus);
        if (lus <= 0) return false;
        colonne.ajouter(tampon.data(), lus * canaux);
        n -= lus;
    }
    return true;
}

std::vector<Colonne> lireColonnes(SNDFILE* f, const SF_INFO& info) {
    std::vector<Colonne> colonnes(largeur);
    std::vector<short> tampon(static_cast<std::size_t>(bloc) * info.channels);
    const sf_count_t n = info.frames;
    for (int c = 0; c < largeur && n > 0; ++c) {
        // Column c covers frames [c n / largeur, (c + 1) n / largeur); a sound
        // shorter than the picture lends each frame to several columns.
        const sf_count_t debut = c * n / largeur;
        const sf_count_t fin = std::max((c + 1) * n / largeur, debut + 1);
        const sf_count_t lus = n <= lectureEntiere ? fin - debut : std::min(fin - debut, bloc);
        if (!lireDans(f, info.channels, debut, lus, colonnes[c], tampon)) break;
    }
    return colonnes;
}

QPixmap dessiner(const std::vector<Colonne>& colonnes) {
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter peintre(&image);
    peintre.setPen(QColor(200, 200, 200));
    peintre.drawLine(0, hauteur / 2, largeur - 1, hauteur / 2);
    peintre.setPen(QColor(20, 60, 140));
    // 32767 at the top row, -32768 at the bottom one.
    auto y = [](int v) { return (32767 - v) * (hauteur - 1) / 65535; };
    for (int c = 0; c < largeur; ++c)
        if (!colonnes[c].vide()) peintre.drawLine(c, y(colonnes[c].haut), c, y(colonnes[c].bas));
    peintre.end();
    return QPixmap::fromImage(image);
}

void montrerNotice(QLabel* image, QLabel* legende, const QString& notice, const QString& raison) {
    image->clear();
    legende->setText(notice);
    legende->setToolTip(raison);
}

void montrer(const QString& chemin, QLabel* image, QLabel* legende) {
    const QFileInfo fiche(chemin);
    if (!fiche.exists()) {
        montrerNotice(image, legende, "Pas encore de rendu1.wav", QString());
        return;
    }
    const QString illisible = "rendu1.wav n'est pas un son lisible";
    // A pipe or a directory under that name would block or fool the reader.
    if (!fiche.isFile()) {
        montrerNotice(image, legende, illisible, "pas un fichier ordinaire");
        return;
    }
    SF_INFO info{};
    Fichier f(sf_open(QFile::encodeName(chemin).constData(), SFM_READ, &info), sf_close);
    if (!f) {
        montrerNotice(image, legende, illisible, sf_strerror(nullptr));
        return;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        montrerNotice(image, legende, illisible, "en-tête incohérent");
        return;
    }
    image->setPixmap(dessiner(lireColonnes(f.get(), info)));
    const double secondes = static_cast<double>(info.frames) / info.samplerate;
    legende->setText(QString("rendu1.wav : %1 s, %2 %3")
                         .arg(secondes, 0, 'f', 3)
                         .arg(info.frames)
                         .arg(info.frames < 2 ? "échantillon" : "échantillons"));
    legende->setToolTip(QString());
}

}  // namespace

vocale::vocale(QWidget* parent, MaParole* parole) : QWidget(parent) {
    const QString dossier = QDir::currentPath();
    const QString chemin = QDir(dossier).absoluteFilePath(nomSon);

    QLabel* image = new QLabel(this);
    image->setObjectName("image");
    image->setFrameStyle(QFrame::Box);
    image->setFixedSize(largeur + 2, hauteur + 2);
    image->setAccessibleName("Forme d'onde de rendu1.wav");

    // Under the picture; it wraps rather than runs past it with large fonts.
    QLabel* legende = new QLabel(this);
    legende->setObjectName("legende");
    legende->setWordWrap(true);
    legende->setMinimumHeight(legende->fontMetrics().lineSpacing() + 8);
    legende->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QVBoxLayout* pile = new QVBoxLayout(this);
    pile->setContentsMargins(0, 10, 0, 0);
    pile->setSpacing(8);
    pile->addWidget(image);
    pile->addWidget(legende);

    // Inside the picture's frame: column for column the same place.
    MonCurseur* curseur = new MonCurseur(image);
    curseur->setGeometry(1, 1, largeur, hauteur);
    curseur->setAccessibleName("Curseur de lecture : un clic joue depuis là");
    if (parole) {
        connect(parole, &MaParole::avance, curseur, &MonCurseur::placer);
        connect(parole, &MaParole::arrete, curseur, &MonCurseur::effacer);
        connect(curseur, &MonCurseur::choisi, parole, &MaParole::jouerDepuis);
    }

    // The engine rewrites the file segment by segment; the picture is drawn
    // once things have been quiet for a moment. The directory is watched for
    // the file's coming and going, the file itself for its contents.
    QFileSystemWatcher* veille = new QFileSystemWatcher(this);
    veille->addPath(dossier);
    QTimer* calme = new QTimer(this);
    calme->setSingleShot(true);
    calme->setInterval(100);
    connect(veille, &QFileSystemWatcher::directoryChanged, calme, [calme] { calme->start(); });
    connect(veille, &QFileSystemWatcher::fileChanged, calme, [calme] { calme->start(); });
    connect(calme, &QTimer::timeout, this, [=] {
        if (QFileInfo(chemin).isFile() && !veille->files().contains(chemin)) veille->addPath(chemin);
        montrer(chemin, image, legende);
    });
    if (QFileInfo(chemin).isFile()) veille->addPath(chemin);
    montrer(chemin, image, legende);
}
