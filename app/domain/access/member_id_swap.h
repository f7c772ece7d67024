#pragma once
// Moving every reference to one member id onto another, as when this device's
// placeholder id becomes its cloud device id: entries keep their sync stamps,
// documents their versions, and every route is stamped 0 so that the routes of
// the book are sent again as they now read.
#include <string>

#include "domain/access/book_doc.h"
#include "domain/access/doc_pipeline.h"
#include "domain/records/tx.h"

namespace voma {

// True when the entry named the old id.
bool swapTxMember(Tx& tx, const std::string& oldId, const std::string& newId);
DocPipeline swapPipelineMember(const DocPipeline& route, const std::string& oldId, const std::string& newId);
BookDoc swapDocMember(const BookDoc& doc, const std::string& oldId, const std::string& newId);

}  // namespace voma
