// SPDX-License-Identifier: GPL-3.0-or-later
// The mix panel: sixteen compositions, each to write and to hear.
#pragma once

#include <QWidget>

class MonMix : public QWidget {
    Q_OBJECT

public:
    // A window of its own; fenetre is the launcher's main window, which
    // ouvrirMaFenetre brings back, and owns the panel when given.
    explicit MonMix(QWidget* fenetre = nullptr);

public slots:
    void ouvrirMaFenetre();
    void ouvrirCompose1();
    void ouvrirCompose2();
    void ouvrirCompose3();
    void ouvrirCompose4();
    void ouvrirCompose5();
    void ouvrirCompose6();
    void ouvrirCompose7();
    void ouvrirCompose8();
    void ouvrirCompose9();
    void ouvrirCompose10();
    void ouvrirCompose11();
    void ouvrirCompose12();
    void ouvrirCompose13();
    void ouvrirCompose14();
    void ouvrirCompose15();
    void ouvrirCompose16();
    void ouvrirMix1();
    void ouvrirMix2();
    void ouvrirMix3();
    void ouvrirMix4();
    void ouvrirMix5();
    void ouvrirMix6();
    void ouvrirMix7();
    void ouvrirMix8();
    void ouvrirMix9();
    void ouvrirMix10();
    void ouvrirMix11();
    void ouvrirMix12();
    void ouvrirMix13();
    void ouvrirMix14();
    void ouvrirMix15();
    void ouvrirMix16();

private:
    QWidget* fenetre;
};
