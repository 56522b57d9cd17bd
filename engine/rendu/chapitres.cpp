// SPDX-License-Identifier: GPL-3.0-or-later
// An audiobook: its chapters written one file each through SortieSon, then a playlist, or one file joined by ffmpeg.
#include "chapitres.h"

#include <dirent.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "faute.h"
#include "fichier.h"

namespace voxcat {

namespace {

constexpr int taux = 44100;

const struct {
    const char* extension;
    FormatLivre format;
} extensions[] = {
    {"m4b", FormatLivre::m4b}, {"m4a", FormatLivre::m4b}, {"mp3", FormatLivre::mp3},
    {"opus", FormatLivre::opus}, {"ogg", FormatLivre::ogg}, {"flac", FormatLivre::flac},
};

// The encoder and the container ffmpeg is asked for: speech needs no high rate.
std::vector<std::string> argumentsFfmpeg(FormatLivre f) {
    switch (f) {
        case FormatLivre::m4b: return {"-c:a", "aac", "-b:a", "64k", "-f", "ipod"};
        case FormatLivre::mp3: return {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "3", "-f", "mp3"};
        case FormatLivre::opus: return {"-c:a", "libopus", "-b:a", "32k", "-f", "ogg"};
        case FormatLivre::ogg: return {"-c:a", "libvorbis", "-q:a", "3", "-f", "ogg"};
        case FormatLivre::flac: return {"-c:a", "flac", "-f", "flac"};
    }
    return {};
}

const char* extensionDe(FormatSon f) {
    switch (f) {
        case FormatSon::wav: return "wav";
        case FormatSon::flac: return "flac";
        case FormatSon::ogg: return "ogg";
        case FormatSon::opus: return "opus";
        case FormatSon::mp3: return "mp3";
    }
    return "wav";
}

std::string echapper(const std::string& s) {
    std::string e;
    for (char c : s) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') e += '\\';
        e += c;
    }
    return e;
}

// A file's length in seconds as libsndfile reads it; -1 when it cannot.
double secondes(const std::string& chemin, std::uint64_t* echantillons = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(chemin.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    if (echantillons) *echantillons = static_cast<std::uint64_t>(info.frames);
    return info.samplerate > 0 && info.frames >= 0 ? static_cast<double>(info.frames) / info.samplerate : -1;
}

bool ecrireFichier(const std::string& nom, const std::string& contenu, std::string& erreur) {
    Faute faute;
    if (remplacerFichier(nom, faute, [&](std::FILE* f) {
            return std::fwrite(contenu.data(), 1, contenu.size(), f) == contenu.size();
        }))
        return true;
    erreur = messageFichier(nom, faute.raison.empty() ? std::strerror(errno) : faute.raison);
    return false;
}

bool lireFichierCourt(const std::string& nom, std::string& contenu) {
    std::FILE* f = std::fopen(nom.c_str(), "rb");
    if (!f) return false;
    char bloc[4096];
    std::size_t k;
    contenu.clear();
    while ((k = std::fread(bloc, 1, sizeof bloc, f)) > 0 && contenu.size() < (1u << 20)) contenu.append(bloc, k);
    std::fclose(f);
    return true;
}

bool estFichier(const std::string& nom) {
    struct stat st;
    return stat(nom.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names this writer makes in a directory of parts: 0001.flac..., and its own files.
bool nomDePartie(const char* n) {
    const std::size_t l = std::strlen(n);
    if (!std::strcmp(n, "reprise") || !std::strcmp(n, "liste.txt") || !std::strcmp(n, "meta.txt") ||
        !std::strncmp(n, "assemble.", 9))
        return true;
    if (l != 9 || std::strcmp(n + 4, ".flac")) return false;
    for (int i = 0; i < 4; ++i)
        if (n[i] < '0' || n[i] > '9') return false;
    return true;
}

// ffmpeg run with these arguments, no shell, standard input closed; false with why.
bool lancerFfmpeg(const std::vector<std::string>& arguments, std::string& erreur) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("ffmpeg"));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        erreur = std::string("ffmpeg ne démarre pas : ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        const int rien = open("/dev/null", O_RDONLY);
        if (rien >= 0) dup2(rien, STDIN_FILENO);
        execvp("ffmpeg", argv.data());
        _exit(127);
    }
    int statut = 0;
    while (waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 0) return true;
    erreur = WIFEXITED(statut) && WEXITSTATUS(statut) == 127
                 ? "ffmpeg manque : il écrit les livres en un fichier (apt install ffmpeg), -o DOSSIER/ s'en passe"
                 : "ffmpeg n'a pas pu écrire le livre";
    return false;
}

}  // namespace

bool formatLivreDeSortie(const std::string& nom, FormatLivre& format) {
    const std::size_t barre = nom.rfind('/');
    const std::string base = barre == std::string::npos ? nom : nom.substr(barre + 1);
    const std::size_t point = base.rfind('.');
    if (point == std::string::npos || point == 0) return false;
    std::string ext = base.substr(point + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& e : extensions)
        if (ext == e.extension) {
            format = e.format;
            return true;
        }
    return false;
}

bool estDossier(const std::string& nom) {
    struct stat st;
    return (!nom.empty() && nom.back() == '/') || (stat(nom.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

std::string metadonneesFfmpeg(const Etiquettes& e, const std::vector<MarqueChapitre>& chapitres, bool enCommentaires) {
    std::string m = ";FFMETADATA1\n";
    if (!e.titre.empty()) m += "title=" + echapper(e.titre) + "\nalbum=" + echapper(e.titre) + "\n";
    if (!e.auteur.empty()) m += "artist=" + echapper(e.auteur) + "\nalbum_artist=" + echapper(e.auteur) + "\n";
    m += "genre=Audiobook\n";
    if (enCommentaires) {
        std::size_t numero = 0;
        for (const auto& c : chapitres) {
            const std::uint64_t ms = (c.debut * 1000 + taux / 2) / taux;
            char nom[16], quand[48];
            std::snprintf(nom, sizeof nom, "CHAPTER%03zu", ++numero);
            std::snprintf(quand, sizeof quand, "%02llu:%02llu:%02llu.%03llu",
                          static_cast<unsigned long long>(ms / 3600000), static_cast<unsigned long long>(ms / 60000 % 60),
                          static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
            m += std::string(nom) + "=" + echapper(quand) + "\n" + nom + "NAME=" + echapper(c.titre) + "\n";
        }
        return m;
    }
    for (const auto& c : chapitres)
        m += "\n[CHAPTER]\nTIMEBASE=1/44100\nSTART=" + std::to_string(c.debut) + "\nEND=" + std::to_string(c.fin) +
             "\ntitle=" + echapper(c.titre) + "\n";
    return m;
}

std::string nomDeChapitre(std::size_t numero, const std::string& titre, const std::string& extension) {
    char tete[32];
    std::snprintf(tete, sizeof tete, "%03zu", numero);
    std::string propre;
    for (unsigned char c : titre) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') c = ' ';
        if (c == ' ' && (propre.empty() || propre.back() == ' ')) continue;
        if (propre.empty() && c == '.') continue;
        propre += static_cast<char>(c);
    }
    if (propre.size() > 80) {
        std::size_t n = 80;
        while (n > 0 && (static_cast<unsigned char>(propre[n]) & 0xc0) == 0x80) --n;  // a whole character
        propre.resize(n);
    }
    while (!propre.empty() && propre.back() == ' ') propre.pop_back();
    return std::string(tete) + (propre.empty() ? "" : " " + propre) + "." + extension;
}

struct LivreAudio::Etat {
    std::string sortie, travail, reprise;
    bool dossier = false;
    FormatSon formatDossier = FormatSon::wav;
    FormatLivre format = FormatLivre::m4b;
    Etiquettes etiquettes;
    struct Fait {
        std::string titre, chemin;
    };
    std::map<std::size_t, Fait> faits;
    SortieSon courant;
    std::size_t numero = 0;
    Fait enCours;
    bool cree = false, fini = false;  // the directory made here; the book whole

    std::string partie(std::size_t i, const std::string& titre) const {
        if (dossier) return travail + "/" + nomDeChapitre(i + 1, titre, extensionDe(formatDossier));
        char nom[32];
        std::snprintf(nom, sizeof nom, "/%04zu.flac", i + 1);
        return travail + nom;
    }

    void viderParties() {
        DIR* d = opendir(travail.c_str());
        if (!d) return;
        while (dirent* e = readdir(d))
            if (nomDePartie(e->d_name)) unlink((travail + "/" + e->d_name).c_str());
        closedir(d);
    }
};

LivreAudio::LivreAudio() : etat_(std::make_unique<Etat>()) {}
// A book given up before any chapter was finished leaves nothing behind.
LivreAudio::~LivreAudio() {
    Etat& e = *etat_;
    e.courant.abandonner();
    if (e.fini || !e.faits.empty() || e.reprise.empty()) return;
    unlink(e.reprise.c_str());
    if (e.cree) rmdir(e.travail.c_str());
}

bool LivreAudio::ouvrir(const std::string& sortie, FormatSon formatDossier, const Etiquettes& etiquettes,
                        const std::string& identite, bool reprendre, std::string& erreur) {
    Etat& e = *etat_;
    e.sortie = sortie;
    e.etiquettes = etiquettes;
    e.formatDossier = formatDossier;
    e.dossier = estDossier(sortie);
    if (e.dossier) {
        e.travail = sortie;
        while (e.travail.size() > 1 && e.travail.back() == '/') e.travail.pop_back();
        e.reprise = e.travail + "/.dire-reprise";
    } else {
        if (!formatLivreDeSortie(sortie, e.format)) {
            erreur = messageFichier(sortie, "un livre s'écrit en m4b, m4a, mp3, opus, ogg ou flac, ou en DOSSIER/");
            return false;
        }
        e.travail = sortie + ".parties";
        e.reprise = e.travail + "/reprise";
    }
    e.cree = mkdir(e.travail.c_str(), 0777) == 0;
    if (!e.cree && errno != EEXIST) {
        erreur = messageFichier(e.travail, std::strerror(errno));
        return false;
    }
    std::string avant;
    if (reprendre && lireFichierCourt(e.reprise, avant) && avant != identite) {
        erreur = messageFichier(e.travail, "ses chapitres sont ceux d'un autre texte ou d'autres réglages (sans "
                                           "--reprendre, tout est dit à nouveau)");
        return false;
    }
    if (!reprendre && !e.dossier) e.viderParties();
    return ecrireFichier(e.reprise, identite, erreur);
}

bool LivreAudio::dejaFait(std::size_t i, const std::string& titre) {
    Etat& e = *etat_;
    const std::string chemin = e.partie(i, titre);
    std::string identite;
    if (!lireFichierCourt(e.reprise, identite) || !estFichier(chemin)) return false;
    e.faits[i] = {titre, chemin};
    return true;
}

bool LivreAudio::commencer(std::size_t i, const std::string& titre, std::string& erreur) {
    Etat& e = *etat_;
    e.numero = i;
    e.enCours = {titre, e.partie(i, titre)};
    return e.courant.ouvrir(e.enCours.chemin, e.dossier ? e.formatDossier : FormatSon::flac, nullptr, erreur);
}

bool LivreAudio::ecrire(const std::int16_t* s, std::size_t n, std::string& erreur) {
    return etat_->courant.ecrire(s, n, erreur);
}

bool LivreAudio::finirChapitre(std::string& erreur) {
    Etat& e = *etat_;
    if (!e.courant.finir(erreur)) return false;
    e.faits[e.numero] = e.enCours;
    return true;
}

bool LivreAudio::finir(std::string& erreur) {
    Etat& e = *etat_;
    if (e.dossier) {
        std::string liste = "#EXTM3U\n";
        if (!e.etiquettes.titre.empty()) liste += "#PLAYLIST:" + e.etiquettes.titre + "\n";
        for (const auto& [i, f] : e.faits) {
            const std::size_t barre = f.chemin.rfind('/');
            char duree[32];
            std::snprintf(duree, sizeof duree, "%.0f", secondes(f.chemin));
            std::string titre = f.titre;
            for (char& c : titre)
                if (c == '\n' || c == '\r') c = ' ';
            liste += std::string("#EXTINF:") + duree + "," + titre + "\n" + f.chemin.substr(barre + 1) + "\n";
        }
        if (!ecrireFichier(e.travail + "/livre.m3u", liste, erreur)) return false;
        unlink(e.reprise.c_str());
        e.fini = true;
        return true;
    }
    std::vector<MarqueChapitre> marques;
    std::string concat;
    std::uint64_t ici = 0;
    for (const auto& [i, f] : e.faits) {
        std::uint64_t n = 0;
        if (secondes(f.chemin, &n) < 0) {
            erreur = messageFichier(f.chemin, "illisible");
            return false;
        }
        marques.push_back({f.titre, ici, ici + n});
        ici += n;
        concat += "file '" + f.chemin.substr(f.chemin.rfind('/') + 1) + "'\n";
    }
    if (marques.empty()) {
        erreur = messageFichier(e.sortie, "aucun chapitre à écrire");
        return false;
    }
    const bool commentaires = e.format == FormatLivre::opus || e.format == FormatLivre::ogg || e.format == FormatLivre::flac;
    const std::string liste = e.travail + "/liste.txt", meta = e.travail + "/meta.txt";
    if (!ecrireFichier(liste, concat, erreur) || !ecrireFichier(meta, metadonneesFfmpeg(e.etiquettes, marques, commentaires), erreur))
        return false;
    const std::string assemble = e.travail + "/assemble.livre";
    std::vector<std::string> a = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                                  "-i", liste, "-f", "ffmetadata", "-i", meta, "-map", "0:a", "-map_metadata", "1",
                                  "-map_chapters", "1"};
    for (const auto& x : argumentsFfmpeg(e.format)) a.push_back(x);
    a.push_back(assemble);
    if (!lancerFfmpeg(a, erreur)) {
        erreur = messageFichier(e.sortie, erreur);
        return false;
    }
    // In place whole, as every output is; a mode as a new file's.
    chmod(assemble.c_str(), modeDeRemplacement(e.sortie));
    if (rename(assemble.c_str(), e.sortie.c_str()) != 0) {
        erreur = messageFichier(e.sortie, std::strerror(errno));
        return false;
    }
    e.viderParties();
    rmdir(e.travail.c_str());
    e.fini = true;
    return true;
}

}  // namespace voxcat
