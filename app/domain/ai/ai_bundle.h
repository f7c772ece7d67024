#pragma once
// The drafts the model read from one file folded into one entry: a receipt is one
// payment, its lines become the note.
#include <vector>

#include "domain/ai/ai_draft.h"

namespace voma {

// Called with at least one draft.
AiDraft bundleFileDrafts(const std::vector<AiDraft>& drafts);

}  // namespace voma
