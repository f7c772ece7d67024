#pragma once
// The plain text of legacy binary Word and PowerPoint documents, paragraph by
// paragraph; formatting, tables, pictures and fields are not kept. Any input is
// accepted: a document that is not a compound file, lacks its main stream or is
// damaged gives fewer paragraphs or none.
#include <string>
#include <string_view>
#include <vector>

namespace voma {

// Word: the text the piece table describes, else the main stream's raw text range.
std::vector<std::string> extractDocText(std::string_view bytes);
// PowerPoint: the text atoms of the record tree, without notes and the main master.
std::vector<std::string> extractPptText(std::string_view bytes);

}  // namespace voma
