/* SPDX-License-Identifier: GPL-3.0-or-later */
/* voxcat: French text to speech from voxcat's voices, for programs in C and
 * any language that calls C. Speech is 16-bit mono at VOXCAT_TAUX samples a
 * second, handed out a piece at a time as it is rendered. Build with
 * `pkg-config --cflags --libs voxcat`. */
#ifndef VOXCAT_VOXCAT_H
#define VOXCAT_VOXCAT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOXCAT_TAUX 44100

/* A voice, opened once and said with as often as wanted. One thread at a time
 * per voice; voices said with on several threads at once share the one
 * French front end, which reads one text at a time. */
typedef struct voxcat_voix voxcat_voix;

/* A word heard: its first sample and the one past its last, counted from
 * the first sample of the text said, and the word as it was said (numbers
 * as words: "douze" for 12). mot lasts as long as the call that gives it. */
typedef struct voxcat_mot {
    uint64_t debut;
    uint64_t fin;
    const char *mot;
} voxcat_mot;

/* The next samples of the speech; return 0 to stop it, anything else to go on. */
typedef int (*voxcat_recevoir_son)(const int16_t *echantillons, size_t n, void *donnee);
/* A word, once the piece that holds it is rendered: right after the samples
 * of that piece (the speed may still hold its last few periods). */
typedef void (*voxcat_recevoir_mot)(const voxcat_mot *mot, void *donnee);

/* "1.0.0" */
const char *voxcat_version(void);

/* Opens a voice by its name (the user's own, then the installed ones, as
 * `dire --voix` lists them) or by its directory (a path with a "/"); NULL
 * for the default voice. NULL on failure, with why in *erreur (when erreur
 * is not NULL), to free with voxcat_liberer. */
voxcat_voix *voxcat_ouvrir(const char *voix, char **erreur);

void voxcat_fermer(voxcat_voix *voix);

/* Speed (0.5 to 4, 2 says it in half the time), pitch (0.5 to 2) and volume
 * (0 to 2), each 1 as the voice has it. -1 for a value out of its range,
 * which leaves the settings as they were; 0 otherwise. */
int voxcat_regler(voxcat_voix *voix, double vitesse, double hauteur, double volume);

/* Says texte (UTF-8: plain French, or SSML opening with <speak>), its
 * samples to son and its words to mot (either may be NULL), donnee given
 * back to both. 0 once said whole; 1 when stopped (son returned 0, or
 * voxcat_arreter); -1 when it cannot be said, with why in voxcat_erreur. */
int voxcat_dire(voxcat_voix *voix, const char *texte, voxcat_recevoir_son son, voxcat_recevoir_mot mot,
                void *donnee);

/* Stops the speech being said with this voice where it stands; from any thread. */
void voxcat_arreter(voxcat_voix *voix);

/* Why the last voxcat_dire failed, in French; "" when it did not. */
const char *voxcat_erreur(const voxcat_voix *voix);

/* The voices by name, one a line, each "NAME\tWHERE\n" (personnelle or
 * installée), those that cannot speak left out; to free with voxcat_liberer. */
char *voxcat_lister_voix(void);

void voxcat_liberer(void *p);

#ifdef __cplusplus
}
#endif

#endif
