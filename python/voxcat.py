# SPDX-License-Identifier: GPL-3.0-or-later
"""voxcat: French text to speech from voxcat's voices, through libvoxcat.

    import voxcat
    parole = voxcat.dire("Bonjour à tous.", voix="naturelle", vitesse=1.2)
    parole.echantillons   # array('h'): 16-bit mono samples at parole.taux (44100)
    parole.mots           # [Mot(mot='Bonjour', debut=0.0, fin=0.31), ...], in seconds
"""

import array
import ctypes
import ctypes.util
import os
from typing import List, NamedTuple, Optional

__all__ = ["TAUX", "Mot", "Parole", "Voix", "ErreurVoxcat", "dire", "voix_disponibles"]

TAUX = 44100


class ErreurVoxcat(Exception):
    """What voxcat could not do, in its own words."""


class Mot(NamedTuple):
    mot: str
    debut: float  # seconds from the first sample
    fin: float


class Parole(NamedTuple):
    echantillons: array.array
    taux: int
    mots: List[Mot]


class _Mot(ctypes.Structure):
    _fields_ = [("debut", ctypes.c_uint64), ("fin", ctypes.c_uint64), ("mot", ctypes.c_char_p)]


_RECEVOIR_SON = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ctypes.c_int16), ctypes.c_size_t, ctypes.c_void_p)
_RECEVOIR_MOT = ctypes.CFUNCTYPE(None, ctypes.POINTER(_Mot), ctypes.c_void_p)


def _charger():
    # VOXCAT_LIB names the library where it is not installed (a build tree).
    nom = os.environ.get("VOXCAT_LIB") or ctypes.util.find_library("voxcat") or "libvoxcat.so.1"
    lib = ctypes.CDLL(nom)
    lib.voxcat_version.restype = ctypes.c_char_p
    lib.voxcat_ouvrir.restype = ctypes.c_void_p
    lib.voxcat_ouvrir.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.voxcat_fermer.argtypes = [ctypes.c_void_p]
    lib.voxcat_regler.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_double, ctypes.c_double]
    lib.voxcat_dire.argtypes = [ctypes.c_void_p, ctypes.c_char_p, _RECEVOIR_SON, _RECEVOIR_MOT, ctypes.c_void_p]
    lib.voxcat_arreter.argtypes = [ctypes.c_void_p]
    lib.voxcat_erreur.restype = ctypes.c_char_p
    lib.voxcat_erreur.argtypes = [ctypes.c_void_p]
    lib.voxcat_lister_voix.restype = ctypes.c_void_p
    lib.voxcat_liberer.argtypes = [ctypes.c_void_p]
    return lib


_lib = None


def _l():
    global _lib
    if _lib is None:
        _lib = _charger()
    return _lib


def version() -> str:
    return _l().voxcat_version().decode()


def voix_disponibles() -> List[str]:
    """The voices by name, as `dire --voix` lists those that can speak."""
    p = _l().voxcat_lister_voix()
    if not p:
        return []
    try:
        texte = ctypes.string_at(p).decode()
    finally:
        _l().voxcat_liberer(p)
    return [ligne.split("\t")[0] for ligne in texte.splitlines() if ligne]


class Voix:
    """A voice opened once: by name, by directory, or the default one (None)."""

    def __init__(self, nom: Optional[str] = None):
        erreur = ctypes.c_void_p()
        self._v = _l().voxcat_ouvrir(nom.encode() if nom else None, ctypes.byref(erreur))
        if not self._v:
            message = ctypes.string_at(erreur.value).decode() if erreur.value else "voix introuvable"
            _l().voxcat_liberer(erreur)
            raise ErreurVoxcat(message)

    def regler(self, vitesse: float = 1, hauteur: float = 1, volume: float = 1) -> None:
        if _l().voxcat_regler(self._v, vitesse, hauteur, volume) != 0:
            raise ValueError("vitesse de 0.5 à 4, hauteur de 0.5 à 2, volume de 0 à 2")

    def dire(self, texte: str) -> Parole:
        """The whole speech of texte (plain French or SSML) with its words."""
        echantillons = array.array("h")
        mots: List[Mot] = []

        def son(p, n, _):
            echantillons.frombytes(ctypes.string_at(p, n * 2))
            return 1

        def mot(m, _):
            mots.append(Mot(m.contents.mot.decode(), m.contents.debut / TAUX, m.contents.fin / TAUX))

        rappel_son, rappel_mot = _RECEVOIR_SON(son), _RECEVOIR_MOT(mot)
        if _l().voxcat_dire(self._v, texte.encode(), rappel_son, rappel_mot, None) < 0:
            raise ErreurVoxcat(_l().voxcat_erreur(self._v).decode())
        return Parole(echantillons, TAUX, mots)

    def fermer(self) -> None:
        if self._v:
            _l().voxcat_fermer(self._v)
            self._v = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.fermer()

    def __del__(self):
        try:
            self.fermer()
        except Exception:
            pass


def dire(texte: str, voix: Optional[str] = None, vitesse: float = 1, hauteur: float = 1, volume: float = 1) -> Parole:
    """texte said with voix (a name, a directory, or None for the default voice)."""
    with Voix(voix) as v:
        v.regler(vitesse, hauteur, volume)
        return v.dire(texte)
