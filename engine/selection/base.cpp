// SPDX-License-Identifier: GPL-3.0-or-later
// The database's two files: the index written and read with every check, the recordings as FLAC streams.
#include "base.h"

#include <FLAC/stream_encoder.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "faute.h"
#include "fichier.h"
#include "octets.h"

namespace voxcat {

namespace {

// Stores a voice's recordings as a little-endian binary index beside a file of FLAC streams laid
// end to end, and reads them back. ecrireBase writes the streams, then the index made by
// ecrireIndex; chargerBase reads that index through lireIndex, which accepts it only if it
// accounts for the exact size of the streams file. With a base loaded, lireExtrait finds a
// recording by its byte offset and decodes a span of it through callbacks given to libsndfile, and
// lireEnregistrement uses it for a whole recording as floats. coderFlac makes a single stream in
// memory.
const std::string ligneVersion = "voxcat-base ";
// An 8-byte offset and six 4-byte fields: 32 bytes. lireIndex multiplies by this to check its
// counts, so it must follow what ecrireIndex writes.
constexpr std::size_t octetsEnregistrement = 8 + 6 * 4;
// Two bytes of name, one of flags, one of padding, four each for debut and fin, then 4-byte
// floats: two f0, two niveau and two cepstra. That makes 28 + 8 * dimensionCepstre bytes.
constexpr std::size_t octetsPhone = 2 + 1 + 1 + 4 + 4 + 4 * (2 + 2 + 2 * dimensionCepstre);

// What an index may say of its recordings before any is decoded: a
// recording is a sentence or a prompt (the natural voice's longest lasts 71
// s), a phone a fraction of a second (its longest 0.63 s, pauses included),
// and FLAC codes speech at a few samples per byte (the natural voice's 1.3):
// 64 bounds what base.sons can decode to by its own size.
constexpr double maxSecondesEnregistrement = 300;
constexpr double maxSecondesPhone = 10;
constexpr std::uint64_t maxEchantillonsParOctet = 64;

// Fixed fields at p, where the bytes are known to be there: one load each
// on a little-endian machine, byte by byte elsewhere.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
template <typename T>
T champ(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void champsReels(const unsigned char* p, float* v, std::size_t n) { std::memcpy(v, p, 4 * n); }
#else
template <typename T>
T champ(const unsigned char* p) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k) v |= static_cast<std::uint64_t>(p[k]) << (8 * k);
    return static_cast<T>(v);
}
void champsReels(const unsigned char* p, float* v, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
        const auto b = champ<std::uint32_t>(p + 4 * k);
        std::memcpy(&v[k], &b, 4);
    }
}
#endif

// A FLAC stream written in memory by libFLAC, which goes back to its start
// at the end to complete the stream's header.
struct Ecrit {
    std::string octets;
    std::uint64_t position = 0;
};

