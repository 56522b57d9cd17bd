// SPDX-License-Identifier: GPL-3.0-or-later
// libespeak-ng's audio back-end, replaced by one that has no device.
// We only ever ask libespeak-ng for phonemes and samples, never for playback;
// its own back-end (libpcaudio) brings in PulseAudio, ALSA and some thirty
// libraries whose loading alone took a third of dire's start. Linked with
// the static libespeak-ng, these stand in for libpcaudio: a playback request
// finds no device and fails as it would on a machine without sound.
#include <cstddef>

extern "C" {

struct audio_object;

audio_object* create_audio_device_object(const char*, const char*, const char*) { return nullptr; }
int audio_object_open(audio_object*, int, unsigned int, unsigned char) { return -1; }
void audio_object_close(audio_object*) {}
void audio_object_destroy(audio_object*) {}
int audio_object_write(audio_object*, const void*, std::size_t) { return -1; }
int audio_object_drain(audio_object*) { return 0; }
int audio_object_flush(audio_object*) { return 0; }
const char* audio_object_strerror(audio_object*, int) { return "pas de sortie son"; }
}
