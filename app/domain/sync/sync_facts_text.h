#pragma once
// The facts a round reads of a book's sync state, read straight from the state's
// plain text with simdjson. A large book's state holds a digest per record; the
// tree it parses into costs several times what these facts need, and the facts
// are read at a round's start and again after its pull and its push.
#include <optional>
#include <string_view>

#include "domain/sync/sync_state_queries.h"

namespace voma {

// What syncBookFactsOf gives for a state stored as this plain text; nothing where
// the tree reading decides otherwise or fails (text that is not JSON to simdjson,
// a sealed envelope's fields, a repeated field, a value of a type the facts do
// not take as it is): the caller then reads the state's tree.
std::optional<SyncBookFacts> syncBookFactsOfPlainText(std::string_view text);

}  // namespace voma
