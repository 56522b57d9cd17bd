// SPDX-License-Identifier: GPL-3.0-or-later
// The view of the sound: what it shows for every kind of "rendu1.wav", its
// picture, and how it follows the file as it comes, changes and goes.
#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include <sndfile.h>

#include <vector>

#include "dossier_essai.h"
#include "vocale.h"

namespace {

const QString absent = "Pas encore de rendu1.wav";
const QString illisible = "rendu1.wav n'est pas un son lisible";

void mot32(QByteArray& o, quint32 v) {
    for (int i = 0; i < 4; ++i) o.append(char((v >> (8 * i)) & 0xFF));
}
void mot16(QByteArray& o, quint16 v) {
    o.append(char(v & 0xFF));
    o.append(char(v >> 8));
}

// A 16-bit mono 44100 Hz header announcing n samples, laid out by hand.
QByteArray entete(quint32 n) {
    QByteArray o("RIFF");
    mot32(o, 36 + 2 * n);
    o += "WAVEfmt ";
    mot32(o, 16);     // fmt chunk size
    mot16(o, 1);      // PCM
    mot16(o, 1);      // one channel
    mot32(o, 44100);  // samples per second
    mot32(o, 88200);  // bytes per second
    mot16(o, 2);      // bytes per frame
    mot16(o, 16);     // bits per sample
    o += "data";
    mot32(o, 2 * n);
    return o;
}

// A sound written by libsndfile, read back as bytes.
QByteArray son(const std::vector<short>& echantillons, int canaux, int frequence) {
    QTemporaryDir d;
    const QByteArray chemin = QFile::encodeName(d.filePath("s.wav"));
    SF_INFO info{};
    info.channels = canaux;
    info.samplerate = frequence;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(chemin.constData(), SFM_WRITE, &info);
    if (!f) return {};
    sf_write_short(f, echantillons.data(), sf_count_t(echantillons.size()));
    sf_close(f);
    QFile lu(QString::fromLocal8Bit(chemin));
    lu.open(QIODevice::ReadOnly);
    return lu.readAll();
}

// n samples at +20000, then n at -20000.
std::vector<short> hautPuisBas(int n) {
    std::vector<short> v(2 * n, 20000);
    std::fill(v.begin() + n, v.end(), short(-20000));
    return v;
}

QString legende(vocale& v) { return v.findChild<QLabel*>("legende")->text(); }

QImage image(vocale& v) {
    return v.findChild<QLabel*>("image")->pixmap(Qt::ReturnByValue).toImage();
}

// Whether column x of the picture has ink above (haut) or below the middle row.
bool encre(const QImage& im, int x, bool haut) {
    const int milieu = im.height() / 2;
    for (int y = haut ? 0 : milieu + 2; y < (haut ? milieu - 1 : im.height()); ++y)
        if (qGray(im.pixel(x, y)) < 128) return true;
    return false;
}

}  // namespace

class VocaleTest : public QObject {
    Q_OBJECT

private slots:
    void cas_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<bool>("dossier");
        QTest::addColumn<QString>("attendu");
        QTest::addColumn<bool>("dessin");

        const QByteArray wav = son(std::vector<short>(1000, 1), 1, 44100);
        QTest::newRow("empty file") << QByteArray("") << false << illisible << false;
        QTest::newRow("text") << QByteArray("ab ab\n") << false << illisible << false;
        QTest::newRow("header cut short") << wav.left(20) << false << illisible << false;
        QTest::newRow("a directory") << QByteArray() << true << illisible << false;
        QTest::newRow("no samples") << entete(0) << false
                                    << "rendu1.wav : 0.000 s, 0 échantillon" << true;
        // The header announces 1000 samples; 10 are there.
        QTest::newRow("truncated") << entete(1000) + QByteArray(20, '\x01') << false
                                   << "rendu1.wav : 0.000 s, 10 échantillons" << true;
        QTest::newRow("stereo 8 kHz") << son(std::vector<short>(2 * 12000, 5), 2, 8000) << false
                                      << "rendu1.wav : 1.500 s, 12000 échantillons" << true;
        QTest::newRow("mono 44.1 kHz") << wav << false
                                       << "rendu1.wav : 0.023 s, 1000 échantillons" << true;
    }

    void cas() {
        QFETCH(QByteArray, contenu);
        QFETCH(bool, dossier);
        QFETCH(QString, attendu);
        QFETCH(bool, dessin);
        DossierEssai essai;
        if (dossier)
            QVERIFY(QDir().mkdir("rendu1.wav"));
        else
            essai.ecrire("rendu1.wav", contenu);
        vocale v;
        QCOMPARE(legende(v), attendu);
        QCOMPARE(!image(v).isNull(), dessin);
    }

    void sansFichier() {
        DossierEssai essai;
        vocale v;
        QCOMPARE(legende(v), absent);
        QVERIFY(image(v).isNull());
    }

    // Ink above the middle on the left half, below it on the right half, both
    // when every sample is read and when a long sound is sampled per column.
    void dessin_data() {
        QTest::addColumn<int>("moitie");
        QTest::newRow("short") << 400;
        QTest::newRow("long") << 1000000;
    }

    void dessin() {
        QFETCH(int, moitie);
        DossierEssai essai;
        essai.ecrire("rendu1.wav", son(hautPuisBas(moitie), 1, 44100));
        vocale v;
        const QImage im = image(v);
        QVERIFY(!im.isNull());
        for (int x : {0, im.width() / 4, im.width() / 2 - 1}) {
            QVERIFY2(encre(im, x, true) && !encre(im, x, false), qPrintable(QString::number(x)));
        }
        for (int x : {im.width() / 2, 3 * im.width() / 4, im.width() - 1}) {
            QVERIFY2(!encre(im, x, true) && encre(im, x, false), qPrintable(QString::number(x)));
        }
    }

    // An hour of sound, as a sparse file: the header and the size are real,
    // the samples silent.
    void uneHeure() {
        DossierEssai essai;
        const quint32 n = 3600u * 44100u;
        essai.ecrire("rendu1.wav", entete(n));
        QVERIFY(QFile::resize("rendu1.wav", 44 + 2 * qint64(n)));
        vocale v;
        QCOMPARE(legende(v), QString("rendu1.wav : 3600.000 s, 158760000 échantillons"));
        QVERIFY(!image(v).isNull());
    }

    void suitLeFichier() {
        DossierEssai essai;
        vocale v;
        QCOMPARE(legende(v), absent);

        essai.ecrire("rendu1.wav", son(std::vector<short>(441, 7), 1, 44100));
        QTRY_COMPARE(legende(v), QString("rendu1.wav : 0.010 s, 441 échantillons"));

        // Rewritten in place, as voxcat does.
        essai.ecrire("rendu1.wav", son(std::vector<short>(4410, 7), 1, 44100));
        QTRY_COMPARE(legende(v), QString("rendu1.wav : 0.100 s, 4410 échantillons"));

        essai.ecrire("rendu1.wav", "pas un son");
        QTRY_COMPARE(legende(v), illisible);

        QVERIFY(QFile::remove("rendu1.wav"));
        QTRY_COMPARE(legende(v), absent);
        QVERIFY(image(v).isNull());

        // Back again after it was gone.
        essai.ecrire("rendu1.wav", son(std::vector<short>(882, 7), 1, 44100));
        QTRY_COMPARE(legende(v), QString("rendu1.wav : 0.020 s, 882 échantillons"));
    }
};

QTEST_MAIN(VocaleTest)
#include "vocale_test.moc"
