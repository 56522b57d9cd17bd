// SPDX-License-Identifier: GPL-3.0-or-later
// What every reader of pages and books promises of its plain text, checked by their harnesses.
#pragma once

#include <string>

#include "temp_fuzz.h"
#include "utf8.h"

// Paragraphs one blank line apart, none empty, none opening or closing on a
// blank, the text ending on one line feed (or empty), in UTF-8.
inline void verifierParagraphes(const std::string& t) {
    if (t.empty()) return;
    verifier(t.back() == '\n', "the text does not end on a line feed");
    verifier(t.find("\n\n\n") == std::string::npos, "an empty paragraph");
    verifier(t[0] != ' ' && t[0] != '\n', "the text opens on a blank");
    verifier(t.find(" \n") == std::string::npos && t.find("\n ") == std::string::npos, "a line opens or ends on a blank");
    verifier(t.find("  ") == std::string::npos && t.find('\t') == std::string::npos, "blanks not run together");
    verifier(voxcat::estUtf8(t), "the text is not UTF-8");
}
