# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles voix/sons.txt into the respeller: writes SORTIE, a source file
# holding ENTREE's text as one string.
file(READ "${ENTREE}" SONS)
configure_file("${CMAKE_CURRENT_LIST_DIR}/sons.cpp.in" "${SORTIE}" @ONLY)
