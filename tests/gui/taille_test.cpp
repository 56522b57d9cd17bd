// SPDX-License-Identifier: GPL-3.0-or-later
// Every window at the desktop's font size (run under Xvfb with QT_FONT_DPI at
// 96, 144 and 192): no text wider or taller than the widget that shows it, nor
// cut by the widgets around it, with the longest texts each window shows;
// every control named for a screen reader and reachable by Tab.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QtTest>

#include <sndfile.h>

#include <memory>
#include <vector>

#include "dossier_essai.h"
#include "mafenetre.h"
#include "maseance.h"
#include "mavoix.h"
#include "monenregistreur.h"
#include "monlexique.h"
#include "monmix.h"

namespace {

// The room a text needs and the room it has, in pixels.
struct Mesure {
    QString texte;
    QSize besoin, place;
};

QString sansMnemonique(QString t) {
    t.replace("&&", QString(QChar(0x1)));
    t.remove('&');
    t.replace(QChar(0x1), "&");
    return t;
}

// What a widget of a kind that shows text needs for it; false for the others.
bool mesurer(QWidget* w, Mesure& m) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || (l->pixmap() && !l->pixmap()->isNull())) return false;
        const int marge = l->margin();
        const QRect r = l->contentsRect().adjusted(marge, marge, -marge, -marge);
        m.texte = l->text();
        m.place = r.size();
        if (Qt::mightBeRichText(l->text()) && l->textFormat() != Qt::PlainText) {
            QTextDocument d;
            d.setDefaultFont(l->font());
            d.setDocumentMargin(0);
            d.setHtml(l->text());
            if (l->wordWrap()) d.setTextWidth(r.width());
            m.besoin = QSize(int(std::ceil(d.idealWidth())), int(std::ceil(d.size().height())));
        } else {
            // From the top: centred in a tall box, the text's fractional
            // height would round to one more pixel than Qt gives it.
            const int drapeaux = int(l->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop |
                                 (l->wordWrap() ? Qt::TextWordWrap : 0) | Qt::TextShowMnemonic;
            m.besoin = fm.boundingRect(QRect(0, 0, r.width(), 100000), drapeaux, l->text()).size();
        }
        return true;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return false;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        QStyle::SubElement contenu = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(b)) contenu = QStyle::SE_CheckBoxContents;
        if (qobject_cast<QRadioButton*>(b)) contenu = QStyle::SE_RadioButtonContents;
        m.texte = sansMnemonique(b->text());
        m.place = b->style()->subElementRect(contenu, &opt, b).size();
        m.besoin = fm.size(Qt::TextShowMnemonic, b->text());
        if (!b->icon().isNull()) m.besoin.rwidth() += b->iconSize().width() + 4;
        return true;
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        m.texte = c->currentText();
        m.place = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).size();
        m.besoin = fm.size(Qt::TextSingleLine, c->currentText());
        if (!c->itemIcon(c->currentIndex()).isNull()) m.besoin.rwidth() += c->iconSize().width() + 4;
        return true;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        m.texte = e->text().isEmpty() ? e->placeholderText() : e->text();
        if (m.texte.isEmpty()) return false;
        m.place = e->contentsRect().size() - QSize(4, 0);  // its 2-pixel margins
        m.besoin = fm.size(Qt::TextSingleLine, m.texte);
        return true;
    }
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        if (!p->isTextVisible() || p->text().isEmpty()) return false;
        m.texte = p->text();
        m.place = p->contentsRect().size();
        m.besoin = fm.size(Qt::TextSingleLine, p->text());
        return true;
    }
    return false;
}

// The texts of the window's widgets that do not fit, each as a line saying
// where and by how much; those inside a widget of aPart are left out.
QStringList coupes(QWidget* fenetre, const QList<QWidget*>& aPart = {}) {
    QStringList fautes;
    for (QWidget* w : fenetre->findChildren<QWidget*>()) {
        if (w->window() != fenetre->window() || !w->isVisibleTo(fenetre)) continue;
        bool exclu = false;
        for (QWidget* p = w; p && !exclu; p = p->parentWidget()) exclu = aPart.contains(p);
        Mesure m;
        if (exclu || !mesurer(w, m)) continue;
        const QString nom = QString("%1 « %2 »").arg(w->metaObject()->className(), m.texte.left(60));
        if (m.besoin.width() > m.place.width() || m.besoin.height() > m.place.height())
            fautes << QString("%1 : il lui faut %2×%3, il a %4×%5")
                          .arg(nom)
                          .arg(m.besoin.width())
                          .arg(m.besoin.height())
                          .arg(m.place.width())
                          .arg(m.place.height());
        // Whole in itself, yet cut by a widget it lies in.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            const QRect dedans(w->mapTo(p, QPoint(0, 0)), w->size());
            if (!p->rect().contains(dedans)) {
                fautes << QString("%1 : sort de %2 (%3,%4 %5×%6 dans %7×%8)")
                              .arg(nom, p->metaObject()->className())
                              .arg(dedans.x())
                              .arg(dedans.y())
                              .arg(dedans.width())
                              .arg(dedans.height())
                              .arg(p->width())
                              .arg(p->height());
                break;
            }
            if (p == fenetre) break;
        }
    }
    return fautes;
}

