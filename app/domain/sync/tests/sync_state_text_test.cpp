// The state's text written from the round's sets is the text of the state with
// the sets put in as JSON values, wherever the members stand or whether they exist.
#include <gtest/gtest.h>

#include "domain/common/json.h"
#include "domain/sync/sync_state_text.h"

namespace voma {
namespace {

TEST(SyncStateText, IsTheDumpOfTheStateWithTheSetsPutIn) {
  const std::set<std::string> pushed{"header", "tx:1", "tx:2\todd\"key"};
  const std::map<std::string, std::string> synced{{"header", "d0"}, {"tx:1", "d1"}, {"tx:\u00e9", "d2"}};
  const char* states[] = {
      R"({})",
      R"({"owner":"dev-1","pushed":["old"],"deks":{"b":"k"},"synced":{"old":"x"},"pullGaps":{"b":3}})",
      R"({"synced":{"old":"x"},"joined":true})",
      R"({"pushed":[],"buckets":["a","b"],"decryptFail":0,"rate":1.5})",
      R"(null)",
  };
  for (const char* text : states) {
    Json state = Json::parse(text);
    const std::string written = syncStateText(state, pushed, synced);
    state["pushed"] = pushed;
    state["synced"] = synced;
    EXPECT_EQ(written, state.dump()) << text;
  }
  EXPECT_EQ(syncStateText(Json::object(), {}, {}), R"({"pushed":[],"synced":{}})");
}

}  // namespace
}  // namespace voma
