// SPDX-License-Identifier: GPL-3.0-or-later
// SSML to pieces: a small reader that keeps what speech needs and never fails.
#include "ssml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

namespace voxcat {

namespace {

bool estEspace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool debutDeNom(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool suiteDeNom(char c) { return debutDeNom(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

void ajouterUtf8(std::uint32_t cp, std::string& s) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Lecteur {
public:
    Lecteur(std::string_view m, std::string& avertissement) : m_(m), avertissement_(avertissement) {}

    std::vector<Morceau> lire() {
        while (i_ < m_.size()) {
            const std::size_t lt = m_.find_first_of("<&", i_);
            if (lt == std::string_view::npos) {
                texte(m_.substr(i_));
                break;
            }
            texte(m_.substr(i_, lt - i_));
            i_ = lt;
            if (m_[i_] == '&') {
                entite(texteCourant());
            } else {
                balise();
            }
        }
        return std::move(morceaux_);
    }

private:
    std::string_view m_;
    std::size_t i_ = 0;
    std::string& avertissement_;
    std::vector<Morceau> morceaux_;
    int epelerProfondeur_ = 0;  // say-as elements open that spell
    std::vector<bool> sayAsEpele_;  // for each say-as open, whether it spells
    int avertissements_ = 0;

    void avertir(const std::string& quoi) {
        if (avertissements_++ < 3) {
            if (!avertissement_.empty()) avertissement_ += "; ";
            avertissement_ += quoi;
        }
    }

    std::string& texteCourant() {
        const Morceau::Genre g = epelerProfondeur_ > 0 ? Morceau::epeler : Morceau::texte;
        if (morceaux_.empty() || morceaux_.back().genre != g) morceaux_.push_back({g, {}, 0});
        return morceaux_.back().contenu;
    }

    void texte(std::string_view t) {
        if (!t.empty()) texteCourant().append(t);
    }

    // At '&': a reference decoded into s, or the '&' alone as text.
    void entite(std::string& s) {
        static const std::map<std::string_view, char> noms = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        const std::size_t pv = m_.find(';', i_);
        if (pv != std::string_view::npos && pv - i_ <= 12) {
            const std::string_view nom = m_.substr(i_ + 1, pv - i_ - 1);
            if (auto it = noms.find(nom); it != noms.end()) {
                s += it->second;
                i_ = pv + 1;
                return;
            }
            if (nom.size() >= 2 && nom[0] == '#') {
                const bool hexa = nom[1] == 'x' || nom[1] == 'X';
                const std::string chiffres(nom.substr(hexa ? 2 : 1));
                char* fin = nullptr;
                const unsigned long cp =
                    chiffres.empty() ? 0 : std::strtoul(chiffres.c_str(), &fin, hexa ? 16 : 10);
                if (fin && *fin == '\0' && chiffres.find_first_of("+- ") == std::string::npos && cp > 0 &&
                    cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                    ajouterUtf8(static_cast<std::uint32_t>(cp), s);
                    i_ = pv + 1;
                    return;
                }
            }
        }
        avertir("entité inconnue lue comme du texte");
        s += '&';
        ++i_;
    }

    // At '<': a tag, a comment, CDATA or a processing instruction; or, when
    // it is none of them, the '<' as text.
    void balise() {
        const std::string_view reste = m_.substr(i_);
        if (reste.compare(0, 4, "<!--") == 0) return sauter("-->", 4);
        if (reste.compare(0, 9, "<![CDATA[") == 0) {
            const std::size_t fin = m_.find("]]>", i_ + 9);
            if (fin == std::string_view::npos) return litteral("CDATA jamais fermé");
            texte(m_.substr(i_ + 9, fin - i_ - 9));
            i_ = fin + 3;
            return;
        }
        if (reste.compare(0, 2, "<?") == 0) return sauter("?>", 2);
        if (reste.compare(0, 2, "<!") == 0) return sauter(">", 2);

        std::size_t j = i_ + 1;
        const bool fermante = j < m_.size() && m_[j] == '/';
        if (fermante) ++j;
        if (j >= m_.size() || !debutDeNom(m_[j])) return litteral("'<' hors d'une balise");
        const std::size_t debutNom = j;
        while (j < m_.size() && suiteDeNom(m_[j])) ++j;
        std::string nom(m_.substr(debutNom, j - debutNom));
        if (const std::size_t deuxPoints = nom.rfind(':'); deuxPoints != std::string::npos)
            nom.erase(0, deuxPoints + 1);  // ssml:mark is a mark

        std::map<std::string, std::string> attributs;
        bool vide = false;
        for (;;) {
            while (j < m_.size() && estEspace(m_[j])) ++j;
            if (j >= m_.size()) return litteral("balise jamais fermée");
            if (m_[j] == '>') {
                ++j;
                break;
            }
            if (m_[j] == '/' && j + 1 < m_.size() && m_[j + 1] == '>') {
                vide = true;
                j += 2;
                break;
            }
            if (fermante || !debutDeNom(m_[j])) return litteral("balise mal formée");
            const std::size_t a = j;
            while (j < m_.size() && suiteDeNom(m_[j])) ++j;
            const std::string attribut(m_.substr(a, j - a));
            while (j < m_.size() && estEspace(m_[j])) ++j;
            if (j >= m_.size() || m_[j] != '=') return litteral("attribut sans valeur");
            ++j;
            while (j < m_.size() && estEspace(m_[j])) ++j;
            if (j >= m_.size() || (m_[j] != '"' && m_[j] != '\'')) return litteral("valeur sans guillemets");
            const char guillemet = m_[j++];
            const std::size_t fin = m_.find(guillemet, j);
            if (fin == std::string_view::npos) return litteral("valeur jamais fermée");
            attributs[attribut] = decoder(m_.substr(j, fin - j));
            j = fin + 1;
        }
        i_ = j;
        element(nom, fermante, vide, attributs);
    }

    std::string decoder(std::string_view v) {
        std::string s;
        Lecteur sous(v, avertissement_);
        for (std::size_t k = 0; k < v.size();) {
            if (v[k] == '&') {
                sous.i_ = k;
                sous.entite(s);
                k = sous.i_;
            } else {
                s += v[k++];
            }
        }
        return s;
    }

    void sauter(const char* fin, std::size_t debut) {
        const std::size_t f = m_.find(fin, i_ + debut);
        if (f == std::string_view::npos) return litteral("commentaire ou déclaration jamais fermé");
        i_ = f + std::char_traits<char>::length(fin);
    }

    void litteral(const char* pourquoi) {
        avertir(pourquoi);
        texteCourant() += '<';
        ++i_;
    }

    void element(const std::string& nom, bool fermante, bool vide,
                 const std::map<std::string, std::string>& attributs) {
        if (nom == "mark") {
            if (fermante) return;
            auto it = attributs.find("name");
            if (it == attributs.end()) return avertir("<mark> sans nom");
            morceaux_.push_back({Morceau::marque, it->second, 0});
        } else if (nom == "break") {
            if (!fermante) pause(attributs);
        } else if (nom == "p" || nom == "s") {
            // A paragraph or a sentence ends: with the pause of a full stop,
            // unless its text closed with one of its own.
            if (morceaux_.empty() || morceaux_.back().genre == Morceau::silence ||
                morceaux_.back().genre == Morceau::marque)
                return;
            const std::string& t = morceaux_.back().contenu;
            const std::size_t fin = t.find_last_not_of(" \t\r\n");
            if (fin == std::string::npos) return;
            const bool close = t[fin] == '.' || t[fin] == '!' || t[fin] == '?' ||
                               (fin >= 2 && t.compare(fin - 2, 3, "\xE2\x80\xA6") == 0);
            morceaux_.push_back({Morceau::silence, {}, close ? 0 : 400});
        } else if (nom == "say-as") {
            if (fermante) {
                if (!sayAsEpele_.empty()) {
                    if (sayAsEpele_.back()) --epelerProfondeur_;
                    sayAsEpele_.pop_back();
                }
            } else if (!vide) {
                auto it = attributs.find("interpret-as");
                const bool epele = it != attributs.end() &&
                                   (it->second == "characters" || it->second == "spell-out" ||
                                    it->second == "letters" || it->second == "verbatim");
                sayAsEpele_.push_back(epele);
                if (epele) ++epelerProfondeur_;
            }
        }
    }

    void pause(const std::map<std::string, std::string>& attributs) {
        static const std::map<std::string, int> forces = {{"none", 0},   {"x-weak", 100}, {"weak", 250},
                                                          {"medium", 400}, {"strong", 700}, {"x-strong", 1000}};
        int ms = 400;
        if (auto f = attributs.find("strength"); f != attributs.end()) {
            if (auto it = forces.find(f->second); it != forces.end())
                ms = it->second;
            else
                avertir("<break> de force inconnue");
        }
        if (auto t = attributs.find("time"); t != attributs.end()) {
            const std::string& v = t->second;
            char* fin = nullptr;
            const double x = std::strtod(v.c_str(), &fin);
            const std::string unite = fin ? std::string(fin) : std::string();
            if (fin == v.c_str() || !std::isfinite(x) || x < 0 || (unite != "ms" && unite != "s")) {
                avertir("<break> de durée illisible");
            } else {
                const double enMs = unite == "s" ? x * 1000 : x;
                ms = enMs > silenceMaximal ? silenceMaximal : static_cast<int>(std::lround(enMs));
            }
        }
        if (ms > 0) morceaux_.push_back({Morceau::silence, {}, ms});
    }
};

}  // namespace

std::vector<Morceau> lireSsml(std::string_view message, std::string& avertissement) {
    avertissement.clear();
    return Lecteur(message, avertissement).lire();
}

}  // namespace voxcat
