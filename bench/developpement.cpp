// SPDX-License-Identifier: GPL-3.0-or-later
// The leave-one-out set: recordings of a voice's own database, each spoken through dire from its transcript line by
// the voice with that recording, and every recording of the same phonemes, kept out of the search. The set weights
// are tuned on; the held-out prompts (bench/naturelle-reserve.txt) only check them.
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "acoustique.h"
#include "aligneur.h"
#include "base.h"
#include "construction.h"
#include "mcd.h"
#include "modeleprosodique.h"
#include "phonemes.h"

namespace fs = std::filesystem;

namespace {

constexpr double dureeMin = 1.5, dureeMax = 6.0;  // s of database recording: whole phrases, not single words

// A recording's phonemes as one string, pauses left out: the same text read by libespeak-ng gives the same.
std::string cle(const voxcat::BaseVoix& b, std::size_t r) {
    std::string s;
    const auto& e = b.enregistrements[r];
    for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i) {
        const std::string& n = b.noms[b.phones[i].nom];
        if (n != voxcat::nomPause) s += n + " ";
    }
    return s;
}

bool lire(const std::string& nom, std::vector<float>& x, int& frequence) {
    SF_INFO info{};
    SNDFILE* f = sf_open(nom.c_str(), SFM_READ, &info);
    if (!f) return false;
    std::vector<float> tout(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, tout.data(), info.frames);
    sf_close(f);
    x.assign(static_cast<std::size_t>(info.frames), 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        double s = 0;
        for (int c = 0; c < info.channels; ++c) s += tout[i * info.channels + c];
        x[i] = static_cast<float>(s / info.channels * 32768);
    }
    frequence = info.samplerate;
    return true;
}

// The length of each phrase's last vowel (before a pause or the end), s, as
// the aligner places it, with 200 ms of silence after the whole: it shortens
// a last vowel its file ends soon after, and a recording keeps more of its
// floor there than a rendering (a median 40 ms after the last frame over
// -40 dB, 30 ms): 0.92 of hers on the set as they end, 0.97 both padded.
std::vector<double> voyellesFinales(std::vector<float> x, int frequence, const std::string& texte) {
    x.resize(x.size() + static_cast<std::size_t>(frequence / 5), 0.0f);
    voxcat::Alignement a;
    std::string erreur;
    std::vector<double> d;
    if (!voxcat::alignerTexte(x, frequence, texte, "fr+f3", a, erreur)) return d;
    double derniere = -1;
    for (const auto& p : a.phones) {
        const std::vector<std::string> noms = voxcat::phonemesFrancais(p.nom);
        if (noms.empty() || noms[0] == voxcat::nomPause) {
            if (derniere > 0) d.push_back(derniere);
            derniere = -1;
        } else {
            derniere = voxcat::classePhoneme(noms.back()) == 0 ? p.fin - p.debut : -1;
        }
    }
    if (derniere > 0) d.push_back(derniere);
    return d;
}

