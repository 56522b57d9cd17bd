// SPDX-License-Identifier: GPL-3.0-or-later
// libespeak-ng started once for the whole process.
#pragma once

namespace voxcat {

// Initialises libespeak-ng on the first call (synchronous output, phoneme
// events on) and returns its sample rate, or 0 when it does not start. Every
// part of a program that uses libespeak-ng starts it here: each further
// espeak_Initialize starts another of its threads and initialises again the
// mutex and condition variables the earlier ones are waiting on.
int demarrerEspeak();

}  // namespace voxcat