FLAC__StreamEncoderWriteStatus ecrireFlac(const FLAC__StreamEncoder*, const FLAC__byte o[], std::size_t n, std::uint32_t,
                                          std::uint32_t, void* v) {
    Ecrit& e = *static_cast<Ecrit*>(v);
    if (e.octets.size() < e.position + n) e.octets.resize(e.position + n);
    std::memcpy(&e.octets[e.position], o, n);
    e.position += n;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
FLAC__StreamEncoderSeekStatus allerFlac(const FLAC__StreamEncoder*, FLAC__uint64 position, void* v) {
    Ecrit& e = *static_cast<Ecrit*>(v);
    if (position > e.octets.size()) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    e.position = position;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}
FLAC__StreamEncoderTellStatus ouFlac(const FLAC__StreamEncoder*, FLAC__uint64* position, void* v) {
    *position = static_cast<Ecrit*>(v)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

// One recording's FLAC stream read in place in base.sons, only the bytes
// libFLAC asks for: a seek reads a few frames, not the whole stream.
struct Flux {
    // Borrowed: lireExtrait opens and closes it.
    int fd;
    // Where the stream starts in the file; position counts from here, not from the start of the
    // file.
    std::uint64_t octet;
    sf_count_t octets;
    sf_count_t position = 0;
};

sf_count_t fTaille(void* f) { return static_cast<Flux*>(f)->octets; }
// Held between 0 and the stream's length, so that fLire never computes a negative remainder.
sf_count_t fChercher(sf_count_t decalage, int depuis, void* f) {
    auto* x = static_cast<Flux*>(f);
    const sf_count_t base = depuis == SEEK_CUR ? x->position : depuis == SEEK_END ? x->octets : 0;
    x->position = std::clamp<sf_count_t>(base + decalage, 0, x->octets);
    return x->position;
}
// Cut at the stream's end, so the next recording's bytes are never served: with octets at 1000 and
// position at 900, a request for 400 reads at most 100, from file offset octet + 900. A failed
// read returns 0 like the end of the stream; lireExtrait notices it by the frames it lacks.
sf_count_t fLire(void* p, sf_count_t n, void* f) {
    auto* x = static_cast<Flux*>(f);
    n = std::min(n, x->octets - x->position);
    if (n <= 0) return 0;
    const ssize_t lus = ::pread(x->fd, p, static_cast<std::size_t>(n), static_cast<off_t>(x->octet + x->position));
    if (lus <= 0) return 0;
    x->position += lus;
    return lus;
}
sf_count_t fEcrire(const void*, sf_count_t, void*) { return 0; }
sf_count_t fOu(void* f) { return static_cast<Flux*>(f)->position; }
SF_VIRTUAL_IO fluxVirtuel{fTaille, fChercher, fLire, fEcrire, fOu};

}  // namespace

// A linear search: the first of equal names wins, and -1 means none.
int BaseVoix::numero(const std::string& nom) const {
    for (std::size_t k = 0; k < noms.size(); ++k)
        if (noms[k] == nom) return static_cast<int>(k);
    return -1;
}

std::string ecrireIndex(const BaseVoix& b) {
    std::string o = ligneVersion + std::to_string(versionBase) + "\n";
    ajouterEntier(o, static_cast<std::uint32_t>(b.frequence), 4);
    ajouterReel(o, b.gain);
    ajouterEntier(o, b.noms.size(), 4);
    for (const auto& n : b.noms) {
        ajouterEntier(o, n.size(), 1);
        o += n;
    }
    ajouterEntier(o, b.enregistrements.size(), 4);
    ajouterEntier(o, b.phones.size(), 4);
    ajouterEntier(o, b.marques.size(), 4);
    for (const auto& r : b.enregistrements) {
        ajouterEntier(o, r.octet, 8);
        for (std::uint32_t v : {r.octets, r.echantillons, r.premierPhone, r.phones, r.premiereMarque, r.marques})
            ajouterEntier(o, v, 4);
    }
    for (const auto& p : b.phones) {
        ajouterEntier(o, p.nom, 2);
        ajouterEntier(o, p.drapeaux, 1);
        ajouterEntier(o, 0, 1);
        ajouterEntier(o, p.debut, 4);
        ajouterEntier(o, p.fin, 4);
        for (int c = 0; c < 2; ++c) ajouterReel(o, p.f0[c]);
        for (int c = 0; c < 2; ++c) ajouterReel(o, p.niveau[c]);
        for (int c = 0; c < 2; ++c)
            for (float v : p.cepstre[c]) ajouterReel(o, v);
    }
    for (std::uint32_t m : b.marques) ajouterEntier(o, m, 4);
    return o;
}

bool lireIndex(const std::string& octets, std::uint64_t tailleSons, BaseVoix& b, std::string& raison) {
    b = BaseVoix{};
    const auto fin = octets.find('\n');
    if (octets.compare(0, ligneVersion.size(), ligneVersion) != 0 || fin == std::string::npos || fin > 32) {
        raison = "pas un index de base de sons";
        return false;
    }
    const std::string version = octets.substr(ligneVersion.size(), fin - ligneVersion.size());
    if (version != std::to_string(versionBase)) {
        raison = "version " + version + " inconnue (celle-ci lit la " + std::to_string(versionBase) + ")";
        return false;
    }
    LectureOctets l{octets, fin + 1};
    const auto tronque = [&] {
        raison = "tronqué";
        return false;
    };
    b.frequence = static_cast<int>(l.entier(4));
    b.gain = l.reel();
    const std::uint64_t nbNoms = l.entier(4);
    if (!l.ok) return tronque();
    if (b.frequence < 8000 || b.frequence > 96000 || !std::isfinite(b.gain) || b.gain <= 0 || b.gain > 100) {
        raison = "fréquence ou gain hors des bornes";
        return false;
    }
    if (nbNoms > l.reste() || nbNoms > 0xFFFF) return tronque();
    for (std::uint64_t k = 0; k < nbNoms; ++k) {
        const auto n = static_cast<std::size_t>(l.entier(1));
        if (!l.ok || l.reste() < n) return tronque();
        b.noms.push_back(octets.substr(l.i, n));
        l.i += n;
    }
    const std::uint64_t nbEnr = l.entier(4), nbPhones = l.entier(4), nbMarques = l.entier(4);
    if (!l.ok) return tronque();
    // The counts must account for exactly the bytes that follow.
    const std::uint64_t attendu = nbEnr * octetsEnregistrement + nbPhones * octetsPhone + nbMarques * 4;
    if (attendu != l.reste()) {
        raison = attendu > l.reste() ? "tronqué" : "des octets en trop après l'index";
        return false;
    }
    b.enregistrements.resize(nbEnr);
    b.phones.resize(nbPhones);
    b.marques.resize(nbMarques);
    // Every byte is there (the count above): the fields are read in place.
    const auto* q = reinterpret_cast<const unsigned char*>(octets.data()) + l.i;
    for (auto& r : b.enregistrements) {
        r.octet = champ<std::uint64_t>(q);
        r.octets = champ<std::uint32_t>(q + 8);
        r.echantillons = champ<std::uint32_t>(q + 12);
        r.premierPhone = champ<std::uint32_t>(q + 16);
        r.phones = champ<std::uint32_t>(q + 20);
        r.premiereMarque = champ<std::uint32_t>(q + 24);
        r.marques = champ<std::uint32_t>(q + 28);
        q += octetsEnregistrement;
    }
    // name u16, flags u8, a zero byte, start and end u32, then 28 floats: F0, level, the two cepstra
    for (auto& p : b.phones) {
        p.nom = champ<std::uint16_t>(q);
        p.drapeaux = q[2];
        p.debut = champ<std::uint32_t>(q + 4);
        p.fin = champ<std::uint32_t>(q + 8);
        champsReels(q + 12, p.f0, 2);
        champsReels(q + 20, p.niveau, 2);
        champsReels(q + 28, p.cepstre[0], dimensionCepstre);
        champsReels(q + 28 + 4 * dimensionCepstre, p.cepstre[1], dimensionCepstre);
        q += octetsPhone;
    }
    for (auto& m : b.marques) {
        m = champ<std::uint32_t>(q);
        q += 4;
    }

    // Everything a reader will index by stays inside what it indexes.
    std::uint64_t octet = 0, phone = 0, marque = 0;
    for (std::size_t k = 0; k < b.enregistrements.size(); ++k) {
        const auto& r = b.enregistrements[k];
        const std::string quel = "l'enregistrement " + std::to_string(k);
        if (r.octet != octet || r.octets == 0 || r.octet + r.octets > tailleSons) {
            raison = quel + " sort de " + fichierSons;
            return false;
        }
        if (r.echantillons > maxSecondesEnregistrement * b.frequence ||
            r.echantillons > maxEchantillonsParOctet * static_cast<std::uint64_t>(r.octets)) {
            char chiffres[200];
            std::snprintf(chiffres, sizeof chiffres,
                          " : %u échantillons (%.0f s) dans %u octets, plus qu'un enregistrement n'en tient "
                          "(%.0f s, %llu échantillons par octet)",
                          r.echantillons, static_cast<double>(r.echantillons) / b.frequence, r.octets,
                          maxSecondesEnregistrement, static_cast<unsigned long long>(maxEchantillonsParOctet));
            raison = quel + chiffres;
            return false;
        }
        if (r.premierPhone != phone || r.phones == 0 || r.premierPhone + static_cast<std::uint64_t>(r.phones) > nbPhones ||
            r.premiereMarque != marque || r.premiereMarque + static_cast<std::uint64_t>(r.marques) > nbMarques ||
            r.echantillons == 0) {
            raison = quel + " : ses phonèmes ou ses marques ne suivent pas";
            return false;
        }
        for (std::uint32_t i = r.premierPhone; i < r.premierPhone + r.phones; ++i) {
            const PhoneBase& p = b.phones[i];
            bool bon = p.nom < b.noms.size() && p.debut <= p.fin && p.fin <= r.echantillons &&
                       p.fin - p.debut <= maxSecondesPhone * b.frequence &&
                       (i == r.premierPhone || p.debut >= b.phones[i - 1].debut);
            // A comparison that holds is never NaN or infinite: each number
            // checked by one, the cepstra all at once.
            for (int c = 0; c < 2; ++c)
                bon = bon && p.f0[c] >= 0 && p.f0[c] < 2000 && std::fabs(p.niveau[c]) < 1000;
            int finis = 0;
            for (const auto& cepstre : p.cepstre)
                for (float v : cepstre) finis += std::fabs(v) < 1e4f;
            bon = bon && finis == 2 * dimensionCepstre;
            if (!bon) {
                raison = "le phonème " + std::to_string(i) + " sort de " + quel;
                return false;
            }
        }
        for (std::uint32_t i = r.premiereMarque; i < r.premiereMarque + r.marques; ++i)
            if (b.marques[i] >= r.echantillons || (i > r.premiereMarque && b.marques[i] <= b.marques[i - 1])) {
                raison = "la marque " + std::to_string(i) + " sort de " + quel;
                return false;
            }
        octet += r.octets;
        phone += r.phones;
        marque += r.marques;
    }
    if (octet != tailleSons || phone != nbPhones || marque != nbMarques) {
        raison = octet != tailleSons ? std::string(fichierSons) + " ne correspond pas à l'index"
                                     : "des phonèmes ou des marques hors de tout enregistrement";
        return false;
    }
    return true;
}

// With both files absent it succeeds and leaves the base empty; with only one of them it fails and
// names the absent one.
bool chargerBase(const std::string& dossier, BaseVoix& base, std::string& erreur) {
    base = BaseVoix{};
    const std::string index = dossier + "/" + fichierIndex, sons = dossier + "/" + fichierSons;
    struct stat ss;
    const bool aSons = ::stat(sons.c_str(), &ss) == 0;
    std::string octets, raison;
    // The stat above may have left ENOENT behind, which would be mistaken for an absent index.
    errno = 0;
    if (!lireFichierVoix(index, maxOctetsIndex, octets, raison)) {
        if (errno == ENOENT && !aSons) return true;  // a voice of units only
        erreur = messageFichier(index, errno == ENOENT ? "absent" : raison);
        return false;
    }
    if (!aSons || !S_ISREG(ss.st_mode)) {
        erreur = messageFichier(sons, aSons ? "pas un fichier ordinaire" : "absent");
        return false;
    }
    if (!lireIndex(octets, static_cast<std::uint64_t>(ss.st_size), base, raison)) {
        base = BaseVoix{};
        erreur = messageFichier(index, raison);
        return false;
    }
    // Set only after lireIndex, which begins by resetting the whole base.
    base.dossier = dossier;
    return true;
}

// The span is half-open: debut 100 and fin 400 give 300 samples. Equal bounds succeed with an
// empty son, provided the stream opens and agrees with the index.
bool lireExtrait(const BaseVoix& base, std::size_t i, std::uint32_t debut, std::uint32_t fin,
                 std::vector<std::int16_t>& son, std::string& erreur) {
    son.clear();
    const std::string nom = base.dossier + "/" + fichierSons;
    // i is tested first, because the last test indexes with it.
    if (i >= base.enregistrements.size() || debut > fin || fin > base.enregistrements[i].echantillons) {
        erreur = messageFichier(nom, "pas d'extrait " + std::to_string(debut) + "-" + std::to_string(fin) +
                                         " dans l'enregistrement " + std::to_string(i));
        return false;
    }
    const EnregistrementBase& r = base.enregistrements[i];
    // Never waiting on what is not a regular file.
    const int fd = ::open(nom.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < r.octet + r.octets) {
        if (fd >= 0) ::close(fd);
        erreur = messageFichier(nom, "illisible");
        return false;
    }
    Flux flux{fd, r.octet, static_cast<sf_count_t>(r.octets)};
    // libsndfile wants format at zero when it opens a stream for reading, and fills the rest in
    // itself.
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&fluxVirtuel, SFM_READ, &info, &flux);
    // The stream must agree with the index on channels, rate and length before a sample is taken.
    // sf_seek returns the position reached, or -1, so anything but debut is a failure.
    bool bon = f && info.channels == 1 && info.samplerate == base.frequence && info.frames == r.echantillons &&
               (debut == 0 || sf_seek(f, debut, SEEK_SET) == debut);
    if (bon) {
        son.resize(fin - debut);
        const auto n = static_cast<sf_count_t>(son.size());
        bon = n == 0 || sf_readf_short(f, son.data(), n) == n;
    }
    // Closed before flux goes out of scope. libsndfile knows only the callbacks, so the descriptor
    // has to be closed separately.
    if (f) sf_close(f);
    ::close(fd);
    if (!bon) {
        son.clear();
        erreur = messageFichier(nom, "l'enregistrement " + std::to_string(i) + " ne se décode pas comme l'index le dit");
        return false;
    }
    return true;
}

