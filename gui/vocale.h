// SPDX-License-Identifier: GPL-3.0-or-later
// The view of the sound: the working directory's "rendu1.wav" drawn as a waveform.
#pragma once

#include <QWidget>

class MaParole;

// Everything it shows is drawn into child labels and kept up to date by
// connections made in the constructor; the class adds nothing to QWidget.
// Given the pipeline, a cursor follows what it plays and a click on the
// picture plays from there.
class vocale : public QWidget {
    Q_OBJECT

public:
    explicit vocale(QWidget* parent = nullptr, MaParole* parole = nullptr);
};
