// SPDX-License-Identifier: GPL-3.0-or-later
// The player: "rendu1.wav" read whole with libsndfile, played through Qt Multimedia.
#include "monlecteur.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QBuffer>
#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Past an hour of 44.1 kHz mono the sound is not ours: refuse rather than
// hold gigabytes.
constexpr qint64 octetsMax = qint64(1) << 30;

const char* const sansSortie = "Pas de sortie son : le son reste dans rendu1.wav";

}  // namespace

MonLecteur::MonLecteur(QObject* parent) : QObject(parent) {}

bool MonLecteur::charger(const QString& chemin, QString& erreur) {
    oublier();
    // Only a regular file: a FIFO under that name would hold this thread in open().
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        erreur = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat fiche;
    if (fstat(fd, &fiche) != 0 || !S_ISREG(fiche.st_mode)) {
        ::close(fd);
        erreur = "pas un fichier ordinaire";
        return false;
    }
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> f(sf_open_fd(fd, SFM_READ, &info, SF_TRUE), sf_close);
    if (!f) {
        erreur = QString::fromLocal8Bit(sf_strerror(nullptr));
        return false;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames <= 0) {
        erreur = "aucun échantillon";
        return false;
    }
    const qint64 octets = qint64(info.frames) * info.channels * qint64(sizeof(short));
    if (octets > octetsMax) {
        erreur = "trop long pour être joué";
        return false;
    }
    echantillons.resize(octets);
    const sf_count_t lus =
        sf_readf_short(f.get(), reinterpret_cast<short*>(echantillons.data()), info.frames);
    if (lus <= 0) {
        echantillons.clear();
        erreur = QString::fromLocal8Bit(sf_strerror(f.get()));
        return false;
    }
    echantillons.resize(lus * info.channels * qint64(sizeof(short)));
    images = lus;
    canaux = info.channels;
    frequence = info.samplerate;
    return true;
}

void MonLecteur::commencer(int f, int c) {
    oublier();
    frequence = f;
    canaux = c;
    complet = false;
}

void MonLecteur::ajouter(const QByteArray& octets) {
    if (complet || canaux <= 0 || echantillons.size() + octets.size() > octetsMax) return;
    // The buffer being played reads this very array: it sees the samples at once.
    echantillons.append(octets);
    images = echantillons.size() / (canaux * qint64(sizeof(short)));
}

void MonLecteur::terminer() {
    complet = true;
    // Played up to the last piece and waiting: that was the end.
    if (sortie && flux->atEnd() && sortie->state() == QAudio::IdleState) {
        emit avance(1);
        finir();
    }
}

MonLecteur::~MonLecteur() { arreter(); }

void MonLecteur::oublier() {
    arreter();
    echantillons.clear();
    images = 0;
    complet = true;
}

bool MonLecteur::joue() const { return sortie != nullptr; }

void MonLecteur::jouer(double fraction) {
    arreter();
    if (!charge()) return;

    const QAudioDeviceInfo appareil = QAudioDeviceInfo::defaultOutputDevice();
    if (appareil.isNull()) {
        emit panne(sansSortie);
        return;
    }
    QAudioFormat format;
    format.setCodec("audio/pcm");
    format.setSampleRate(frequence);
    format.setChannelCount(canaux);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QAudioFormat::LittleEndian
                                                                      : QAudioFormat::BigEndian);
    if (!appareil.isFormatSupported(format)) {
        emit panne(QString("La sortie son %1 ne joue pas %2 Hz sur %3 canaux")
                       .arg(appareil.deviceName())
                       .arg(frequence)
                       .arg(canaux));
        return;
    }

    depart = std::clamp<qint64>(qint64(fraction * images), 0, images - 1);
    flux = new QBuffer(&echantillons, this);
    flux->open(QIODevice::ReadOnly);
    flux->seek(depart * format.bytesPerFrame());

    sortie = new QAudioOutput(appareil, format, this);
    sortie->setNotifyInterval(40);
    connect(sortie, &QAudioOutput::notify, this, &MonLecteur::suivre);
    connect(sortie, &QAudioOutput::stateChanged, this, [this](QAudio::State etat) {
        // Idle with the whole buffer handed over is the end of the sound; an
        // underrun before it only waits for more, as does a sound still being made.
        if (etat == QAudio::IdleState && flux->atEnd() && complet) {
            emit avance(1);
            finir();
        } else if (etat == QAudio::StoppedState && sortie->error() != QAudio::NoError &&
                   sortie->error() != QAudio::UnderrunError) {
            finir();
            emit panne("La sortie son a lâché : le son reste dans rendu1.wav");
        }
    });
    sortie->start(flux);
    if (sortie->error() == QAudio::OpenError || sortie->error() == QAudio::FatalError) {
        finir();
        emit panne(sansSortie);
        return;
    }
    emit avance(double(depart) / images);
}

void MonLecteur::arreter() {
    if (sortie) finir();
}

// processedUSecs counts what the device has taken, a little ahead of what is
// heard: close enough for a cursor.
void MonLecteur::suivre() {
    if (!sortie || images <= 0) return;
    const qint64 faites = depart + sortie->processedUSecs() * frequence / 1000000;
    emit avance(double(std::min(faites, images)) / images);
}

void MonLecteur::finir() {
    QAudioOutput* s = sortie;
    sortie = nullptr;
    s->disconnect(this);
    s->stop();
    s->deleteLater();
    flux->deleteLater();
    flux = nullptr;
    emit arrete();
}
