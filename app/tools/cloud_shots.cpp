/*
 * Drives the real app frame to one saved-cloud or invite screen per call. The state is filled
 * first, then attached to VomaScope, then the frame is shown, and only after that is a page pushed
 * through the shell's navigator. States that a user's tap or a server's answer would bring about
 * are forced instead, by property writes and by JavaScript run on items found by object name. Each
 * step settles before the next one, because the later lookups need items that the earlier step
 * created.
 */
#include "tools/cloud_shots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>

#include "domain/pairing/device_code.h"
#include "domain/sync/sync_device.h"
#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "tools/shot_steps.h"

namespace voma::shots {
namespace {

// The script runs in the shell's own QML context, which is what lets it use bare names such as
// navigator and PageNav. A missing shell ends the call silently, while a script error is logged
// and the run goes on.
void evalInShell(QQuickView& view, const QString& script) {
  QObject* shell = view.rootObject()->findChild<QObject*>(QStringLiteral("shell"));
  if (!shell) return;
  QQmlExpression expression(qmlContext(shell), shell, script);
  expression.evaluate();
  if (expression.hasError()) qWarning().noquote() << "voma shots:" << expression.error().toString();
}

// The properties text is pasted into the script unquoted, so it must be a JavaScript object
// literal, and the file is a path below features/. Both go in through one arg call, which
// substitutes in a single pass, so a percent sign inside the properties is left alone.
void openPage(QQuickView& view, const QString& file, const QString& properties = QStringLiteral("{}")) {
  evalInShell(view, QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/%1'), %2)")
                        .arg(file, properties));
  settleShot(600);
}

// Runs JavaScript on the named item of the open page.
void onItem(QQuickView& view, const char* name, const QString& call) {
  // The lookup is by object name from the root, so the page must already be open and settled. When
  // nothing matches, both the script and the wait after it are skipped.
  QQuickItem* item = view.rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
  if (!item) return;
  QQmlExpression expression(qmlContext(item), item, call);
  expression.evaluate();
  if (expression.hasError()) qWarning().noquote() << "voma shots:" << expression.error().toString();
  settleShot(300);
}

// Writes the property directly, without key events, and does nothing when no such field is found.
void setText(QQuickView& view, const char* name, const QString& text) {
  if (QObject* field = view.rootObject()->findChild<QObject*>(QString::fromLatin1(name))) field->setProperty("text", text);
}

// Two saved clouds: one named, with a creation token; one with no name of its own.
void addSampleClouds(AppState& state) {
  // Replaces the list instead of appending, so drawing several screens over one state does not
  // pile up copies. The second cloud has an empty token on purpose: the creation-token screens ask
  // for that one.
  state.savedClouds = {SavedCloud{"cloud-1", "Home server", "https://home.example.net:8443", "sha256:3f9a", "token", "c1"},
                       SavedCloud{"cloud-2", "", "https://sync.example.org", "sha256:77b0", "", "c2"}};
  state.notifyListeners();
}

// With withToken false the literal still has a token key, holding an empty string. That is the
// sole difference between the two share screens.
QString cloudProperties(bool withToken) {
  return QStringLiteral("{ cloud: { id: 'cloud-1', name: 'Home server', url: 'https://home.example.net:8443', "
                        "pin: 'sha256:3f9a0c55d1e2b7a48c6e0f1d2a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d', token: '%1', "
                        "cloudId: 'c1' } }")
      .arg(withToken ? QStringLiteral("create-token-0001") : QString());
}

QString sampleCard() { return QString::fromStdString(mintSyncDevice().card().payload()); }

// A member of the sample book with one device, for the add-device page.
std::string sampleMember(AppState& state) {
  // Can be called repeatedly on the same state: once p-sample is in the book its id is returned
  // and no second copy is added.
  const std::string bookId = state.currentBookId;
  std::vector<Person> people = state.members().membersOf(bookId);
  for (const Person& each : people)
    if (each.id == "p-sample") return each.id;
  // The member's device id and card payload must come from the same minted device, so that the two
  // agree.
  const SyncDevice device = mintSyncDevice();
  Person member;
  member.id = "p-sample";
  member.role = MemberRole::member;
  member.alias = "Alex";
  member.devices = std::vector<MemberDevice>{MemberDevice{device.id, device.card().payload(), 0}};
  people.push_back(member);
  // setMembers is given the full list, the people already there plus the new one, not just the
  // addition.
  state.members().setMembers(bookId, people);
  return member.id;
}

}  // namespace

std::function<void(QQuickView&)> cloudScreen(std::function<AppState*()> sampleState, CloudScreen screen) {
  // Captures by value because the function is called after cloudScreen has returned. The state is
  // asked for only at that point, and sampleState must not return null, since the result is
  // dereferenced at once.
  return [sampleState, screen](QQuickView& view) {
    AppState& state = *sampleState();
    // The state may still hold clouds from a screen drawn earlier, so the empty list has to be
    // cleared explicitly.
    if (screen == CloudScreen::listEmpty) {
      state.savedClouds.clear();
    } else {
      addSampleClouds(state);
    }
    VomaScope::attach(&state);
    showAppFrame(view);
    settleShot(300);
    switch (screen) {
      case CloudScreen::listEmpty:
      case CloudScreen::list:
        openPage(view, QStringLiteral("clouds/SavedCloudsPage.qml"));
        break;
      case CloudScreen::add:
      case CloudScreen::addError:
      case CloudScreen::pinQuestion:
        openPage(view, QStringLiteral("clouds/AddCloudPage.qml"));
        setText(view, "cloudNameField", QStringLiteral("Home server"));
        setText(view, "cloudAddressField", QStringLiteral("https://home.example.net:8443"));
        setText(view, "cloudPinField", QStringLiteral("sha256:3f9a0c55d1e2b7a48c6e0f1d2a3b4c5d"));
        if (screen == CloudScreen::addError) {
          // Assigns the page's error directly in place of submitting the form, so nothing has to
          // be contacted to show it.
          onItem(view, "addCloudPage",
                 QStringLiteral("error = AppLocalizations.pick('Certificate pin does not match', "
                                "'Отпечаток сертификата не совпадает', '证书指纹不匹配')"));
        }
        if (screen == CloudScreen::pinQuestion) {
          onItem(view, "addCloudPage",
                 QStringLiteral("askPinChange(AppLocalizations.pick("
                                "'Books on home.example.net:8443 use this cloud. Its certificate pin changes from "
                                "3f9a0c55d1e2… to 77b0aa19c3d4…. Use the new pin for them?', "
                                "'Книги на home.example.net:8443 используют это облако. Отпечаток сертификата "
                                "меняется с 3f9a0c55d1e2… на 77b0aa19c3d4…. Перейти на новый?', "
                                "'home.example.net:8443 上有账本在用此云端。证书指纹将从 3f9a0c55d1e2… 变为 "
                                "77b0aa19c3d4…。是否改用新的指纹？'))"));
        }
        break;
      case CloudScreen::createToken:
      case CloudScreen::createTokenMissing: {
        openPage(view, QStringLiteral("clouds/BookDataPage.qml"),
                 QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(state.currentBookId)));
        // Asks for cloud-2, whose sample entry has no token; cloud-1 already carries one.
        onItem(view, "bookDataPage", QStringLiteral("ensureToken('cloud-2')"));
        if (screen == CloudScreen::createTokenMissing) {
          // Sets the flag on every dialog of that name under the root, as the lookup may return
          // more than one.
          for (QObject* dialog : view.rootObject()->findChildren<QObject*>(QStringLiteral("createTokenDialog"))) {
            dialog->setProperty("missing", true);
          }
          settleShot(200);
        }
        break;
      }
      case CloudScreen::scan:
        openPage(view, QStringLiteral("clouds/CloudScanPage.qml"));
        break;
      case CloudScreen::connecting:
      case CloudScreen::connected:
      case CloudScreen::connectFailed:
        openPage(view, QStringLiteral("clouds/CloudScanPage.qml"));
        // The three states share one script shape. The outcome is set before open(), so the dialog
        // appears already succeeded or failed; with neither set it shows the attempt still
        // running.
        onItem(view, "cloudScanPage",
               screen == CloudScreen::connecting ? QStringLiteral("busy = true, connecting.open()")
               : screen == CloudScreen::connected
                   ? QStringLiteral("busy = true, connecting.succeeded = true, connecting.open()")
                   : QStringLiteral("busy = true, connecting.failure = AppLocalizations.pick('Could not connect', "
                                    "'Не удалось подключиться', '无法连接'), connecting.open()"));
        break;
      case CloudScreen::share:
      case CloudScreen::shareJoinOnly:
        openPage(view, QStringLiteral("clouds/CloudSharePage.qml"), cloudProperties(screen == CloudScreen::share));
        break;
      case CloudScreen::inviteScan:
      case CloudScreen::inviteManual:
      case CloudScreen::inviteNotCard:
        openPage(view, QStringLiteral("invite/InviteMemberScanPage.qml"));
        if (screen == CloudScreen::inviteManual) onItem(view, "inviteMemberScanPage", QStringLiteral("manual()"));
        if (screen == CloudScreen::inviteNotCard) {
          // Feeds the page a device short code where it expects a card, which brings up the
          // refusal.
          onItem(view, "inviteMemberScanPage", QStringLiteral("accept('%1')").arg(QString::fromStdString(deviceShortCode("sample"))));
        }
        break;
      case CloudScreen::inviteConfirm:
        // The card goes in as a template literal in backticks, so quotes of either kind inside the
        // payload do not end the string.
        openPage(view, QStringLiteral("invite/InviteMemberConfirmPage.qml"),
                 QStringLiteral("{ cardText: `%1` }").arg(sampleCard()));
        break;
      // The member has to be in the book before the page opens with its id. sampleMember runs
      // while the arguments are being built, so it is finished by the time openPage starts.
      case CloudScreen::addDevice:
        openPage(view, QStringLiteral("invite/AddMemberDevicePage.qml"),
                 QStringLiteral("{ cardText: `%1`, memberId: '%2' }")
                     .arg(sampleCard(), QString::fromStdString(sampleMember(state))));
        break;
    }
  };
}

}  // namespace voma::shots
