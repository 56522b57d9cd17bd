// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of "tampon.dp": which unit lies where, made by the assembly, read by the renderer.
#include "plan.h"

namespace voxcat {

Plan::Plan() : fichier_(std::tmpfile()) {}

Plan::~Plan() { abandonner(); }

void Plan::abandonner() {
    if (fichier_) std::fclose(fichier_);
    fichier_ = nullptr;
}

void Plan::noter(std::uint32_t unite, std::size_t taille) {
    if (!fichier_ || taille == 0) return;
    const Etape e{unite, static_cast<std::uint32_t>(taille)};
    if (taille > 0xFFFFFFFFu || std::fwrite(&e, sizeof e, 1, fichier_) != 1) abandonner();
}

bool Plan::relire() {
    if (fichier_ && (std::fflush(fichier_) != 0 || std::fseek(fichier_, 0, SEEK_SET) != 0)) abandonner();
    return entier();
}

bool Plan::suivante(Etape& e) { return fichier_ && std::fread(&e, sizeof e, 1, fichier_) == 1; }

}  // namespace voxcat
