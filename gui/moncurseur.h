// SPDX-License-Identifier: GPL-3.0-or-later
// The play cursor: a line over the picture of the sound, and clicks on it turned into places.
#pragma once

#include <QWidget>

class MonCurseur : public QWidget {
    Q_OBJECT

public:
    explicit MonCurseur(QWidget* parent = nullptr);

    // Where the line stands as a fraction of the width, or -1 when hidden.
    double position() const { return fraction; }

public slots:
    void placer(double fraction);
    void effacer();

signals:
    // A click: the fraction of the width where it fell, 0 at the left edge.
    void choisi(double fraction);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* evenement) override;

private:
    double fraction = -1;
};
