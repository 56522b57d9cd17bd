// SPDX-License-Identifier: GPL-3.0-or-later
// dire: ordinary French text to speech in one step: respelled into letter pairs,
// rendered in memory from the voice's units, given its intonation, speed,
// pitch and volume, sentence by sentence, each written as it is done.
#include <getopt.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "diretexte.h"
#include "discours.h"
#include "dossier.h"
#include "ecoute.h"
#include "epeler.h"
#include "chapitres.h"
#include "fichier.h"
#include "livre.h"
#include "memoire.h"
#include "prosodie.h"
#include "rendu.h"
#include "sortie.h"
#include "utf8.h"

namespace {

struct Options {
    std::string voix;                  // a name or a directory; empty: the default voice
    std::string sortie;                // "-": standard output; empty: played aloud
    std::string entree;                // empty or "-": standard input
    std::string texte;                 // the words of the command line, when they are the text
    bool avecTexte = false;
    std::string format;                // --format: empty for the output's extension
    voxcat::GenreTexte genre = voxcat::GenreTexte::automatique;  // -t
    voxcat::GenreLivre livre = voxcat::GenreLivre::texte;          // -t, else the file's extension
    bool livreDonne = false;
    bool reprendre = false;  // --reprendre: a book goes on from its last finished chapter
    std::string lexique;               // --lexique: read after the user's, its entries win
    std::string mots;                  // --mots: where each word is heard, written there
    voxcat::Reglages reglages;
};

// -t's names for the kinds of text; false for another. A page, Markdown
// and a book are read into plain text.
bool lireGenre(const std::string& nom, voxcat::GenreTexte& genre, voxcat::GenreLivre& livre) {
    if (!voxcat::genreDuNom(nom, livre)) return false;
    genre = livre == voxcat::GenreLivre::ssml ? voxcat::GenreTexte::ssml : voxcat::GenreTexte::texte;
    return true;
}

// A setting's value: a finite number within [bas, haut], or a message naming
// the option and its range.
bool lireReglage(const char* option, const char* texte, double bas, double haut, double& valeur,
                 std::string& message) {
    // A decimal comma, as French writes numbers, reads as a point.
    std::string nombre = texte;
    for (char& c : nombre)
        if (c == ',') c = '.';
    char* fin = nullptr;
    errno = 0;
    const double v = std::strtod(nombre.c_str(), &fin);
    if (*texte && !*fin && errno == 0 && std::isfinite(v) && v >= bas && v <= haut) {
        valeur = v;
        return true;
    }
    char plage[64];
    std::snprintf(plage, sizeof plage, "de %g à %g", bas, haut);
    message = std::string("dire: ") + option + " veut un nombre " + plage + ", pas « " + texte + " »\n";
    return false;
}

// A regular file this process may read.
bool lisible(const char* nom) {
    struct stat st;
    return stat(nom, &st) == 0 && S_ISREG(st.st_mode) && access(nom, R_OK) == 0;
}

// One parser for every option; false on anything it does not know, with a
// message when a setting's value is wrong. aide: -h or --help was asked.
bool lireOptions(int argc, char* argv[], Options& o, std::string& message, bool& aide) {
    enum { vitesse = 1000, hauteur, volume, monotone, formatLong, lexique, reprendre, motsLong };
    static const option longues[] = {
        {"voix", required_argument, nullptr, 'v'},
        {"sortie", required_argument, nullptr, 'o'},
        {"format", required_argument, nullptr, formatLong},
        {"fichier", required_argument, nullptr, 'f'},
        {"vitesse", required_argument, nullptr, vitesse},
        {"hauteur", required_argument, nullptr, hauteur},
        {"volume", required_argument, nullptr, volume},
        {"monotone", no_argument, nullptr, monotone},
        {"reprendre", no_argument, nullptr, reprendre},
        {"type", required_argument, nullptr, 't'},
        {"lexique", required_argument, nullptr, lexique},
        {"mots", required_argument, nullptr, motsLong},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the usage line says it all
    int c;
    voxcat::Reglages& r = o.reglages;
    while ((c = getopt_long(argc, argv, "v:o:f:t:h", longues, nullptr)) != -1) {
        switch (c) {
            case 'v': o.voix = optarg; break;
            case 'o':
                o.sortie = optarg;
                if (o.sortie.empty()) return false;
                break;
            case 'f': o.entree = optarg; break;
            case formatLong: o.format = optarg; break;
            case 't':
                o.livreDonne = true;
                if (lireGenre(optarg, o.genre, o.livre)) break;
                message = "dire: -t veut " + voxcat::genresConnus() + ", pas « " + optarg + " »\n";
                return false;
            case lexique: o.lexique = optarg; break;
            case motsLong: {
                voxcat::FormatMots f;
                o.mots = optarg;
                if (voxcat::formatMotsDuNom(o.mots, f)) break;
                message = std::string("dire: --mots veut un fichier .srt, .vtt ou .json, pas « ") + optarg + " »\n";
                return false;
            }
            case vitesse:
                if (!lireReglage("--vitesse", optarg, voxcat::vitesseMin, voxcat::vitesseMax, r.vitesse, message))
                    return false;
                break;
            case hauteur:
                if (!lireReglage("--hauteur", optarg, voxcat::hauteurMin, voxcat::hauteurMax, r.hauteur, message))
                    return false;
                break;
            case volume:
                if (!lireReglage("--volume", optarg, voxcat::volumeMin, voxcat::volumeMax, r.volume, message))
                    return false;
                break;
            case monotone: r.monotone = true; break;
            case reprendre: o.reprendre = true; break;
            case 'h': aide = true; return true;
            default: return false;
        }
    }
    // The words left are the text, but for one alone that names a file
    // that can be read (or -): scripts written for the file keep working.
    const int mots = argc - optind;
    if (mots == 0) return true;
    if (!o.entree.empty()) return false;
    if (mots == 1 && (!std::strcmp(argv[optind], "-") || lisible(argv[optind]))) {
        o.entree = argv[optind];
        return true;
    }
    for (int i = optind; i < argc; ++i) o.texte += std::string(i > optind ? " " : "") + argv[i];
    o.avecTexte = true;
    return true;
}

const char* const ligneUsage =
    "usage: dire [-v VOIX] [-o SORTIE] [--format FORMAT] [--vitesse 0.5-4] [--hauteur 0.5-2] [--volume 0-2]"
    " [--monotone] [-f FICHIER | FICHIER | MOTS...]\n";

int usage() {
    std::fputs(ligneUsage, stderr);
    return 2;
}

// -h, --help: the usage line and every option, on standard output.
int aide() {
    std::fputs(ligneUsage, stdout);
    const std::string options =
        "Dit à voix haute le texte français des MOTS, de FICHIER ou de l'entrée standard,\n"
        "ou en écrit le son avec -o. Un seul mot qui nomme un fichier lisible est ce fichier.\n"
        "\n"
        "  -v, --voix VOIX      la voix : son nom (les vôtres, puis les installées) ou son dossier\n"
        "                       (par défaut $VOXCAT_VOIX, sinon la voix par défaut)\n"
        "  --voix               seule : les voix par leur nom, où elles sont, et pourquoi l'une\n"
        "                       ne peut pas parler\n"
        "  -f, --fichier FICHIER  le texte à lire, - pour l'entrée standard\n"
        "  -o SORTIE            où écrire le son, - pour la sortie standard (sans -o : le son est\n"
        "                       joué sur la sortie son par défaut, PulseAudio ou PipeWire)\n"
        "  --format FORMAT      le format, quel que soit le nom de SORTIE (" + voxcat::formatsConnus() + ")\n"
        "  --vitesse F          de 0.5 à 4 (1 par défaut) : 2 dit en deux fois moins de temps\n"
        "  --hauteur F          de 0.5 à 2 (1 par défaut) : un facteur sur la hauteur de la voix\n"
        "  --volume F           de 0 à 2 (1 par défaut) : un facteur sur l'amplitude\n"
        "  --monotone           sans intonation : la hauteur propre de la voix\n"
        "  -t, --type TYPE      epub, html, markdown, texte ou ssml (par défaut : selon l'extension\n"
        "                       du fichier, .epub, .html, .xhtml, .md, et SSML quand le texte\n"
        "                       commence par <speak) ; d'un EPUB, chaque chapitre à son tour\n"
        "  --lexique FICHIER    des prononciations (un mot, une tabulation, comment le dire), après\n"
        "                       celles de ~/.config/voxcat/lexique.txt, qu'elles remplacent\n"
        "  --mots FICHIER       le début et la fin de chaque mot dans le son, en sous-titres (.srt,\n"
        "                       .vtt) ou en JSON (.json)\n"
        "  -h, --help           cette aide\n"
        "\n"
        "Statut : 0 quand le son est écrit ou joué, 1 quand il ne l'est pas (texte sans rien à dire,\n"
        "unité ou fichier illisible, pas de serveur de son), 2 pour une ligne de commande fausse ;\n"
        "Ctrl-C arrête le son à l'instant.\n";
    std::fputs(options.c_str(), stdout);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier("(sortie standard)", std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

// The format -f names, else the output's extension; false with the message.
bool choisirFormat(const Options& o, voxcat::FormatSon& format, std::string& message) {
    if (o.format.empty() ? voxcat::formatDeSortie(o.sortie, format) : voxcat::formatDuNom(o.format, format))
        return true;
    message = o.format.empty() ? "dire: " + o.sortie + " : extension inconnue" : "dire: format inconnu « " + o.format + " »";
    message += " (formats connus : " + voxcat::formatsConnus() + ")\n";
    return false;
}

// UTF-16 and UTF-32 with their mark are decoded; one that is not what its mark says is EILSEQ.
bool lireTexte(const std::string& entree, std::string& texte) {
    if (!(entree.empty() || entree == "-" ? voxcat::lireTout(stdin, texte) : voxcat::lireEntier(entree, texte)))
        return false;
    std::string raison;
    if (voxcat::decoderTexte(texte, raison)) return true;
    errno = EILSEQ;
    return false;
}

// French text that is not UTF-8 is Latin-1 (speech-dispatcher recodes to it
// for a language it does not know): each byte is its own code point.
std::string depuisLatin1(const std::string& s) {
    std::string u;
    for (unsigned char c : s) {
        if (c < 0x80) {
            u += static_cast<char>(c);
        } else {
            u += static_cast<char>(0xc0 | (c >> 6));
            u += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return u;
}

// Share done and time left on standard error, when it is a terminal, from
// the first piece on, then at most twice a second; effacer takes the line away.
class Progression {
public:
    Progression() : terminal_(isatty(STDERR_FILENO)), debut_(maintenant()) {}
    void montrer(double fait) {
        fait = avant_ + part_ * fait;
        if (!terminal_ || fait <= 0) return;
        const double t = maintenant();
        if (montre_ && t - dernier_ < 0.5) return;
        dernier_ = t;
        const long reste = std::lround((t - debut_) * (1 - fait) / fait);
        char chapitre[48] = "";
        if (chapitres_ > 1) std::snprintf(chapitre, sizeof chapitre, "chapitre %zu/%zu, ", chapitre_ + 1, chapitres_);
        std::fprintf(stderr, "\rdire : %s%3d %%, encore %ld min %02ld s ", chapitre, static_cast<int>(fait * 100),
                     reste / 60, reste % 60);
        montre_ = true;
    }
    void effacer() {
        if (montre_) std::fputs("\r                                                   \r", stderr);
        montre_ = false;
    }
    // A book: chapter i of n is said, avant the share of the book before it, part its own.
    void chapitre(std::size_t i, std::size_t n, double avant, double part) {
        chapitre_ = i;
        chapitres_ = n;
        avant_ = avant;
        part_ = part;
    }

private:
    static double maintenant() {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec + ts.tv_nsec * 1e-9;
    }
    bool terminal_, montre_ = false;
    double debut_, dernier_ = 0;
    std::size_t chapitre_ = 0, chapitres_ = 1;
    double avant_ = 0, part_ = 1;
};

// --mots: the words said, placed in the samples said since dire began (the
// chapters of a book one after another), and their file.
std::vector<voxcat::MotDit> motsDits;
std::size_t echantillonsDits = 0;
std::string fichierMots;

bool ecrireMotsDits(std::string& message) {
    voxcat::FormatMots f;
    voxcat::formatMotsDuNom(fichierMots, f);
    const std::string texte = voxcat::ecrireMots(motsDits, f);
    voxcat::SortieFichier s;
    if (s.ouvrir(fichierMots) && s.ecrire(texte.data(), texte.size()) && s.finir()) return true;
    message = voxcat::messageFichier(fichierMots, s.raison()) + "\n";
    return false;
}

// The text respelled, rendered from the voice and given its prosody piece by
// piece, each piece handed to ecrire as it is done; false with the message.
using Ecrire = std::function<bool(const std::int16_t*, std::size_t, std::string&)>;
bool parler(const std::string& texte, const voxcat::VoixEnMemoire& voix, const voxcat::Reglages& reglages,
            const voxcat::Diction& diction, const Ecrire& ecrireSon, std::string& message, Progression* suivi = nullptr) {
    Progression locale;
    Progression& progression = suivi ? *suivi : locale;
    voxcat::Faute faute;
    std::string erreur;
    bool ecrit = true;
    voxcat::Diction d = diction;
    const std::size_t avant = echantillonsDits;
    if (!fichierMots.empty())
        d.mot = [&](const voxcat::MotDit& m) { motsDits.push_back({m.debut + avant, m.fin + avant, m.texte}); };
    const bool dit = voxcat::direDocument(
        voix, voxcat::estUtf8(texte) ? texte : depuisLatin1(texte), reglages,
        [&](const std::vector<std::int16_t>& son, double fait) {
            ecrit = ecrireSon(son.data(), son.size(), message);
            echantillonsDits += son.size();
            progression.montrer(fait);
            return ecrit;
        },
        erreur, &faute, d);
    progression.effacer();
    if (!dit) message = faute.genre != voxcat::Faute::aucune ? voxcat::messageFaute(faute) : "dire: " + erreur + "\n";
    return dit && ecrit && (fichierMots.empty() || ecrireMotsDits(message));
}

// The lexicons, the user's and -t's kind of text; a lexicon that cannot be
// read is an error, its lines that break the rules only a warning.
bool choisirLexique(const Options& o, voxcat::Diction& d) {
    d.genre = o.genre;
    std::string erreurs;
    auto lexique = voxcat::lexiqueParDefaut(erreurs);
    if (!o.lexique.empty()) {
        auto l = std::make_shared<voxcat::Lexique>(*lexique);
        if (!l->charger(o.lexique, erreurs)) {
            std::fprintf(stderr, "dire: %s", erreurs.c_str());
            return false;
        }
        lexique = l;
    }
    if (!erreurs.empty()) std::fprintf(stderr, "dire: lignes passées :\n%s", erreurs.c_str());
    d.lexique = lexique;
    return true;
}

// A chapter with no word at all (a page of pictures): passed over.
bool sansMots(const std::string& t) {
    for (unsigned char c : t)
        if (std::isalnum(c) || c >= 0x80) return false;
    return true;
}

// What a book's output does around each chapter: debut is told its number
// among those said (from 0; a chapter with no word is not one) and itself
// (passer: it is not to be said again), fin that it is said;
// false with the message stops the book.
struct Chapitrage {
    std::function<bool(std::size_t, const voxcat::Chapitre&, bool& passer, std::string&)> debut;
    std::function<bool(std::string&)> fin;
};

// Each chapter of the book said in turn through parler, each a text of its
// own; false with the message.
bool direLivre(voxcat::Livre& livre, const voxcat::VoixEnMemoire& voix, const voxcat::Reglages& r,
               const voxcat::Diction& diction, const Ecrire& ecrire, std::string& message,
               const Chapitrage* chapitrage = nullptr) {
    Progression progression;
    const std::size_t n = livre.chapitres();
    std::size_t numero = 0;
    for (std::size_t i = 0; i < n; ++i) {
        voxcat::Chapitre c;
        std::string erreur;
        if (!livre.lire(i, c, erreur)) {
            message = "dire: " + erreur + "\n";
            return false;
        }
        if (n > 1 && sansMots(c.texte)) continue;
        if (c.titre.empty()) c.titre = "Chapitre " + std::to_string(i + 1);
        progression.chapitre(i, n, static_cast<double>(i) / n, 1.0 / n);
        bool passer = false;
        if (chapitrage && !chapitrage->debut(numero++, c, passer, message)) return false;
        if (passer) continue;
        if (!parler(c.texte, voix, r, diction, ecrire, message, &progression)) return false;
        if (chapitrage && !chapitrage->fin(message)) return false;
    }
    return true;
}

// The book as an audiobook: each chapter a file of its own as it is said,
// then the playlist or the one file with its chapter marks and tags
// (LivreAudio); false with the message.
bool ecrireLivre(voxcat::Livre& livre, const Options& o, voxcat::FormatSon format, const std::string& identite,
                 const voxcat::VoixEnMemoire& voix, const voxcat::Diction& diction, std::string& message) {
    voxcat::LivreAudio audio;
    if (!audio.ouvrir(o.sortie, format, {livre.titre(), livre.auteur()}, identite, o.reprendre, message)) return false;
    Chapitrage chapitrage;
    chapitrage.debut = [&](std::size_t i, const voxcat::Chapitre& c, bool& passer, std::string& m) {
        passer = o.reprendre && audio.dejaFait(i, c.titre);
        return passer || audio.commencer(i, c.titre, m);
    };
    chapitrage.fin = [&](std::string& m) { return audio.finirChapitre(m); };
    const Ecrire ecrire = [&](const std::int16_t* s, std::size_t n, std::string& m) { return audio.ecrire(s, n, m); };
    return direLivre(livre, voix, o.reglages, diction, ecrire, message, &chapitrage) && audio.finir(message);
}

// The voices by name, where they lie, and those that cannot speak.
int montrerVoix() {
    const std::string liste = voxcat::presenterVoix(voxcat::listerVoix());
    if (std::fwrite(liste.data(), 1, liste.size(), stdout) != liste.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier("-", std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}

// The voice to speak with, or false with why none can.
bool choisirVoix(const std::string& demandee, std::string& dossier, std::string& message) {
    const voxcat::VoixTrouvee v = demandee.empty() ? voxcat::chercherVoixParDefaut() : voxcat::chercherVoix(demandee);
    if (v.lieu == voxcat::LieuVoix::inconnue) {
        message = "dire: " + v.nom + " n'est ni un dossier ni le nom d'une voix (dire --voix les montre)\n";
        return false;
    }
    if (!v.defaut.empty()) {
        message = "dire: la voix " + v.nom + " est inutilisable : " + v.defaut + ", dans " + v.dossier + "\n";
        return false;
    }
    dossier = v.dossier;
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Alone, the voice option asks for the list.
    if (argc == 2 && !std::strcmp(argv[1], "--voix")) return montrerVoix();
    Options o;
    std::string message;
    voxcat::FormatSon format = voxcat::FormatSon::wav;
    bool demandeAide = false;
    if (!lireOptions(argc, argv, o, message, demandeAide)) {
        if (message.empty()) return usage();
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    if (demandeAide) return aide();
    voxcat::FormatLivre formatLivre;
    const bool m4b = !o.sortie.empty() && voxcat::formatLivreDeSortie(o.sortie, formatLivre) &&
                     formatLivre == voxcat::FormatLivre::m4b && o.format.empty();
    if (!m4b && !choisirFormat(o, format, message)) {
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    // A reader of standard output that goes away is a failed write, not a
    // death in the middle of a file; dire then ends as that signal would.
    std::signal(SIGPIPE, SIG_IGN);
    // Played aloud, a signal stops the sound at once before it ends dire.
    voxcat::Ecoute ecoute;
    if (o.sortie.empty()) voxcat::Ecoute::arreterSurSignal(ecoute);
    voxcat::surveillerSignaux();
    voxcat::garderLesTampons();
    // libespeak-ng starts a thread of its own. Started while the signals that
    // end dire are blocked, it keeps them blocked, so that they reach this
    // thread alone, which removes what it was writing before it ends.
    {
        sigset_t fin, avant;
        sigemptyset(&fin);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2}) sigaddset(&fin, s);
        pthread_sigmask(SIG_BLOCK, &fin, &avant);
        std::string paires, erreur;
        voxcat::epeler("", paires, erreur);  // a failure to start is reported when the text is said
        pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    }

    std::string texte;
    const std::string nomEntree = o.entree.empty() ? "-" : o.entree;
    struct stat entree;
    const bool entreeConnue = nomEntree == "-" ? fstat(STDIN_FILENO, &entree) == 0 : stat(nomEntree.c_str(), &entree) == 0;
    // The form -t names, else the file's extension; words and standard input are text.
    const voxcat::GenreLivre genreLivre =
        o.livreDonne ? o.livre : o.avecTexte || nomEntree == "-" ? voxcat::GenreLivre::texte : voxcat::genreDuFichier(nomEntree);
    voxcat::Livre livre;
    if (o.avecTexte) {
        texte = o.texte;
    } else if (genreLivre != voxcat::GenreLivre::epub && !lireTexte(o.entree, texte)) {
        std::fprintf(stderr, "%s\n", voxcat::messageFichier(nomEntree, std::strerror(errno)).c_str());
        return EXIT_FAILURE;
    }
    if (!(genreLivre == voxcat::GenreLivre::epub && nomEntree != "-" ? livre.ouvrirEpub(nomEntree, message)
                                                                       : livre.ouvrir(std::move(texte), genreLivre, nomEntree, message))) {
        std::fprintf(stderr, "dire: %s\n", message.c_str());
        return EXIT_FAILURE;
    }
    std::string dossierVoix;
    if (!choisirVoix(o.voix, dossierVoix, message)) {
        std::fputs(message.c_str(), stderr);
        return EXIT_FAILURE;
    }
    voxcat::Diction diction;
    if (!choisirLexique(o, diction)) return EXIT_FAILURE;
    fichierMots = o.mots;
    if (genreLivre != voxcat::GenreLivre::texte && genreLivre != voxcat::GenreLivre::ssml)
        diction.genre = voxcat::GenreTexte::texte;
    voxcat::VoixEnMemoire voix;
    voxcat::Faute faute;
    // A sentence calls for a few units of the 677: each read when first needed.
    if (!voix.charger(dossierVoix, faute, true)) {
        std::fputs(((faute.genre == voxcat::Faute::voix ? "dire: " : "") + voxcat::messageFaute(faute)).c_str(), stderr);
        return EXIT_FAILURE;
    }
    if (o.sortie.empty()) {
        if (!ecoute.ouvrir("dire", message)) {
            std::fprintf(stderr,
                         "dire: aucun serveur de son ne répond (PulseAudio ou PipeWire) : %s ; -o FICHIER écrit le son "
                         "dans un fichier, -o - sur la sortie standard\n",
                         message.c_str());
            return EXIT_FAILURE;
        }
        const Ecrire jouer = [&](const std::int16_t* s, std::size_t n, std::string& m) { return ecoute.ecrire(s, n, m); };
        if (direLivre(livre, voix, o.reglages, diction, jouer, message) && ecoute.finir(message)) return EXIT_SUCCESS;
        if (!message.empty() && message.back() != '\n') message = "dire: " + message + "\n";
        std::fputs(message.c_str(), stderr);
        return EXIT_FAILURE;
    }
    // A directory, an MP4 book, or a book of chapters into a format that marks them.
    const bool dossier = o.sortie != "-" && voxcat::estDossier(o.sortie);
    if (dossier || m4b ||
        (livre.chapitres() > 1 && o.format.empty() && voxcat::formatLivreDeSortie(o.sortie, formatLivre))) {
        const std::string identite = "dire\n" + nomEntree + "\n" + std::to_string(entreeConnue ? entree.st_size : 0) +
                                     " " + std::to_string(entreeConnue ? entree.st_mtime : 0) + "\n" + dossierVoix +
                                     "\n" + std::to_string(o.reglages.vitesse) + " " + std::to_string(o.reglages.hauteur) +
                                     " " + std::to_string(o.reglages.volume) + " " + std::to_string(o.reglages.monotone) +
                                     "\n" + std::to_string(static_cast<int>(genreLivre)) + " " + o.lexique + "\n";
        if (ecrireLivre(livre, o, format, identite, voix, diction, message)) return EXIT_SUCCESS;
        if (!message.empty() && message.back() != '\n') message += '\n';
        std::fputs(message.c_str(), stderr);
        return EXIT_FAILURE;
    }
    voxcat::SortieSon sortie;
    bool ok = sortie.ouvrir(o.sortie, format, entreeConnue && !o.avecTexte && S_ISREG(entree.st_mode) ? &entree : nullptr,
                            message);
    const Ecrire ecrire = [&](const std::int16_t* s, std::size_t n, std::string& m) { return sortie.ecrire(s, n, m); };
    ok = ok && direLivre(livre, voix, o.reglages, diction, ecrire, message) && sortie.finir(message);
    if (ok) return EXIT_SUCCESS;
    if (sortie.auditeurParti()) {
        sortie.abandonner();
        std::signal(SIGPIPE, SIG_DFL);
        raise(SIGPIPE);
    }
    if (!message.empty() && message.back() != '\n') message += '\n';
    std::fputs(message.c_str(), stderr);
    return EXIT_FAILURE;
}
