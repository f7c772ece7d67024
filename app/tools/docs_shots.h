#pragma once
// The approval-document screens for the shots program, over a sample book of
// their own with documents in every state: the inbox (empty, full, the closed
// tab), the review pager, and the document page read-only, acting, at the
// cashier step with a payment in another currency, and editing a returned one;
// the category picker of the returned one's page, and the files of an approval
// listed from the timeline of the entry its document posted.
#include <QQuickView>
#include <functional>

namespace voma::shots {

enum class DocsStep { inboxEmpty, inbox, closed, pager, cashier, editing, readOnly, pickCategory, savedFiles };

std::function<void(QQuickView&)> docsScreen(DocsStep step);

}  // namespace voma::shots