int usage() {
    std::fprintf(stderr,
                 "usage: developpement-bench [--nombre N] [--liste] [--garder DOSSIER] DIRE TRANSCRIPTION "
                 "ENREGISTREMENTS VOIX\n"
                 "  --liste    prints the names of the set and stops\n"
                 "  --garder   keeps each pair as DOSSIER/NAME.ref.wav (the recording) and DOSSIER/NAME.wav\n");
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    int a = 1, nombre = 80;
    bool liste = false;
    std::string garder;
    for (; a < argc && argv[a][0] == '-' && argv[a][1] == '-'; ++a) {
        const std::string o = argv[a];
        if (o == "--liste") liste = true;
        else if (o == "--nombre" && a + 1 < argc) nombre = std::atoi(argv[++a]);
        else if (o == "--garder" && a + 1 < argc) garder = argv[++a];
        else return usage();
    }
    if (argc - a != 4) return usage();
    const std::string dire = argv[a], transcription = argv[a + 1], sons = argv[a + 2], voix = argv[a + 3];

    std::string erreur;
    voxcat::BaseVoix base;
    if (!voxcat::chargerBase(voix, base, erreur) || base.vide()) {
        std::fprintf(stderr, "developpement-bench: %s\n", base.vide() && erreur.empty() ? "no database" : erreur.c_str());
        return 1;
    }
    std::vector<voxcat::LigneTranscription> lignes;
    if (!voxcat::lireTranscription(transcription, lignes, erreur)) {
        std::fprintf(stderr, "developpement-bench: %s\n", erreur.c_str());
        return 1;
    }
    // Each transcript line's phonemes; a recording is the line whose phonemes it holds.
    std::map<std::string, std::vector<const voxcat::LigneTranscription*>> parCle;
    for (const auto& l : lignes) {
        std::vector<voxcat::PhonemeLu> p;
        if (!voxcat::lirePhonemes(l.texte, p, erreur)) {
            std::fprintf(stderr, "developpement-bench: %s\n", erreur.c_str());
            return 1;
        }
        std::string s;
        for (const auto& x : p)
            if (x.nom != voxcat::nomPause) s += x.nom + " ";
        parCle[s].push_back(&l);
    }
    std::map<std::string, std::vector<std::size_t>> memes;  // recordings by phonemes
    struct Membre {
        std::string nom, texte;
        std::size_t enregistrement;
    };
    std::vector<Membre> candidats;
    for (std::size_t r = 0; r < base.enregistrements.size(); ++r) {
        const std::string c = cle(base, r);
        memes[c].push_back(r);
        const double s = static_cast<double>(base.enregistrements[r].echantillons) / base.frequence;
        const auto it = parCle.find(c);
        if (it == parCle.end() || s < dureeMin || s > dureeMax || memes[c].size() > 1) continue;
        // A text several lines share: the first line that has its recording.
        for (const auto* l : it->second)
            if (!voxcat::trouverEnregistrement(sons, l->nom).empty() || liste) {
                candidats.push_back({l->nom, l->texte, r});
                break;
            }
    }
    std::sort(candidats.begin(), candidats.end(), [](const Membre& x, const Membre& y) { return x.nom < y.nom; });
    // Spread over the names, the same ones every run.
    std::vector<Membre> set;
    const std::size_t n = std::min(candidats.size(), static_cast<std::size_t>(std::max(1, nombre)));
    for (std::size_t k = 0; k < n; ++k) set.push_back(candidats[k * candidats.size() / n]);
    if (liste) {
        for (const auto& m : set) std::printf("%s\n", m.nom.c_str());
        return 0;
    }
    if (set.empty()) {
        std::fprintf(stderr, "developpement-bench: no recording of %s in %s\n", voix.c_str(), sons.c_str());
        return 1;
    }

    char modele[] = "/tmp/developpement-bench-XXXXXX";
    if (!mkdtemp(modele)) return 1;
    const fs::path tmp = modele, sans = tmp / "voix";
    fs::create_directories(sans);
    // The voice's files, but its index and its prosody model, as links.
    const bool prosodie = fs::exists(fs::path(voix) / voxcat::fichierProsodie);
    for (const auto& f : fs::directory_iterator(voix))
        if (f.path().filename() != voxcat::fichierIndex && f.path().filename() != voxcat::fichierProsodie &&
            f.path().filename() != voxcat::fichierAcoustique)
            fs::create_symlink(fs::absolute(f.path()), sans / f.path().filename());
    if (!garder.empty()) fs::create_directories(garder);
    // Every phone's sound described once; each prompt's groups are drawn from the others'.
    std::vector<float> descriptions;
    if (!voxcat::decrireBase(base, voix, descriptions, erreur)) {
        std::fprintf(stderr, "developpement-bench: %s\n", erreur.c_str());
        return 1;
    }

    std::printf("| prompt | s | MCD | ratio |\n|---|---:|---:|---:|\n");
    double somme = 0, pire = 0, rapports = 0;
    std::vector<double> finales;  // each phrase-final vowel's length over the recording's
    int faits = 0;
    for (const auto& m : set) {
        // The recording and every other of the same phonemes said by no one: their phones are pauses.
        voxcat::BaseVoix b = base;
        const std::uint16_t pause = static_cast<std::uint16_t>(b.numero(voxcat::nomPause));
        for (std::size_t r : memes[cle(base, m.enregistrement)]) {
            const auto& e = b.enregistrements[r];
            for (std::uint32_t i = e.premierPhone; i < e.premierPhone + e.phones; ++i) b.phones[i].nom = pause;
        }
        std::ofstream((sans / voxcat::fichierIndex).string(), std::ios::binary) << voxcat::ecrireIndex(b);
        // The acoustic groups without them: the held-out recording is in no centre.
        std::ofstream((sans / voxcat::fichierAcoustique).string(), std::ios::binary)
            << voxcat::ecrireAcoustique(voxcat::construireAcoustique(b, descriptions), b);
        // The model grown without them too: it would otherwise have learnt their very lengths and melody.
        if (prosodie)
            std::ofstream((sans / voxcat::fichierProsodie).string(), std::ios::binary)
                << voxcat::ecrireProsodie(voxcat::apprendreProsodie(b, voxcat::contextesBase(b)));
        std::ofstream((tmp / "texte.txt").string()) << m.texte << "\n";
        const std::string sortie = (tmp / "essai.wav").string();
        const std::string commande = "'" + dire + "' -v '" + sans.string() + "' -o " + sortie + " " + (tmp / "texte.txt").string();
        std::vector<float> ref, essai;
        int fr = 0, fe = 0;
        const std::string chemin = voxcat::trouverEnregistrement(sons, m.nom);
        if (std::system(commande.c_str()) != 0 || !lire(chemin, ref, fr) || !lire(sortie, essai, fe)) {
            std::fprintf(stderr, "developpement-bench: %s failed\n", commande.c_str());
            return 1;
        }
        const voxcat::DistanceMel d = voxcat::distanceMel(ref, fr, essai, fe);
        somme += d.mcd, pire = std::max(pire, d.mcd), rapports += d.rapportDurees, ++faits;
        // Phrase by phrase where both have as many phrases.
        const std::vector<double> vr = voyellesFinales(ref, fr, m.texte), ve = voyellesFinales(essai, fe, m.texte);
        if (vr.size() == ve.size())
            for (std::size_t k = 0; k < vr.size(); ++k) finales.push_back(ve[k] / vr[k]);
        std::printf("| %s | %.2f | %.1f | %.2f |\n", m.nom.c_str(), ref.size() / static_cast<double>(fr), d.mcd,
                    d.rapportDurees);
        std::fflush(stdout);
        if (!garder.empty()) {
            std::string nom = m.nom;
            std::replace(nom.begin(), nom.end(), '/', '-');
            fs::copy_file(chemin, fs::path(garder) / (nom + ".ref.wav"), fs::copy_options::overwrite_existing);
            fs::copy_file(sortie, fs::path(garder) / (nom + ".wav"), fs::copy_options::overwrite_existing);
        }
    }
    std::sort(finales.begin(), finales.end());
    std::printf("\n%d prompts, left out one at a time: mean MCD %.1f, worst %.1f, duration ratio %.2f, "
                "phrase-final vowels %.2f of the recording's (median of %zu)\n",
                faits, somme / faits, pire, rapports / faits, finales.empty() ? 0.0 : finales[finales.size() / 2],
                finales.size());
    fs::remove_all(tmp);
    return 0;
}
