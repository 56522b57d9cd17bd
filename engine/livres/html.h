// SPDX-License-Identifier: GPL-3.0-or-later
// An HTML or XHTML page to the plain text a listener is to hear: its blocks as paragraphs.
#pragma once

#include <string>
#include <string_view>

namespace voxcat {

// What a page says, as plain text: every block (paragraph, heading, list
// item, table cell, quotation...) a paragraph of its own, paragraphs apart by
// a blank line so that each ends its sentence; blanks run together, entities
// decoded (a page whose bytes are not UTF-8 read as Latin-1); scripts, styles, the head, images, hidden elements and the call
// marks of notes and their links back left out. Read by libxml2's HTML
// parser, which mends what is malformed and loads nothing from the network.
// titre (if given): the page's <title>, else its first heading; premierTitre
// (if given): its first heading. False when nothing can be parsed, or when
// elements lie more than 256 deep within each other (libxml2's limit).
bool texteDeHtml(std::string_view html, std::string& texte, std::string* titre = nullptr,
                 std::string* premierTitre = nullptr);

}  // namespace voxcat
