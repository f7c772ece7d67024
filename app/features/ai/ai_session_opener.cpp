/*
 * Routes ShareTargets::openAi to the newest living AiSessionOpener; an older one destroyed later
 * leaves the newer registration alone, while destroying the current one clears both pointer and
 * callback.
 */
#include "features/ai/ai_session_opener.h"

#include "state/incoming/share_targets.h"

namespace voma {
namespace {

AiSessionOpener*& current() {
  static AiSessionOpener* opener = nullptr;
  return opener;
}

}  // namespace

AiSessionOpener::AiSessionOpener(QObject* parent) : QObject(parent) {
  current() = this;
  ShareTargets::instance().openAi = [] {
    if (AiSessionOpener* opener = current()) emit opener->openWanted();
  };
}

AiSessionOpener::~AiSessionOpener() {
  if (current() != this) return;
  current() = nullptr;
  ShareTargets::instance().openAi = nullptr;
}

}  // namespace voma