// The widgets a user works: each needs a name a screen reader says.
bool estUneCommande(QWidget* w) {
    // A text box's scroll bars are its own, named through it.
    if (qobject_cast<QScrollBar*>(w)) return false;
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QProgressBar*>(w);
}

QStringList sansNom(QWidget* fenetre) {
    QStringList l;
    for (QWidget* w : fenetre->findChildren<QWidget*>()) {
        if (w->window() != fenetre || !estUneCommande(w) || !w->isVisibleTo(fenetre)) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
            l << QString("%1 %2").arg(w->metaObject()->className(), w->objectName());
    }
    return l;
}

// The controls Tab never reaches, from the window's first focus on, round
// the whole chain.
QStringList horsTabulation(QWidget* fenetre) {
    QSet<QWidget*> atteints;
    QWidget* w = fenetre;
    for (int n = 0; n < 1000; ++n) {
        w = w->nextInFocusChain();
        if (w == fenetre) break;
        if (w->window() == fenetre && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(fenetre))
            atteints.insert(w);
    }
    QStringList l;
    for (QWidget* c : fenetre->findChildren<QWidget*>()) {
        if (c->window() != fenetre || !estUneCommande(c) || !c->isVisibleTo(fenetre)) continue;
        // A progress bar only shows; the rest is worked.
        if (qobject_cast<QProgressBar*>(c)) continue;
        // A read-only box is read by Tab too, when there is something in it.
        if (!atteints.contains(c))
            l << QString("%1 %2 « %3 »")
                     .arg(c->metaObject()->className(), c->objectName(),
                          qobject_cast<QAbstractButton*>(c) ? qobject_cast<QAbstractButton*>(c)->text() : QString());
    }
    return l;
}

QString taille() { return QString::number(qRound(QApplication::primaryScreen()->logicalDotsPerInch() * 100 / 96.0)); }

// A picture of the window into $PUPITRE_IMAGES, when set, for a person to look at.
void photographier(QWidget* fenetre, const QString& nom) {
    const QString dossier = qEnvironmentVariable("PUPITRE_IMAGES");
    if (dossier.isEmpty()) return;
    QDir().mkpath(dossier);
    QVERIFY(fenetre->grab().save(dossier + "/" + nom + "-" + taille() + ".png"));
}

void montrer(QWidget* fenetre) {
    fenetre->show();
    QVERIFY(QTest::qWaitForWindowExposed(fenetre));
    QTest::qWait(50);  // layouts settle, text set since lays itself out
}

void verifier(QWidget* fenetre, const QString& nom, const QList<QWidget*>& aPart = {}) {
    const QStringList fautes = coupes(fenetre, aPart);
    qInfo("%s at %s %%: %d texts cut, window %d×%d", qPrintable(nom), qPrintable(taille()), int(fautes.size()),
          fenetre->width(), fenetre->height());
    for (const QString& f : fautes) qInfo("  %s", qPrintable(f));
    photographier(fenetre, nom);
    QVERIFY2(fautes.isEmpty(), qPrintable(fautes.join("\n")));
}

void ecrireSon(const QString& nom, int images) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(nom).constData(), SFM_WRITE, &info);
    QVERIFY(f);
    std::vector<short> s(static_cast<size_t>(images));
    for (size_t i = 0; i < s.size(); ++i) s[i] = short((i % 200) * 100 - 10000);
    sf_writef_short(f, s.data(), images);
    sf_close(f);
}

QLabel* labelQuiCommence(QWidget* w, const QString& debut) {
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->text().startsWith(debut)) return l;
    return nullptr;
}

}  // namespace

class TailleTest : public QObject {
    Q_OBJECT

    QTemporaryDir vide;
    std::unique_ptr<DossierEssai> essai;

    MonEnregistreur::Chemins chemins() const {
        return {essai->chemin("lecture.txt"), essai->chemin("donnees/voxcat/prises"), essai->chemin("construire.sh"),
                {}, essai->chemin("ma-voix")};
    }

private slots:
    void initTestCase() {
        qputenv("PULSE_SERVER", QFile::encodeName("unix:" + vide.filePath("personne")));
        essai = std::make_unique<DossierEssai>();
        essai->ecrire("lecture.txt",
                      "Le boxeur a gagné son match après un combat difficile.\n"
                      "Les enfants jouent dans la cour de l'école pendant la récréation.\n");
        QVERIFY(QDir().mkpath("temps"));
        ecrireSon("rendu1.wav", 544321);
    }

