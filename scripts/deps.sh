#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs, only those missing.
# Usage: scripts/deps.sh [build|test|voice|bench|package]...   (build is always included)
#   build  what scripts/speak.sh needs: compilers, libraries, sox for soxi
#   test   what scripts/test.sh adds: GoogleTest, an X server for the launcher and Orca,
#          clang and its fuzzing runtime, speech-dispatcher and PulseAudio,
#          espeak-ng to read sentences into pupitre's recorder, python3 for libvoxcat's module, ffmpeg (ffprobe)
#          to read dire's audiobooks back
#   voice  what scripts/build-voice.sh adds: nothing, libespeak-ng is in build;
#          and scripts/build-natural-voice.sh: ffmpeg and the recordings with their transcript
#   bench  what bench/ adds: the peers it measures against, /usr/bin/time, Orca, pandoc
#          to make EPUB books
#   package what scripts/package.sh adds: dpkg-shlibdeps, file (which CPack
#          uses to find the binaries), lintian; and debootstrap for the fresh
#          root of scripts/package-check.sh and scripts/fresh-check.sh
set -euo pipefail

# pupitre plays through Qt Multimedia, whose PulseAudio and ALSA outputs are
# run-time plugins of their own package.
# voxcat-serveur speaks HTTP through cpp-httplib and JSON through nlohmann-json.
paquets=(cmake make g++ libsndfile1-dev libsamplerate0-dev libespeak-ng-dev libsonic-dev qtbase5-dev
  qtmultimedia5-dev libqt5multimedia5-plugins sox libcpp-httplib-dev nlohmann-json3-dev pkg-config)
# dire plays through libpulse-simple; it reads EPUB through libzip, HTML and
# XML through libxml2, Markdown through libcmark.
paquets+=(libpulse-dev libzip-dev libxml2-dev libcmark-dev)
# The natural voice's recordings are decoded by libFLAC.
paquets+=(libflac-dev)
for besoin in "$@"; do
  case "$besoin" in
    build) ;;
    test) paquets+=(libgtest-dev xvfb xauth xdotool clang libclang-rt-14-dev
                  speech-dispatcher pulseaudio pulseaudio-utils espeak-ng ffmpeg python3 python3-speechd
                  orca at-spi2-core dbus python3-gi gir1.2-gtk-3.0 python3-numpy locales) ;;
    voice) paquets+=(ffmpeg asterisk-core-sounds-fr-g722 asterisk-core-sounds-fr) ;;
    bench) paquets+=(espeak-ng flite time python3-numpy speech-dispatcher speech-dispatcher-espeak-ng
                   pulseaudio pulseaudio-utils ffmpeg pandoc)
           # bench/orca-lecture.py: Orca reading a GTK window under Xvfb, AT-SPI on a private bus, a French locale
           paquets+=(orca at-spi2-core dbus python3-gi gir1.2-gtk-3.0 python3-speechd xvfb xdotool locales) ;;
    package) paquets+=(dpkg-dev file lintian debootstrap) ;;
    *) echo "deps.sh: unknown need '$besoin'" >&2; exit 2 ;;
  esac
done

manquants=()
for p in "${paquets[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if ((${#manquants[@]})); then
  echo "Installing: ${manquants[*]}"
  # sudo resets the environment: the variable goes through env, after sudo.
  sudo_=()
  [ "$(id -u)" -eq 0 ] || sudo_=(sudo)
  "${sudo_[@]}" apt-get update -qq
  "${sudo_[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${manquants[@]}" >/dev/null
fi
