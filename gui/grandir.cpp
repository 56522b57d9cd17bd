// SPDX-License-Identifier: GPL-3.0-or-later
// A window that grows to the height its wrapped texts need at its width.
#include "grandir.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

void grandir(QWidget* fenetre) {
    QLayout* l = fenetre->layout();
    if (!l) return;
    l->activate();
    int h = l->hasHeightForWidth() ? l->totalHeightForWidth(fenetre->width()) : l->totalMinimumSize().height();
    h = qMin(h, fenetre->maximumHeight());
    if (h > fenetre->height()) fenetre->resize(fenetre->width(), h);
}

class Gardien : public QObject {
public:
    explicit Gardien(QWidget* fenetre) : QObject(fenetre) { fenetre->installEventFilter(this); }

    bool eventFilter(QObject* objet, QEvent* evenement) override {
        const QEvent::Type t = evenement->type();
        if ((t == QEvent::LayoutRequest || t == QEvent::Resize || t == QEvent::Show) && !prevu) {
            // Once the layout has taken the change in, not before.
            prevu = true;
            QPointer<QWidget> fenetre = static_cast<QWidget*>(objet);
            QTimer::singleShot(0, this, [this, fenetre] {
                prevu = false;
                if (fenetre) grandir(fenetre);
            });
        }
        return false;
    }

private:
    bool prevu = false;
};

}  // namespace

void garderLesTextesEntiers(QWidget* fenetre) { new Gardien(fenetre); }
