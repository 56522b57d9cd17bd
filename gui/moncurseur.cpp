// SPDX-License-Identifier: GPL-3.0-or-later
// The play cursor: a line over the picture of the sound, and clicks on it turned into places.
#include "moncurseur.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

MonCurseur::MonCurseur(QWidget* parent) : QWidget(parent) {
    // Only the line is drawn: the picture underneath shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Cliquer pour écouter à partir d'ici");
}

void MonCurseur::placer(double f) {
    f = std::clamp(f, 0.0, 1.0);
    if (f == fraction) return;
    fraction = f;
    update();
}

void MonCurseur::effacer() {
    fraction = -1;
    update();
}

void MonCurseur::paintEvent(QPaintEvent*) {
    if (fraction < 0) return;
    // Column x of the picture holds the frames from x / width of the sound on.
    const int x = std::min(int(fraction * width()), width() - 1);
    QPainter peintre(this);
    peintre.setPen(QPen(QColor(200, 30, 30), 2));
    peintre.drawLine(x, 0, x, height() - 1);
}

void MonCurseur::mousePressEvent(QMouseEvent* evenement) {
    if (evenement->button() != Qt::LeftButton || width() <= 0) return;
    emit choisi(std::clamp(double(evenement->pos().x()) / width(), 0.0, 1.0));
}
