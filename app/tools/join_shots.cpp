/*
 * Brings the sample book and its saved clouds into the condition a screen needs, then opens the
 * page and steers it by evaluating script in its own QML context. Data is placed before the page
 * opens, so the page is built from it; steps such as a dialog or a progress view come after. The
 * sample state is changed in place, so what one screen sets can still be there for the next. Three
 * groups of screens share this path, told apart by their position in the enum.
 */
#include "tools/join_shots.h"

#include <QCoreApplication>
#include <QQmlContext>
#include <QQuickItem>

#include "domain/sync/sync_device.h"
#include "features/shell/voma_scope.h"
#include "startup.h"
#include "state/app_state.h"
#include "state/members/book_members.h"
#include "tools/shot_steps.h"
#include "state/devices/owner_device_desk.h"

namespace voma::shots {
namespace {

// The file is relative to the features folder, and the properties are the text of a JavaScript
// object, pasted into the call as they are.
void open(QQuickView& view, const QString& file, const QString& properties) {
  evaluateIn(named(view, "shell"), QStringLiteral("PageNav.openPanelPage(navigator, Qt.createComponent('qrc:/Voma/features/%1'), %2)")
                                     .arg(file, properties));
  settleShot(600);
}

// The script runs in the scope of the named object, so it can use that page's ids and functions.
// Screens with slower transitions or a countdown pass a longer wait.
void onPage(QQuickView& view, const char* page, const QString& script, int ms = 500) {
  evaluateIn(named(view, page), script);
  settleShot(ms);
}

// The sample book as a cloud book on the first saved cloud, or back on this device.
void placeBook(AppState& state, bool cloud, int ownerDevices) {
  for (Book& book : state.books) {
    if (book.id != state.currentBookId) continue;
    book.mode = cloud ? BookMode::private_ : BookMode::local;
    // Mode and address change together: a book put back on the device must not keep the address
    // from an earlier cloud screen.
    book.serverUrl = cloud ? std::optional<std::string>("https://home.example.net:8443") : std::nullopt;
  }
  std::vector<Person> members = state.members().membersOf(state.currentBookId);
  for (Person& each : members) {
    // The user's own member is made owner, so that the pages show what an owner may do; the other
    // roles stay as they were.
    if (each.id == state.members().meOf(state.currentBookId).id) each.role = MemberRole::owner;
  }
  state.members().setMembers(state.currentBookId, members);
  // Owner devices only grow: the screens that show fewer come first.
  const char* names[] = {"Work laptop", "  ", "Tablet", "Old phone"};
  // Counting starts at the devices already there: with one present and three wanted, n runs over 1
  // and 2. If there are enough, nothing is added. The name made of spaces gives a device with a
  // blank name.
  for (std::size_t n = state.members().ownerDevicesOf(state.currentBookId).size();
       n < static_cast<std::size_t>(ownerDevices); ++n) {
    state.ownerDeviceDesk().addOwnerDevice(state.currentBookId, mintSyncDevice().card().payload(), n == 2 ? 1 : 0, names[n % 4]);
  }
  state.notifyListeners();
}

void sampleClouds(AppState& state) {
  state.savedClouds = {SavedCloud{"cloud-1", "Home server", "https://home.example.net:8443", "sha256:3f9a", "token", "c1"},
                       SavedCloud{"cloud-2", "", "https://sync.example.org", "sha256:77b0", "token", "c2"}};
  state.notifyListeners();
}

// This is JavaScript source, not data. The doubled backslash leaves \n in the text for the script
// engine, which turns it into the line break inside a subtitle.
const QString kAffectedRows = QStringLiteral(
    "[{ title: 'Transaction · 2026-03-05 · CNY 128.00', subtitle: 'Dinner with the team\\nreceipt.jpg' },"
    " { title: 'Transaction · 2026-03-09 · BTC 0.00120000', subtitle: 'wallet-export.pdf' },"
    " { title: 'Document · 2026-03-11 · 560.00', subtitle: 'Conference travel\\ntickets.png、hotel.pdf' }]");

void showJoin(QQuickView& view, AppState& state, JoinScreen screen) {
  // The list is emptied explicitly, since an earlier screen may have filled it in the same state.
  if (screen == JoinScreen::joinEmpty) state.savedClouds.clear();
  else sampleClouds(state);
  open(view, QStringLiteral("invite/JoinBookPage.qml"), QStringLiteral("{ canGoBack: true }"));
  if (screen == JoinScreen::joinWaiting) onPage(view, "joinBook", QStringLiteral("select('cloud-1')"));
  if (screen == JoinScreen::joinProgress) onPage(view, "joinBookPage", QStringLiteral("shownView = 'progress'"), 900);
  if (screen == JoinScreen::joinRetry) onPage(view, "joinBookPage", QStringLiteral("shownView = 'retry'"));
}

void showData(QQuickView& view, AppState& state, JoinScreen screen) {
  sampleClouds(state);
  // The local page and the two missing-attachment screens need a book that is still on the device;
  // the rest show a cloud book.
  const bool cloud = screen != JoinScreen::dataLocal && screen != JoinScreen::dataGaps && screen != JoinScreen::dataAffected;
  // Gives four devices for the limit screen, three for the other cloud screens and none asked for
  // on a local book.
  placeBook(state, cloud, screen == JoinScreen::dataLimit ? 4 : cloud ? 3 : 0);
  open(view, QStringLiteral("clouds/BookDataPage.qml"),
       QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(state.currentBookId)));
  // Not a number but an expression, which is evaluated inside the page when the script below runs.
  const QString missing = QStringLiteral("bookData.missingBeforeUpload(3)");
  switch (screen) {
    case JoinScreen::dataDelete: onPage(view, "bookDataPage", QStringLiteral("deleteBook()"), 1300); break;
    case JoinScreen::dataOffline: onPage(view, "bookDataPage", QStringLiteral("deleteEnded('offline', '')")); break;
    case JoinScreen::dataGaps:
    case JoinScreen::dataAffected:
      onPage(view, "bookDataPage",
             QStringLiteral("askGaps(AppLocalizations.pick('Some attachments are missing locally', 'Некоторых вложений "
                            "нет на устройстве', '部分附件本机缺失'), %1, AppLocalizations.pick('Remove links and upload', "
                            "'Убрать ссылки и загрузить', '移除链接并上传'), %2)")
                 .arg(missing, kAffectedRows));
      // The affected records sit behind a button of the question just opened, so this screen goes
      // one step further than the plain one.
      if (screen == JoinScreen::dataAffected) {
        if (auto* button = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("bookDataViewAffected"))) {
          QMetaObject::invokeMethod(button, "clicked");
          settleShot(500);
        }
      }
      break;
    case JoinScreen::dataBusy: onPage(view, "bookDataPage", QStringLiteral("showBusy(leavingText, false)"), 900); break;
    case JoinScreen::dataForced: onPage(view, "bookDataPage", QStringLiteral("forcedSwitch()"), 1200); break;
    default: break;
  }
}

