/*
 * Carries a password from a window on the UI thread to a worker that blocks for it. ask marks the
 * shared Exchange as waiting, queues show on the UI thread and sleeps on the condition variable; a
 * click ends in finish_, which hides the window and passes the password, or nothing for a cancel,
 * to answer, and that wakes the worker. Closing the Exchange wakes it too, and turns every later
 * ask into a cancel. The window is built at the first show and reused after that.
 */
#include "window_password_prompt.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QThread>

#include <sodium.h>

#include "prompt_texts.h"

namespace voma {
namespace {

// The prompt's look: the toolkit's own controls, so that it reads as a system
// dialog of this program rather than one of its pages.
constexpr char kPromptQml[] = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

Window {
    id: prompt
    objectName: "passwordPrompt"
    property var texts: ({})
    property string userName
    property bool wrong: false
    signal verifyClicked
    signal cancelClicked
    flags: Qt.Dialog
    modality: Qt.WindowModal
    title: texts.title || ""
    width: 380
    height: column.implicitHeight + 40
    color: palette.window
    onClosing: close => prompt.cancelClicked()
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: prompt.cancelClicked()
    }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: prompt.texts.explanation || ""
        }
        Label {
            objectName: "userName"
            Layout.fillWidth: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.bold: true
            text: prompt.userName
        }
        TextField {
            id: field
            objectName: "password"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            placeholderText: prompt.texts.password || ""
            focus: true
            onAccepted: prompt.verifyClicked()
        }
        Label {
            objectName: "wrongPassword"
            visible: prompt.wrong
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            color: "#B3261E"
            text: prompt.texts.wrongPassword || ""
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "cancel"
                text: prompt.texts.cancel || ""
                onClicked: prompt.cancelClicked()
            }
            Button {
                objectName: "verify"
                text: prompt.texts.verify || ""
                highlighted: true
                onClicked: prompt.verifyClicked()
            }
        }
    }
}
)";

// The program's own window: the one in front, else the first shown.
QWindow* programWindow(QWindow* except) {
  // The prompt itself may have the focus; it is passed over so that it does not become its own
  // parent.
  if (QWindow* focused = QGuiApplication::focusWindow(); focused != nullptr && focused != except) return focused;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (window != except && window->isVisible()) return window;
  }
  return nullptr;
}

QVariantMap textsFor(QWindow* parent) {
  QString applicationLanguage;
  // The language comes from the engine of the program's view, not from the prompt's own engine.
  // Without such a view the text stays empty and the system's languages decide.
  if (auto* view = qobject_cast<QQuickView*>(parent); view != nullptr && view->engine() != nullptr) {
    applicationLanguage = view->engine()->uiLanguage();
  }
  const PromptTexts texts = promptTexts(promptLanguage(applicationLanguage, QLocale::system().uiLanguages()));
  return {{QStringLiteral("title"), texts.title},          {QStringLiteral("explanation"), texts.explanation},
          {QStringLiteral("password"), texts.password},    {QStringLiteral("wrongPassword"), texts.wrongPassword},
          {QStringLiteral("verify"), texts.verify},        {QStringLiteral("cancel"), texts.cancel}};
}

}  // namespace

void WindowPasswordPrompt::Exchange::answer(std::optional<TypedPassword> typed) {
  const std::lock_guard lock(mutex);
  // Only the first answer to an ask counts. A later one, or one after close, is dropped here, and
  // its password is wiped as typed is destroyed.
  if (!waiting) return;
  password = std::move(typed);
  waiting = false;
  answered.notify_all();
}

void WindowPasswordPrompt::Exchange::close() {
  const std::lock_guard lock(mutex);
  // This is never set back, so an ask that comes after the close returns at once instead of
  // waiting for a window that will not show.
  closed = true;
  waiting = false;
  password.reset();
  answered.notify_all();
}

WindowPasswordPrompt::WindowPasswordPrompt() : window_(new PromptWindow(exchange_)) {
  // Ending with a prompt up answers it with a cancel: the worker must finish.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    // The lambda holds its own share of the exchange, and the connection ends with window_.
    QObject::connect(application, &QCoreApplication::aboutToQuit, window_, [exchange = exchange_] { exchange->close(); });
  }
}

WindowPasswordPrompt::~WindowPasswordPrompt() {
  // Close first: a waiting worker has to be released before the window that would have answered it
  // is gone. After aboutToQuit this is a second close, which changes nothing.
  exchange_->close();
  delete window_;
}

