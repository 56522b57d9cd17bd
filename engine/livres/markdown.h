// SPDX-License-Identifier: GPL-3.0-or-later
// A Markdown text to the plain text a listener is to hear.
#pragma once

#include <string>
#include <string_view>

namespace voxcat {

// What a CommonMark text says, as plain text, read by libcmark: headings,
// paragraphs and list items each a paragraph of its own (apart by a blank
// line, so that each ends its sentence), emphasis and inline code by their
// text, links by their text (the address left out); code blocks, images,
// raw HTML and rules left out; the call marks of notes ([^1]) left out, a
// note's own text read where it stands. A YAML block at the top (pandoc's
// title:, author:) is not read: titre and auteur (if given) take its title
// and author, else titre the first heading.
std::string texteDeMarkdown(std::string_view markdown, std::string* titre = nullptr, std::string* auteur = nullptr);

}  // namespace voxcat