void showOwner(QQuickView& view, AppState& state, JoinScreen screen) {
  placeBook(state, true, 1);
  open(view, QStringLiteral("invite/OwnerDevicePage.qml"),
       QStringLiteral("{ canGoBack: true, bookId: '%1' }").arg(QString::fromStdString(state.currentBookId)));
  if (screen != JoinScreen::ownerName) return;
  QObject* warning = named(view, "ownerDeviceWarning");
  // The warning is accepted first, as a user would have to, before a device payload is handed to
  // the page.
  if (warning) {
    QMetaObject::invokeMethod(warning, "accept");
    settleShot(400);
  }
  // Backticks make the payload a JavaScript template string, so single or double quotes in it do
  // not end the text early.
  onPage(view, "ownerDevicePage", QStringLiteral("accept(`%1`)").arg(QString::fromStdString(mintSyncDevice().card().payload())));
  if (QObject* naming = named(view, "ownerDeviceNameDialog")) {
    // Submitted with the name field untouched, which brings up the dialog's answer to a blank
    // name.
    QMetaObject::invokeMethod(naming, "submit");
    settleShot(300);
  }
}

}  // namespace

std::function<void(QQuickView&)> joinScreen(std::function<AppState*()> sampleState, JoinScreen screen) {
  return [sampleState, screen](QQuickView& view) {
    AppState& state = *sampleState();
    VomaScope::attach(&state);
    showAppFrame(view);
    settleShot(300);
    // The comparisons rely on the order of the enum: joinRetry and dataForced must stay last in
    // their groups. A new value belongs inside its group, or it is sent to the wrong function.
    if (screen <= JoinScreen::joinRetry) showJoin(view, state, screen);
    else if (screen <= JoinScreen::dataForced) showData(view, state, screen);
    else showOwner(view, state, screen);
  };
}

}  // namespace voma::shots
