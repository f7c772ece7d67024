#include "domain/common/json.h"
#include "state/sync/pulled/pulled_face_kinds.h"

namespace voma {

namespace {

// The book's configuration records, each to the applier of its kind. Which
// buckets this device holds keys for is not known here yet: every account of a
// pulled catalog counts as one whose bucket key may be missing.
class PulledFace : public PulledApplier {
 public:
  bool takes(std::string_view kind) const override {
    return kind == "header_put" || kind == "cover_put" || kind == "owners_put" || kind == "account_put" ||
           kind == "acl_put" || kind == "catalog_put";
  }

  QCoro::Task<void> apply(const Json& record, PulledContext& context) override {
    if (!record.is_object()) co_return;
    const std::string kind = record.value("kind", std::string());
    if (kind == "catalog_put") {
      applyPulledCatalog(context, record, memory_);
    } else if (kind == "header_put") {
      applyPulledHeader(context, record);
    } else if (kind == "account_put") {
      applyPulledAccount(context, record);
    } else if (kind == "owners_put") {
      applyPulledOwners(context, record);
    } else if (kind == "acl_put") {
      applyPulledAcl(context, record, memory_);
    } else if (kind == "cover_put") {
      co_await applyPulledCover(context, record);
    }
  }

 private:
  FaceMemory memory_;
};

}  // namespace

std::unique_ptr<PulledApplier> makePulledFace() { return std::make_unique<PulledFace>(); }

}  // namespace voma
