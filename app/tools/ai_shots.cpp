/*
 * Sets up which AI services are ready, then opens a settings page or a session on the sample book.
 * Session shots with drafts get their reply from a fixed answer given through a replaced
 * completer, so the same drafts are asked for on every run. The attachment menu and the account
 * picker start from that same session, since they open on top of it.
 */
#include "tools/ai_shots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>

#include "domain/ai/ai_key_store.h"
#include "features/ai/ai_session_model.h"
#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/user_choices.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// Waits after the script even when it failed, but returns at once if there is no shell.
void evaluate(QQuickView& view, const QString& script) {
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  if (!shell) return;
  QQmlExpression run(qmlContext(shell), shell, script);
  run.evaluate();
  if (run.hasError()) qWarning().noquote() << "voma shots:" << run.error().toString();
  settleShot(700);
}

// Qwen in use and GPT ready; or no service ready at all.
void setServices(AppState& state, bool ready) {
  UserChoices& choices = state.choices();
  // Clearing the vendors first makes the outcome independent of what an earlier shot stored. Each
  // waitFor blocks until its change is finished, so the changes land in this order.
  for (AiVendor vendor : kAiVendors) QCoro::waitFor(choices.clearAiVendor(vendor));
  if (!ready) return;
  QCoro::waitFor(choices.saveAiVendorKey(AiVendor::qwen, "sk-shots"));
  QCoro::waitFor(choices.markAiVendorReady(AiVendor::qwen, true));
  QCoro::waitFor(choices.markAiVendorReady(AiVendor::gpt, true));
  QCoro::waitFor(choices.setAiEnabled(true));
}

// An answer of three drafts: a ready expense, one without an account, and an
// income that the shot confirms.
const char* const kAnswer =
    R"({"items":[{"kind":"expense","amountCents":3500,"currency":"CNY","accountName":"Wallet","note":"Lunch"},)"
    R"({"kind":"expense","amountCents":12800,"currency":"CNY","note":"Taxi"},)"
    R"({"kind":"income","amountCents":500000,"currency":"CNY","accountName":"Bank card","note":"Bonus"}]})";

void sessionWithDrafts(QQuickView& view) {
  // The completer is in place only while the session opens and is emptied before send is called,
  // so this order relies on the session taking it up as it opens. The lambda captures nothing, so
  // its coroutine cannot outlive something it refers to.
  AiSessionModel::useCompleter([](std::string, AiOutbound, AiVendorPrefs, AiVendor) -> QCoro::Task<std::string> {
    co_return std::string(kAnswer);
  });
  evaluate(view, QStringLiteral("ComposeRoutes.openAiSession()"));
  AiSessionModel::useCompleter({});
  auto* model = view.rootObject()->findChild<AiSessionModel*>();
  if (!model || !model->session()) return;
  // The words match the amounts in kAnswer, which are in cents: lunch 35 is 3500, taxi 128 is
  // 12800 and bonus 5000 is 500000.
  model->send(QStringLiteral("lunch 35, taxi 128, bonus 5000"));
  settleShot(500);
  const auto& drafts = model->session()->board().drafts;
  // Index 2 is the income. The check on the count keeps the access in range if the answer gave
  // fewer drafts.
  if (drafts.size() == 3) model->confirm(QString::fromStdString(drafts[2].id));
  settleShot(300);
  // Held after the only send, so the file stays with the session instead of going out with the
  // message.
  model->session()->hold("receipt.pdf", "%PDF-1.4");
  model->pinKind(QStringLiteral("expense"));
  settleShot(600);
}

}  // namespace

std::function<void(QQuickView&)> aiScreen(std::function<AppState*()> sampleState, AiScreen screen) {
  return [sampleState, screen](QQuickView& view) {
    AppState* state = sampleState();
    VomaScope::attach(state);
    // The services are settled before the frame and the session page exist, so the page finds its
    // final state when it opens.
    setServices(*state, screen != AiScreen::sessionNoModel);
    showAppFrame(view);
    settleShot(300);
    switch (screen) {
      case AiScreen::settings:
        evaluate(view, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                                      "'qrc:/Voma/features/ai/AiSettingsPage.qml'), { canGoBack: true })"));
        break;
      case AiScreen::provider:
        evaluate(view, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent("
                                      "'qrc:/Voma/features/ai/AiProviderPage.qml'), { canGoBack: true, vendor: 'qwen', "
                                      "advancedOpen: true })"));
        break;
      case AiScreen::sessionNoModel:
        evaluate(view, QStringLiteral("ComposeRoutes.openAiSession()"));
        break;
      case AiScreen::sessionDrafts:
        sessionWithDrafts(view);
        break;
      case AiScreen::attachMenu: {
        sessionWithDrafts(view);
        // The button opens its menu where the pointer pressed it.
        QQuickItem* attach = shownItemNamed(view, "aiAttach");
        restPointerOn(view, attach);
        settleShot(200);
        if (attach) QMetaObject::invokeMethod(attach, "pressed");
        break;
      }
      case AiScreen::pinAccount:
        sessionWithDrafts(view);
        if (QQuickItem* page = shownItemNamed(view, "aiSessionPage")) QMetaObject::invokeMethod(page, "pickAccount");
        break;
    }
  };
}

}  // namespace voma::shots
