#include "features/viewer/viewer_engine_gate.h"

#include <QByteArray>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace voma {
namespace {

ViewerEngineRefusal refusalOfThisProcess = ViewerEngineRefusal::none;

bool sandboxSwitchedOff(const QStringList& arguments) {
  const QByteArray disabled = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
  if (!disabled.isEmpty() && disabled != "0") return true;
  if (qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QStringLiteral("--no-sandbox"))) return true;
  return arguments.contains(QStringLiteral("--no-sandbox"));
}

#ifdef Q_OS_LINUX
bool writeWhole(const char* path, const char* text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const auto length = static_cast<ssize_t>(std::strlen(text));
  const bool written = write(fd, text, static_cast<size_t>(length)) == length;
  close(fd);
  return written;
}

// The engine's sandbox enters a user namespace of its own and maps the account
// into it; a child process tries the same, so that a system that forbids it is
// known before the engine finds out by ending the program.
bool userNamespacesWork() {
  char uidMap[64];
  std::snprintf(uidMap, sizeof uidMap, "0 %u 1\n", static_cast<unsigned>(geteuid()));
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const bool entered = unshare(CLONE_NEWUSER) == 0 && writeWhole("/proc/self/setgroups", "deny") &&
                         writeWhole("/proc/self/uid_map", uidMap);
    _exit(entered ? 0 : 1);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

}  // namespace

void setViewerWebEngineRefusal(ViewerEngineRefusal refusal) { refusalOfThisProcess = refusal; }
ViewerEngineRefusal viewerWebEngineRefusal() { return refusalOfThisProcess; }

ViewerEngineRefusal viewerEngineRefusal(const ViewerEngineFacts& facts) {
  if (facts.root) return ViewerEngineRefusal::rootAccount;
  if (facts.sandboxSwitchedOff || !facts.userNamespaces) return ViewerEngineRefusal::noSandbox;
  return ViewerEngineRefusal::none;
}

ViewerEngineFacts viewerEngineFacts(const QStringList& arguments) {
  ViewerEngineFacts facts;
  facts.sandboxSwitchedOff = sandboxSwitchedOff(arguments);
#ifdef Q_OS_LINUX
  facts.root = geteuid() == 0;
  // As root the answer is known already.
  if (!facts.root && !facts.sandboxSwitchedOff) facts.userNamespaces = userNamespacesWork();
#endif
  return facts;
}

}  // namespace voma
