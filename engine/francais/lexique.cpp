// SPDX-License-Identifier: GPL-3.0-or-later
// The pronunciation lexicon: its files read line by line, its entries found as whole words in a text.
#include "lexique.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "faute.h"
#include "fichier.h"
#include "phonemes.h"

namespace voxcat {

namespace {

// The text in lower case, byte for byte as long: A-Z, the Latin-1 capitals
// and Œ, Ÿ, whose small letters take as many bytes.
std::string minuscules(std::string_view s) {
    std::string m(s);
    for (std::size_t i = 0; i < m.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(m[i]);
        if (c >= 'A' && c <= 'Z') {
            m[i] = static_cast<char>(c + 32);
        } else if (i + 1 < m.size()) {
            const unsigned char d = static_cast<unsigned char>(m[i + 1]);
            if (c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97) m[i + 1] = static_cast<char>(d + 32);
            else if (c == 0xC5 && d == 0x92) m[i + 1] = static_cast<char>(0x93);  // Œ
            else if (c == 0xC5 && d == 0xB8) m[i] = static_cast<char>(0xC3), m[i + 1] = static_cast<char>(0xBF);  // Ÿ
        }
    }
    return m;
}

// The length of the punctuation or blank at s[i] that stands between words
// (ASCII signs and spaces, « » ’ “ ” – — … and the no-break spaces), else 0:
// letters, digits and every other character belong to words.
std::size_t separation(std::string_view s, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? 0 : 1;
    static const char* const signes[] = {"\xC2\xAB", "\xC2\xBB", "\xC2\xA0", "\xE2\x80\x99", "\xE2\x80\x9C",
                                         "\xE2\x80\x9D", "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\xA6",
                                         "\xE2\x80\xAF", "\xEE\x80\x80", "\xEE\x80\x81"};
    for (const char* g : signes)
        if (s.compare(i, std::strlen(g), g) == 0) return std::strlen(g);
    return 0;
}

bool finDeMot(std::string_view s, std::size_t i) { return i >= s.size() || separation(s, i) > 0; }

// The first word of s, from its start.
std::string_view premierMot(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && !separation(s, i)) ++i;
    return s.substr(0, i);
}

bool controle(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

std::string sansBlancs(std::string_view s) {
    const std::size_t d = s.find_first_not_of(" \t\r");
    if (d == std::string_view::npos) return "";
    const std::size_t f = s.find_last_not_of(" \t\r");
    return std::string(s.substr(d, f + 1 - d));
}

}  // namespace

bool Lexique::ajouter(std::string ecrit, std::string dit) {
    ecrit = sansBlancs(ecrit);
    dit = sansBlancs(dit);
    if (ecrit.empty() || dit.empty() || controle(ecrit) || controle(dit) || premierMot(ecrit).empty()) return false;
    if (dit.size() >= 4 && dit.compare(0, 2, "[[") == 0 && dit.compare(dit.size() - 2, 2, "]]") == 0)
        dit = phonemesDansLeTexte(std::string_view(dit).substr(2, dit.size() - 4));
    Entree e;
    e.casse = minuscules(ecrit) != ecrit;
    e.cherche = e.casse ? ecrit : minuscules(ecrit);
    e.ecrit = std::move(ecrit);
    e.dit = std::move(dit);
    auto& liste = parPremier_[minuscules(premierMot(e.ecrit))];
    // The same entry again replaces the one before.
    for (std::size_t k : liste) {
        Entree& deja = entrees_[k];
        if (deja.casse == e.casse && deja.cherche == e.cherche) {
            deja.dit = std::move(e.dit);
            return true;
        }
    }
    entrees_.push_back(std::move(e));
    liste.push_back(entrees_.size() - 1);
    // Longest first, and an entry written with capitals before the same in any case.
    std::stable_sort(liste.begin(), liste.end(), [&](std::size_t a, std::size_t b) {
        const Entree& x = entrees_[a];
        const Entree& y = entrees_[b];
        if (x.cherche.size() != y.cherche.size()) return x.cherche.size() > y.cherche.size();
        return x.casse && !y.casse;
    });
    return true;
}

bool Lexique::lire(std::string_view texte, const std::string& nom, std::string& erreurs) {
    int fautes = 0;
    std::size_t ligne = 0, i = 0;
    while (i < texte.size()) {
        std::size_t f = texte.find('\n', i);
        if (f == std::string_view::npos) f = texte.size();
        std::string_view l = texte.substr(i, f - i);
        i = f + 1;
        ++ligne;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.find_first_not_of(" \t") == std::string_view::npos || l.front() == '#') continue;
        const std::size_t tab = l.find('\t');
        const char* pourquoi = nullptr;
        if (tab == std::string_view::npos) pourquoi = "pas de tabulation entre le mot et sa prononciation";
        else if (!ajouter(std::string(l.substr(0, tab)), std::string(l.substr(tab + 1))))
            pourquoi = "mot ou prononciation vide, ou caractère de contrôle";
        if (!pourquoi) continue;
        if (fautes++ < 5) erreurs += nom + ":" + std::to_string(ligne) + ": " + pourquoi + "\n";
    }
    if (fautes > 5) erreurs += nom + ": " + std::to_string(fautes - 5) + " autres lignes fausses\n";
    return fautes == 0;
}

