// SPDX-License-Identifier: GPL-3.0-or-later
// Word timings named from the text and written as subtitles or JSON.
#include "mots.h"

#include <cmath>
#include <cstdio>

namespace voxcat {

namespace {

bool dansMot(unsigned char c) { return std::isalnum(c) || c >= 0x80; }

// An apostrophe (' or ’) or a hyphen between two letters keeps a word whole.
std::size_t lienDansMot(std::string_view t, std::size_t i) {
    if (t[i] == '\'' || t[i] == '-') return 1;
    if (t.compare(i, 3, "\xE2\x80\x99") == 0) return 3;
    return 0;
}

std::string temps(double secondes, char separateur) {
    const long ms = std::lround(secondes * 1000);
    char s[32];
    std::snprintf(s, sizeof s, "%02ld:%02ld:%02ld%c%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, separateur,
                  ms % 1000);
    return s;
}

std::string jsonTexte(const std::string& t) {
    std::string s = "\"";
    for (unsigned char c : t) {
        if (c == '"' || c == '\\') s += '\\', s += static_cast<char>(c);
        else if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            s += u;
        } else s += static_cast<char>(c);
    }
    return s + '"';
}

}  // namespace

std::vector<std::string> motsDuTexte(std::string_view t) {
    std::vector<std::string> mots;
    std::size_t i = 0;
    // Marks that are no letters, though above ASCII: « » … – — ’ “ ” and the no-break spaces.
    const auto signe = [&](std::size_t k) {
        static const char* const signes[] = {"\xC2\xAB", "\xC2\xBB", "\xC2\xA0", "\xE2\x80\xA6", "\xE2\x80\x93",
                                             "\xE2\x80\x94", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D",
                                             "\xE2\x80\xAF"};
        for (const char* s : signes)
            if (t.compare(k, std::char_traits<char>::length(s), s) == 0) return std::char_traits<char>::length(s);
        return std::size_t{0};
    };
    while (i < t.size()) {
        if (signe(i) || !dansMot(static_cast<unsigned char>(t[i]))) {
            i += std::max<std::size_t>(1, signe(i));
            continue;
        }
        const std::size_t debut = i;
        while (i < t.size()) {
            if (!signe(i) && dansMot(static_cast<unsigned char>(t[i]))) {
                ++i;
                continue;
            }
            const std::size_t l = lienDansMot(t, i);
            if (l && i + l < t.size() && !signe(i + l) && dansMot(static_cast<unsigned char>(t[i + l]))) {
                i += l;
                continue;
            }
            break;
        }
        mots.emplace_back(t.substr(debut, i - debut));
    }
    return mots;
}

void nommerMots(std::string_view piece, const MotPlace* places, std::size_t n, std::size_t decalage,
                const RecevoirMot& recevoir) {
    if (!n || !recevoir) return;
    const std::vector<std::string> mots = motsDuTexte(piece);
    if (mots.size() == n) {
        for (std::size_t k = 0; k < n; ++k) recevoir({places[k].debut + decalage, places[k].fin + decalage, mots[k]});
        return;
    }
    std::string tout;
    for (const std::string& m : mots) tout += (tout.empty() ? "" : " ") + m;
    recevoir({places[0].debut + decalage, places[n - 1].fin + decalage, tout});
}

bool formatMotsDuNom(const std::string& nom, FormatMots& format) {
    const auto fin = [&](const char* e) {
        const std::size_t l = std::char_traits<char>::length(e);
        if (nom.size() < l) return false;
        for (std::size_t k = 0; k < l; ++k)
            if (std::tolower(static_cast<unsigned char>(nom[nom.size() - l + k])) != e[k]) return false;
        return true;
    };
    if (fin(".srt")) format = FormatMots::srt;
    else if (fin(".vtt")) format = FormatMots::vtt;
    else if (fin(".json")) format = FormatMots::json;
    else return false;
    return true;
}

std::string ecrireMots(const std::vector<MotDit>& mots, FormatMots format, double taux) {
    std::string s;
    if (format == FormatMots::json) {
        s = "{\"mots\": [";
        char nombres[64];
        for (std::size_t k = 0; k < mots.size(); ++k) {
            std::snprintf(nombres, sizeof nombres, ", \"debut\": %.3f, \"fin\": %.3f}", mots[k].debut / taux,
                          mots[k].fin / taux);
            s += std::string(k ? ",\n  " : "\n  ") + "{\"mot\": " + jsonTexte(mots[k].texte) + nombres;
        }
        return s + (mots.empty() ? "]}\n" : "\n]}\n");
    }
    if (format == FormatMots::vtt) s = "WEBVTT\n\n";
    for (std::size_t k = 0; k < mots.size(); ++k) {
        const char sep = format == FormatMots::srt ? ',' : '.';
        // A cue lasts at least a millisecond: a reader refuses one that ends where it starts.
        const double a = mots[k].debut / taux, b = std::max(mots[k].fin / taux, a + 0.001);
        if (format == FormatMots::srt) s += std::to_string(k + 1) + "\n";
        s += temps(a, sep) + " --> " + temps(b, sep) + "\n" + mots[k].texte + "\n\n";
    }
    return s;
}

}  // namespace voxcat
