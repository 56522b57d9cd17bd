// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder: one take from the default input through Qt Multimedia, its level as it comes, written as WAV.
#include "monmicro.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioInput>
#include <QFile>

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Takes a size in bytes, two per sample. A sample of 16384 gives 0.5, and -32768 gives exactly 1.
double creteDe(const char* octets, qint64 taille) {
    const qint16* e = reinterpret_cast<const qint16*>(octets);
    int haut = 0;
    // Widened to int first: the absolute value of -32768 does not fit in 16 bits.
    for (qint64 i = 0; i < taille / 2; ++i) haut = std::max(haut, std::abs(int(e[i])));
    return haut / 32768.0;
}

}  // namespace

MonMicro::MonMicro(QObject* parent) : QObject(parent) {}

// Silently: the receivers may be halfway through their own destruction.
MonMicro::~MonMicro() {
    // Must come before arreter, which emits the level.
    blockSignals(true);
    arreter();
}

bool MonMicro::demarrer(QString& erreur) {
    // Stopping a running take reads its last samples into the array, so the clearing has to come
    // after.
    arreter();
    echantillons.clear();
    creteTotale = 0;

    const QAudioDeviceInfo appareil = QAudioDeviceInfo::defaultInputDevice();
    if (appareil.isNull()) {
        erreur = "Pas d'entrée son : branchez un micro";
        return false;
    }
    QAudioFormat format;
    format.setCodec("audio/pcm");
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QAudioFormat::LittleEndian
                                                                      : QAudioFormat::BigEndian);
    // The nearest format may have another rate or more channels, and both are accepted. Only the
    // sample layout is fixed, because the rest of the class reads the bytes as native 16-bit
    // integers.
    if (!appareil.isFormatSupported(format)) format = appareil.nearestFormat(format);
    if (format.sampleSize() != 16 || format.sampleType() != QAudioFormat::SignedInt ||
        format.byteOrder() != QAudioFormat::Endian(QSysInfo::ByteOrder) || format.channelCount() < 1) {
        erreur = QString("L'entrée son %1 ne donne pas d'échantillons de 16 bits").arg(appareil.deviceName());
        return false;
    }
    // Taken from the format finally chosen, not the one asked for: durations and the WAV header
    // depend on it.
    frequenceEntree = format.sampleRate();
    canauxEntree = format.channelCount();

    entree = new QAudioInput(appareil, format, this);
    // The level meter moves some 20 times a second.
    entree->setNotifyInterval(50);
    // 100000 microseconds, a tenth of a second: 8820 bytes at 44100 Hz mono. It has to be set
    // before start.
    entree->setBufferSize(format.bytesForDuration(100000));
    // The device returned belongs to the input and dies with it, hence the two pointers are set
    // and cleared together.
    flux = entree->start();
    if (!flux || entree->error() != QAudio::NoError) {
        erreur = QString("L'entrée son %1 ne s'ouvre pas").arg(appareil.deviceName());
        delete entree;
        entree = nullptr;
        flux = nullptr;
        return false;
    }
    connect(flux, &QIODevice::readyRead, this, &MonMicro::lire);
    connect(entree, &QAudioInput::stateChanged, this, [this](QAudio::State etat) {
        // An ordinary stop carries no error and is not a failure.
        if (etat != QAudio::StoppedState || entree->error() == QAudio::NoError) return;
        // Not from inside the input's own signal: stopping deletes it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call is queued, so the take may have been ended in the meantime.
                if (!entree) return;
                arreter();
                emit panne("L'entrée son a lâché : la prise s'arrête là");
            },
            Qt::QueuedConnection);
    });
    return true;
}

void MonMicro::lire() {
    if (!flux) return;
    const QByteArray venu = flux->readAll();
    if (venu.isEmpty()) return;
    // Stored before the level is emitted, so a receiver that looks at the take finds these samples
    // in it.
    echantillons += venu;
    const double c = creteDe(venu.constData(), venu.size());
    creteTotale = std::max(creteTotale, c);
    emit niveau(c);
}

// The input is deleted here and now, not later: Qt's PulseAudio input runs
// the event loop in its destructor, where a deletion still pending would
// delete it a second time.
void MonMicro::arreter() {
    if (!entree) return;
    lire();  // what the device holds still belongs to the take
    std::unique_ptr<QAudioInput> e(entree);
    // Cleared before the input is destroyed: code that runs from its event loop finds no take
    // running, and a second arreter returns at once.
    entree = nullptr;
    flux->disconnect(this);
    flux = nullptr;
    // Cut off before stop, so the state change it causes does not reach the failure handler.
    e->disconnect(this);
    e->stop();
    emit niveau(0);
}

double MonMicro::secondes() const {
    if (frequenceEntree <= 0 || canauxEntree <= 0) return 0;
    // Bytes to samples, to frames, to seconds: 176400 bytes in stereo at 44100 Hz make 44100
    // frames, so 1 second.
    return double(echantillons.size() / 2 / canauxEntree) / frequenceEntree;
}

// Averages the channels of each frame, so the result stays in the 16-bit range: 100 and 300 give
// 200. An incomplete last frame is dropped by the division.
std::vector<float> MonMicro::monophonique() const {
    if (canauxEntree <= 0) return {};
    const qint16* e = reinterpret_cast<const qint16*>(echantillons.constData());
    std::vector<float> son(std::size_t(echantillons.size() / 2 / canauxEntree));
    for (std::size_t i = 0; i < son.size(); ++i) {
        double s = 0;
        for (int c = 0; c < canauxEntree; ++c) s += e[i * std::size_t(canauxEntree) + std::size_t(c)];
        son[i] = float(s / canauxEntree);
    }
    return son;
}

bool MonMicro::ecrire(const QString& chemin, QString& erreur) const {
    if (echantillons.isEmpty() || canauxEntree <= 0) {
        erreur = "aucun échantillon";
        return false;
    }
    const QByteArray final_ = QFile::encodeName(chemin);
    const QByteArray provisoire = final_ + ".part";
    SF_INFO info{};
    info.samplerate = frequenceEntree;
    info.channels = canauxEntree;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // A file of our own, made new: whatever lay under that name (a FIFO
    // would hold this thread in open()) goes first.
    std::remove(provisoire.constData());
    const int fd = ::open(provisoire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        erreur = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    SNDFILE* f = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!f) {
        std::remove(provisoire.constData());
        erreur = QString::fromLocal8Bit(sf_strerror(nullptr));
        return false;
    }
    const sf_count_t images = echantillons.size() / 2 / canauxEntree;
    const sf_count_t ecrites =
        sf_writef_short(f, reinterpret_cast<const short*>(echantillons.constData()), images);
    const QString raison = QString::fromLocal8Bit(sf_strerror(f));
    // sf_close flushes the header: its failure is a failed file too.
    if (sf_close(f) != 0 || ecrites != images) {
        erreur = ecrites != images ? raison : "la fermeture a échoué";
        std::remove(provisoire.constData());
        return false;
    }
    if (std::rename(provisoire.constData(), final_.constData()) != 0) {
        erreur = QString::fromLocal8Bit(std::strerror(errno));
        std::remove(provisoire.constData());
        return false;
    }
    return true;
}