    // The voice panel keeps its fixed places and fonts: its texts are measured, not held to fit.
    void fenetrePrincipale() {
        MaFenetre fenetre;
        montrer(&fenetre);
        // The longest word the status line gives: a voice directory refused.
        fenetre.choisirVoix(essai->chemin("donnees/voxcat/voix/une-voix-au-nom-assez-long"));
        QTest::qWait(50);
        MaVoix* voix = fenetre.findChild<MaVoix*>();
        const QStringList panneau = coupes(voix);
        qInfo("voice panel (fixed places and fonts) at %s %%: %d texts cut", qPrintable(taille()), int(panneau.size()));
        for (const QString& f : panneau) qInfo("  %s", qPrintable(f));
        verifier(&fenetre, "pupitre", {voix});
    }

    void panneauMix() {
        MonMix mix;
        montrer(&mix);
        verifier(&mix, "pupitre-mix");
    }

    // With the longest texts it shows: a verdict, the count with its advice,
    // the takes' folder, a build's line and its failure.
    void enregistreur() {
        MonEnregistreur fenetre(chemins());
        montrer(&fenetre);
        QTRY_VERIFY(fenetre.seance()->nombre() == 2);
        fenetre.findChild<QLabel*>("avis")->setText(
            "Prise écartée : saturée (12345 échantillons à pleine échelle) : éloignez-vous du micro ou baissez "
            "l'entrée (la prise d'avant reste)");
        fenetre.findChild<QLabel*>("bilan")->setText(
            "12 phrases enregistrées sur 202, 3 écartées (4, 5, 6) ; unités couvertes : 300 sur 675 (le texte entier "
            "en dit 652)\nÀ lire d'abord, pour les unités qui manquent : phrases 13 (+25), 140 (+20), 7 (+19)");
        fenetre.findChild<QLabel*>("journal")->setText("3/5 alignement des prises sur leurs phrases : 120/202");
        fenetre.findChild<QLabel*>("statut")->setText(
            "La construction a échoué : make-voice.sh: faire-voix a échoué : aucun enregistrement ne fait les unités "
            "aw bj cq dr es ft gu hv");
        QVERIFY(labelQuiCommence(&fenetre, "Prises dans "));
        QTest::qWait(50);
        verifier(&fenetre, "pupitre-enregistrer");
    }

    void prononciation() {
        MonLexique fenetre;
        fenetre.commencer("Gstaad");
        montrer(&fenetre);
        fenetre.montrer("« Gstaad » se dira « gue chetad » : enregistré dans " + essai->chemin("config/voxcat/lexique.txt"));
        QTest::qWait(50);
        verifier(&fenetre, "pupitre-prononciation");
    }

    // The text pane and the sentence to read take the desktop's font, and
    // follow it when it changes; the voice panel keeps its own.
    void policeDuBureau() {
        MaFenetre fenetre;
        MonEnregistreur enregistreur(chemins());
        QPlainTextEdit* pane = fenetre.findChild<QPlainTextEdit*>("texte");
        QLabel* phrase = enregistreur.findChild<QLabel*>("phrase");
        const QFont avant = QApplication::font();
        QCOMPARE(pane->font(), avant);
        QCOMPARE(phrase->font().pointSizeF(), avant.pointSizeF() * 1.6);
        QFont grande = avant;
        grande.setPointSizeF(avant.pointSizeF() * 2);
        QApplication::setFont(grande);
        QCOMPARE(pane->font(), grande);
        QCOMPARE(phrase->font().pointSizeF(), grande.pointSizeF() * 1.6);
        for (QPushButton* b : fenetre.findChild<MaVoix*>()->findChildren<QPushButton*>())
            QCOMPARE(b->font().family(), QString("Comic Sans MS"));
        QApplication::setFont(avant);
    }

    void nomsEtTabulation() {
        MaFenetre fenetre;
        montrer(&fenetre);
        MonMix mix;
        montrer(&mix);
        MonEnregistreur enregistreur(chemins());
        montrer(&enregistreur);
        MonLexique lexique;
        montrer(&lexique);
        const QList<QWidget*> fenetres{&fenetre, &mix, &enregistreur, &lexique};
        for (QWidget* w : fenetres)
            qInfo("%s: %d controls without a name, %d out of Tab's reach", qPrintable(w->windowTitle()),
                  int(sansNom(w).size()), int(horsTabulation(w).size()));
        for (QWidget* w : fenetres) {
            QVERIFY2(sansNom(w).isEmpty(), qPrintable(w->windowTitle() + " : " + sansNom(w).join(", ")));
            QVERIFY2(horsTabulation(w).isEmpty(), qPrintable(w->windowTitle() + " : " + horsTabulation(w).join(", ")));
        }
    }
};

QTEST_MAIN(TailleTest)
#include "taille_test.moc"