bool Lexique::charger(const std::string& chemin, std::string& erreurs, bool facultatif) {
    // As a voice's files are read: never waiting on a FIFO, never past the limit.
    std::string texte, raison;
    if (!lireFichierVoix(chemin, tailleMaximale, texte, raison)) {
        if (facultatif && errno == ENOENT) return true;
        erreurs += messageFichier(chemin, raison) + "\n";
        return false;
    }
    lire(texte, chemin, erreurs);  // its bad lines passed over, named in erreurs
    return true;
}

std::string Lexique::appliquer(std::string_view texte) const {
    if (entrees_.empty()) return std::string(texte);
    const std::string bas = minuscules(texte);
    std::string dit;
    dit.reserve(texte.size());
    std::size_t i = 0;
    while (i < texte.size()) {
        // Phonemes already given: as they stand.
        if (texte.compare(i, debutPhonemes.size(), debutPhonemes) == 0) {
            std::size_t f = texte.find(finPhonemes, i);
            f = f == std::string_view::npos ? texte.size() : f + finPhonemes.size();
            dit.append(texte, i, f - i);
            i = f;
            continue;
        }
        if (const std::size_t s = separation(texte, i)) {
            dit.append(texte, i, s);
            i += s;
            continue;
        }
        const std::string_view mot = premierMot(std::string_view(bas).substr(i));
        const auto liste = parPremier_.find(std::string(mot));
        bool trouve = false;
        if (liste != parPremier_.end()) {
            for (std::size_t k : liste->second) {
                const Entree& e = entrees_[k];
                const std::string_view ici = e.casse ? texte : std::string_view(bas);
                const std::string_view cherche = e.cherche;
                if (ici.compare(i, cherche.size(), cherche) != 0 || !finDeMot(texte, i + cherche.size())) continue;
                dit += e.dit;
                i += cherche.size();
                trouve = true;
                break;
            }
        }
        if (!trouve) {
            dit.append(texte, i, mot.size());
            i += mot.size();
        }
    }
    return dit;
}

bool ajouterAuLexique(const std::string& chemin, const std::string& ecrit, const std::string& dit,
                      std::string& erreur) {
    Lexique essai;
    if (!essai.ajouter(ecrit, dit)) {
        erreur = "une entrée veut un mot et sa prononciation, sans tabulation ni fin de ligne";
        return false;
    }
    std::error_code e;
    const std::filesystem::path dossier = std::filesystem::path(chemin).parent_path();
    if (!dossier.empty()) std::filesystem::create_directories(dossier, e);
    if (e) {
        erreur = messageFichier(dossier.string(), e.message());
        return false;
    }
    // Only a regular file (or a new one): a FIFO or a device is no lexicon.
    struct stat avant;
    if (::stat(chemin.c_str(), &avant) == 0 && !S_ISREG(avant.st_mode)) {
        erreur = messageFichier(chemin, "pas un fichier ordinaire");
        return false;
    }
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        erreur = messageFichier(chemin, fd < 0 ? std::strerror(errno) : "pas un fichier ordinaire");
        if (fd >= 0) ::close(fd);
        return false;
    }
    // A file that does not end its last line gets one first.
    std::string ligne;
    if (st.st_size > 0) {
        char dernier = '\n';
        if (::pread(fd, &dernier, 1, st.st_size - 1) == 1 && dernier != '\n') ligne += '\n';
    }
    ligne += sansBlancs(ecrit) + "\t" + sansBlancs(dit) + "\n";
    const bool ecrite = ::write(fd, ligne.data(), ligne.size()) == static_cast<ssize_t>(ligne.size());
    const int raison = errno;
    const bool fermee = ::close(fd) == 0;
    if (!ecrite || !fermee) {
        erreur = messageFichier(chemin, std::strerror(ecrite ? errno : raison));
        return false;
    }
    return true;
}

}  // namespace voxcat
