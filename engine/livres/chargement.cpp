// SPDX-License-Identifier: GPL-3.0-or-later
// The readers' module found beside the program and loaded once.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "lecteurs.h"

// Where the package installs libraries, below its prefix (CMake's GNUInstallDirs).
#ifndef VOXCAT_LIBDIR
#define VOXCAT_LIBDIR "lib"
#endif

namespace voxcat {

const Lecteurs* chargerLecteurs(std::string& erreur) {
    static std::once_flag une;
    static const Lecteurs* lecteurs = nullptr;
    static std::string pourquoi;
    std::call_once(une, [] {
        namespace fs = std::filesystem;
        std::error_code e;
        const fs::path soi = fs::read_symlink("/proc/self/exe", e).parent_path();
        // The build tree's (tools/ beside engine/livres/), then the installed one.
        const fs::path lieux[] = {soi / ".." / "engine" / "livres" / moduleLecteurs,
                                  soi / ".." / VOXCAT_LIBDIR / "voxcat" / moduleLecteurs};
        for (const fs::path& p : lieux) {
            if (!fs::is_regular_file(p, e)) continue;
            void* m = dlopen(p.lexically_normal().c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!m) {
                const char* d = dlerror();
                pourquoi = d ? d : p.string();
                return;
            }
            const auto entree = reinterpret_cast<const Lecteurs* (*)()>(dlsym(m, "voxcat_lecteurs"));
            if (entree) lecteurs = entree();
            if (!lecteurs) pourquoi = p.string() + " : pas de lecteurs";
            return;
        }
        pourquoi = std::string(moduleLecteurs) + " introuvable (le paquet voxcat est-il entier ?)";
    });
    if (!lecteurs) erreur = pourquoi;
    return lecteurs;
}

}  // namespace voxcat
