// SPDX-License-Identifier: GPL-3.0-or-later
// Plain text gathered paragraph by paragraph, as the readers of pages and books make it.
#pragma once

#include <string>
#include <string_view>

namespace voxcat {

// Words go into the paragraph being made, their blanks run into one space;
// finir closes it. Paragraphs stand apart by a blank line, which ends a
// sentence as the French front end reads plain text.
class Paragraphes {
public:
    void ajouter(std::string_view mots) {
        for (char c : mots) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                blanc_ = !courant_.empty() && courant_.back() != '\n';
            } else {
                if (blanc_) courant_ += ' ';
                blanc_ = false;
                courant_ += c;
            }
        }
    }
    // A line break within the paragraph (a <br>, a hard break): kept as one,
    // however many follow each other.
    void aLaLigne() {
        if (!courant_.empty() && courant_.back() != '\n') courant_ += '\n';
        blanc_ = false;
    }
    // Ends the paragraph; its text (without the line breaks at its end).
    std::string finir() {
        while (!courant_.empty() && courant_.back() == '\n') courant_.pop_back();
        std::string fait = std::move(courant_);
        courant_.clear();
        blanc_ = false;
        if (!fait.empty()) {
            if (!texte_.empty()) texte_ += "\n\n";
            texte_ += fait;
        }
        return fait;
    }
    // The whole text, the last paragraph ended, with a line feed at its end.
    std::string texte() {
        finir();
        return texte_.empty() ? std::string() : texte_ + "\n";
    }

private:
    std::string texte_, courant_;
    bool blanc_ = false;
};

}  // namespace voxcat
