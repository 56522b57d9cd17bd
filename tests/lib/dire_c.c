/* SPDX-License-Identifier: GPL-3.0-or-later */
/* A C program on libvoxcat alone: dire_c VOIX VITESSE TEXTE [ARRET] writes the
 * samples to standard output and each word as "DEBUT FIN MOT" to standard
 * error; with ARRET, stops after that many samples. */
#include <stdio.h>
#include <stdlib.h>
#include <voxcat/voxcat.h>

static size_t arret = (size_t)-1, dits = 0;

static int son(const int16_t *s, size_t n, void *donnee) {
    (void)donnee;
    fwrite(s, sizeof *s, n, stdout);
    dits += n;
    return dits < arret;
}

static void mot(const voxcat_mot *m, void *donnee) {
    (void)donnee;
    fprintf(stderr, "%llu %llu %s\n", (unsigned long long)m->debut, (unsigned long long)m->fin, m->mot);
}

int main(int argc, char **argv) {
    if (argc < 4) return 2;
    if (argc > 4) arret = (size_t)atol(argv[4]);
    char *erreur = NULL;
    voxcat_voix *v = voxcat_ouvrir(argv[1], &erreur);
    if (!v) {
        fprintf(stderr, "erreur: %s\n", erreur);
        voxcat_liberer(erreur);
        return 1;
    }
    if (voxcat_regler(v, atof(argv[2]), 1, 1) != 0) {
        voxcat_fermer(v);
        return 3;
    }
    const int r = voxcat_dire(v, argv[3], son, mot, NULL);
    if (r < 0) fprintf(stderr, "erreur: %s\n", voxcat_erreur(v));
    voxcat_fermer(v);
    return r < 0 ? 1 : r == 1 ? 4 : 0;
}
