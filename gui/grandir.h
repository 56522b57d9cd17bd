// SPDX-License-Identifier: GPL-3.0-or-later
// A window that grows to the height its wrapped texts need at its width.
#pragma once

class QWidget;

// Qt gives a window no minimum for the height its wrapped labels need at
// the width it has: a longer message, larger fonts or a narrower window would
// cut them. From now on the window grows to that height whenever its layout
// changes or it is resized (the user may still make it taller or wider).
void garderLesTextesEntiers(QWidget* fenetre);
