#pragma once
// One open local book, "Home" in CNY, shown in the real frame: a rate service
// that answers what a test sets (never the real one), the shell's JavaScript at
// hand, and the notices shown.
#include <QCoro/QCoroTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include "domain/money/fx_client.h"
#include "features/shell/tests/real_window_fixture.h"
#include "features/shell/voma_scope.h"
#include "state/members/book_members.h"
#include "state/setup/book_setup.h"
#include "state/tests/state_fixture.h"
#include "widgets/notice_stack.h"
#include "state/catalog/book_catalog.h"
#include "state/catalog/book_opening.h"

namespace voma::tests {

inline bool isPopupOpen(const QQuickView& view, const QString& name) {
  for (const QObject* each : view.rootObject()->findChildren<QObject*>(name)) {
    if (each->property("opened").toBool()) return true;
  }
  return false;
}

class BookPageFixture : public RealWindowFixture<StateFixture> {
 protected:
  void SetUp() override {
    RealWindowFixture<StateFixture>::SetUp();
    AppState& made = loadState();
    NewBookOptions options;
    options.name = "Home";
    options.baseCurrency = "CNY";
    runToEnd(made.catalog().addBook(std::move(options)));
    bookId = made.books.back().id;
    made.opening().requestBook(bookId);
    made.catalog().takeBookFeedback();  // no created-book notice over the pages
    s().setup().setFxFetcher([this](QString key) -> QCoro::Task<FxFetchOutcome> {
      keysSeen.push_back(key.toStdString());
      co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      FxFetchOutcome answer = reply;
      co_return answer;
    });
    VomaScope::attach(&s());
  }

  AppState& s() { return *state; }
  BookFx& fx() { return access().fx()[bookId]; }
  std::vector<OpRecord> history() {
    const auto payload = s().configOf(bookId);
    return payload ? payload->records : std::vector<OpRecord>{};
  }

  // This device's member no longer manages the book: it is a cloud book where the member is nobody.
  void stopManaging() {
    for (Book& each : s().books)
      if (each.id == bookId) each.mode = BookMode::private_;
    s().members().setMembers(bookId, {});
    s().notifyListeners();
    ASSERT_FALSE(s().members().managesBook(bookId));
  }

  void show(int width = 1280) { ASSERT_NO_FATAL_FAILURE(showApp(view, width)); }

  // Pushes a page of the book's settings onto the shell's stack, for the open book.
  void openBookPage(const QString& file) {
    run(QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/book/%1'), "
                       "{ bookId: '%2', canGoBack: true })")
            .arg(file, QString::fromStdString(bookId)));
  }

  // This device's member becomes a plain member of the book, as when the owner
  // takes the manage right away while a page is open.
  void loseManageRight() {
    Person me;
    me.id = s().device.deviceId;
    me.role = MemberRole::member;
    Person owner;
    owner.id = "p-owner";
    owner.role = MemberRole::owner;
    access().members()[bookId] = {owner, me};
    ASSERT_FALSE(s().members().managesBook(bookId));
  }

  // A swipe from the item's end towards its start, as a finger or a mouse makes it.
  void swipeLeft(QQuickItem* item) {
    ASSERT_TRUE(item);
    const QPoint start = item->mapToScene(QPointF(item->width() - 12, item->height() / 2)).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 12; ++step) {
      QTest::mouseMove(&view, start - QPoint(static_cast<int>(item->width() * 0.07 * step), 0), 10);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier,
                        start - QPoint(static_cast<int>(item->width() * 0.84), 0));
    settle(300);
  }

  // Runs JavaScript in the shell's scope (its page host is `pageHost`).
  QVariant run(const QString& script) {
    QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
    EXPECT_TRUE(shell);
    if (!shell) return {};
    QQmlExpression expression(qmlContext(shell), shell, script);
    const QVariant result = expression.evaluate();
    EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
    return result;
  }

  QQuickItem* find(const QString& name, int waitMs = 5000) {
    QQuickItem* found = nullptr;
    settleUntil([&] { return (found = findVisibleIn(view.contentItem(), name)) != nullptr; }, waitMs);
    return found;
  }
  // Dialogs and sheets are popups, not items: open is what they say of themselves.
  bool popupOpen(const QString& name, int waitMs = 5000) {
    return settleUntil([&] { return isPopupOpen(view, name); }, waitMs);
  }
  // The texts of the visible items of that name at or below the item, in order.
  static void collectTexts(QQuickItem* item, const QString& name, std::vector<QString>& texts) {
    if (!item || !item->isVisible()) return;
    if (item->objectName() == name) texts.push_back(item->property("text").toString());
    for (QQuickItem* child : item->childItems()) collectTexts(child, name, texts);
  }
  std::vector<QString> textsOf(const QString& name, QQuickItem* under = nullptr) {
    std::vector<QString> texts;
    collectTexts(under ? under : view.contentItem(), name, texts);
    return texts;
  }

  // A button of an open question ("cancelButton", "confirmButton").
  QQuickItem* answerButton(const QString& question, const char* button) {
    popupOpen(question);
    for (QObject* each : view.rootObject()->findChildren<QObject*>(question)) {
      if (each->property("opened").toBool()) return each->property(button).value<QQuickItem*>();
    }
    return nullptr;
  }
  void click(QQuickItem* item) {
    ASSERT_TRUE(item);
    clickMiddle(view, item, 400);
  }
  // Types into the field as the user does: focus, then key presses.
  void type(QQuickItem* field, const QString& text) {
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    for (const QChar c : text) QTest::keyClick(&view, c.toLatin1());
    settle(50);
  }

  std::vector<QString> notices() {
    auto* stack = view.engine()->singletonInstance<NoticeStack*>(qmlTypeId("Voma", 1, 0, "VomaNotice"));
    std::vector<QString> texts;
    if (stack) {
      for (const auto& notice : stack->items()) texts.push_back(notice.text);
    }
    return texts;
  }

  std::optional<std::string> storedKey() const {
    const auto entries = secrets->entries();
    const auto found = entries.find(kFxApiKeyEntry);
    if (found == entries.end()) return std::nullopt;
    return found->second;
  }

  std::string bookId;
  QQuickView view;
  FxFetchOutcome reply = FxFetch{{{"USD", 1.0}, {"CNY", 7.1}, {"EUR", 0.9}}, 0, 0};
  std::vector<std::string> keysSeen;
};

}  // namespace voma::tests