std::optional<TypedPassword> WindowPasswordPrompt::ask(const std::string& userName, bool afterWrongPassword) {
  // On the UI thread this would wait for itself.
  if (QThread::currentThread() == window_->thread()) return std::nullopt;
  // The prompt may go while we wait (the program ends): keep what we wait on.
  const std::shared_ptr<Exchange> exchange = exchange_;
  // The lock is held from the closed check until wait lets go of it. A close or an answer from the
  // UI thread therefore cannot fall between setting waiting and going to sleep, where its wake-up
  // would be lost.
  std::unique_lock lock(exchange->mutex);
  if (exchange->closed) return std::nullopt;
  exchange->waiting = true;
  exchange->password.reset();
  const QString name = QString::fromStdString(userName);
  // The call is queued to the event loop of window_'s thread, since windows may only be touched
  // there. The name is captured by value.
  QMetaObject::invokeMethod(
      window_, [window = window_, name, afterWrongPassword] { window->show(name, afterWrongPassword); },
      Qt::QueuedConnection);
  // The condition is waiting, not password, because a cancel leaves password empty; it also covers
  // spurious wake-ups.
  exchange->answered.wait(lock, [&exchange] { return !exchange->waiting; });
  // Moving hands over the buffer itself, so no second copy stays in the exchange.
  return std::move(exchange->password);
}

PromptWindow::PromptWindow(std::shared_ptr<WindowPasswordPrompt::Exchange> exchange) : exchange_(std::move(exchange)) {}

// The window goes before engine_, which is destroyed after this body and which the window's QML
// objects depend on. The QPointer is null if the window was never built or is already gone.
PromptWindow::~PromptWindow() { delete window_.data(); }

bool PromptWindow::build_() {
  if (window_) return true;
  engine_ = std::make_unique<QQmlEngine>();
  QQmlComponent component(engine_.get());
  component.setData(kPromptQml, QUrl(QStringLiteral("qrc:/voma/host/PasswordPrompt.qml")));
  // create gives null when the QML cannot be loaded, for example when the controls module is not
  // installed; show then answers with a cancel.
  window_ = qobject_cast<QQuickWindow*>(component.create());
  if (!window_) return false;
  // The signals are declared in QML and have no C++ member to point to, so they are connected by
  // name.
  connect(window_, SIGNAL(verifyClicked()), this, SLOT(verifyClicked_()));
  connect(window_, SIGNAL(cancelClicked()), this, SLOT(cancelClicked_()));
  return true;
}

void PromptWindow::show(const QString& userName, bool afterWrongPassword) {
  if (!build_()) {
    // Without an answer here the worker would go on waiting for a window that never appears.
    exchange_->answer(std::nullopt);
    return;
  }
  QWindow* parent = programWindow(window_);
  window_->setTransientParent(parent);
  // The window is reused, so texts, name and the wrong-password notice are set at each show; the
  // language may have changed in between.
  window_->setProperty("texts", textsFor(parent));
  window_->setProperty("userName", userName);
  window_->setProperty("wrong", afterWrongPassword);
  if (parent != nullptr) {
    const QRect over = parent->geometry();
    // Centres the prompt: over a parent at x 100 that is 1200 wide, the centre is 699, and a
    // prompt 380 wide starts at 699 - 190 = 509.
    window_->setPosition(over.center() - QPoint(window_->width() / 2, window_->height() / 2));
  }
  window_->show();
  window_->raise();
  window_->requestActivate();
  // In a reused window the focus may still be on the button pressed last time.
  if (QObject* field = window_->findChild<QObject*>(QStringLiteral("password"))) {
    QMetaObject::invokeMethod(field, "forceActiveFocus");
  }
}

void PromptWindow::verifyClicked_() { finish_(true); }

void PromptWindow::cancelClicked_() { finish_(false); }

// The typed text is copied once into the wiped buffer; the field lets go of its
// own copy first, so that the last one left is ours and can be wiped in place.
void PromptWindow::finish_(bool verified) {
  // A hidden prompt has already been answered. A late signal must stop here, because a new ask may
  // already be waiting while its show is still queued, and the signal would cancel it. Closing by
  // the title bar still passes, as that signal comes before the window hides.
  if (!window_ || !window_->isVisible()) return;
  QObject* field = window_->findChild<QObject*>(QStringLiteral("password"));
  QString text = field != nullptr ? field->property("text").toString() : QString();
  // This runs for a cancel too, so the next show starts with an empty field. It must come before
  // text is wiped below: QString shares its data, and data() on a shared string would detach and
  // zero a fresh copy.
  if (field != nullptr) QMetaObject::invokeMethod(field, "clear");
  window_->hide();
  // Keys go back to the program's window, whatever the window manager does.
  if (QWindow* parent = window_->transientParent(); parent != nullptr && parent->isVisible()) parent->requestActivate();
  std::optional<TypedPassword> password;
  // Verify with an empty field still gives a password, of length 0, which PAM may refuse; only a
  // cancel leaves it unset.
  if (verified) {
    const QByteArray bytes = text.toUtf8();
    password.emplace(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    sodium_memzero(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
  }
  // The size is in UTF-16 units of two bytes: a password of 6 such units needs 12 bytes cleared.
  if (!text.isEmpty()) sodium_memzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  // The answer comes last, since it lets the worker run on and ask again at once.
  exchange_->answer(std::move(password));
}

}  // namespace voma