bool lireEnregistrement(const BaseVoix& base, std::size_t i, std::vector<float>& son, std::string& erreur) {
    son.clear();
    std::vector<std::int16_t> x;
    // An i out of range is passed on with an empty span, so that lireExtrait refuses it with its
    // own message.
    if (!lireExtrait(base, i, 0, i < base.enregistrements.size() ? base.enregistrements[i].echantillons : 0, x, erreur))
        return false;
    son.resize(x.size());
    for (std::size_t k = 0; k < x.size(); ++k) son[k] = base.amplitude(x[k]);
    return true;
}

bool coderFlac(const std::vector<std::int16_t>& x, int frequence, std::string& octets, std::string& erreur) {
    FLAC__StreamEncoder* c = FLAC__stream_encoder_new();
    if (!c) {
        erreur = "FLAC : pas de mémoire";
        return false;
    }
    // libFLAC's best compression, with frames of echantillonsTrame and
    // predictors of order ordreFlac: speaking decodes a few frames at a time
    // and wastes less of the short ones, which also decode faster.
    Ecrit e;
    bool bon = FLAC__stream_encoder_set_channels(c, 1) && FLAC__stream_encoder_set_bits_per_sample(c, 16) &&
               FLAC__stream_encoder_set_sample_rate(c, static_cast<std::uint32_t>(frequence)) &&
               FLAC__stream_encoder_set_compression_level(c, 8) &&
               FLAC__stream_encoder_set_blocksize(c, echantillonsTrame) &&
               FLAC__stream_encoder_set_max_lpc_order(c, ordreFlac) &&
               FLAC__stream_encoder_init_stream(c, ecrireFlac, allerFlac, ouFlac, nullptr, &e) ==
                   FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> t(std::min<std::size_t>(x.size(), 1 << 16));
    for (std::size_t i = 0; bon && i < x.size(); i += t.size()) {
        const std::size_t n = std::min(t.size(), x.size() - i);
        std::copy_n(x.begin() + static_cast<long>(i), n, t.begin());
        bon = FLAC__stream_encoder_process_interleaved(c, t.data(), static_cast<std::uint32_t>(n));
    }
    bon = FLAC__stream_encoder_finish(c) && bon;
    FLAC__stream_encoder_delete(c);
    if (!bon) {
        erreur = "FLAC : écriture incomplète";
        return false;
    }
    octets = std::move(e.octets);
    return true;
}

bool ecrireBase(const std::string& dossier, const BaseVoix& base, const std::string& sons, std::string& erreur) {
    for (const auto& [nom, octets] : {std::pair<std::string, const std::string*>{fichierSons, &sons},
                                      {fichierIndex, nullptr}}) {
        const std::string chemin = dossier + "/" + nom;
        const std::string index = octets ? std::string() : ecrireIndex(base);
        const std::string& contenu = octets ? *octets : index;
        if (!remplacerFichier(chemin, [&](std::FILE* f) {
                return std::fwrite(contenu.data(), 1, contenu.size(), f) == contenu.size();
            })) {
            erreur = messageFichier(chemin, std::strerror(errno));
            return false;
        }
    }
    // The groups the search's acoustic target reads, from the index just written.
    return ecrireFichierAcoustique(dossier, base, erreur) && ecrireFichierProsodie(dossier, base, erreur);
}

}  // namespace voxcat
