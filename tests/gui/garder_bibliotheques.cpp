// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the real window under LeakSanitizer: every library stays
// loaded until the exit check. A Qt plugin unloaded at exit takes its globals
// with it, and a block one of them still held would show as a leak with no
// frame to name.
extern "C" int dlclose(void*) { return 0; }
