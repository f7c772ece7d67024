// The main of every test program: runs the tests, then ends the work still on our
// pools and joins their threads before returning, so the process never exits with
// a worker of ours half-way through. A program that still has a thread besides its
// own at the end fails and names it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "domain/common/worker_pool.h"

namespace {

QString threadName(const QDir& tasks, const QString& tid) {
  QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
  return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// The process's threads that are ours, other than the calling one. Qt and GLib
// name the threads they start and end themselves (the D-Bus connection, GLib's
// main loop, an idle pool thread waiting out its expiry), and those are joined by
// their own global destructors; a thread we start with std::thread carries the
// program's own name, so that name is what marks a thread of ours.
QStringList otherThreads() {
  QStringList names;
  const QString self = QString::number(gettid());
  const QDir tasks(QStringLiteral("/proc/self/task"));
  const QString program = threadName(tasks, self);
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (tid == self) continue;
    const QString name = threadName(tasks, tid);
    if (name == program) names << tid + QLatin1Char(' ') + name;
  }
  return names;
}

// Lets go what the tests left for the event loop to delete (a network client's
// thread goes with it), then waits for the pools. Qt's threads are detached: a
// thread that has been waited for may still be unwinding (freeing its stack) for a
// moment, and the process must not end with it still inside the allocator. So this
// also waits until the threads have left the process, for a few seconds at most.
bool endOurThreads(qsizetype others) {
  if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (!voma::finishWorkerPools()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (otherThreads().size() > others && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// With VOMA_TEST_THREADS_EACH set, the same check after every test, naming the test
// that left a thread: the check at the end only tells that one did.
class ThreadsAfterEachTest : public testing::EmptyTestEventListener {
 public:
  explicit ThreadsAfterEachTest(qsizetype atStart) : atStart_(atStart) {}
  void OnTestEnd(const testing::TestInfo& test) override {
    if (!endOurThreads(atStart_)) return;
    const QStringList left = otherThreads();
    if (left.size() <= atStart_) return;
    std::fprintf(stderr, "voma test: %s.%s left threads running: %s\n", test.test_suite_name(), test.name(),
                 qPrintable(left.join(QStringLiteral(", "))));
  }

 private:
  qsizetype atStart_;
};

}  // namespace

// The sanitizer runtime of GCC 12 reads a dynamic TLS block as if it began with a
// header that glibc dropped long ago whenever the block happens to start 16 bytes
// into a page, and the leak checker's thread-stopping tracer then dies at exit
// ("Tracer caught signal 11") after every test passed: which program and shard
// meets it depends only on where malloc placed a block. Not intercepting
// __tls_get_addr avoids the misreading; ASAN_OPTIONS given to a run still apply
// on top of this.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
  const QStringList atStart = otherThreads();
  testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsSet("VOMA_TEST_THREADS_EACH")) {
    testing::UnitTest::GetInstance()->listeners().Append(new ThreadsAfterEachTest(atStart.size()));
  }
  int result = RUN_ALL_TESTS();
  if (!endOurThreads(atStart.size())) {
    std::fprintf(stderr, "voma test: the work on the worker pools did not end\n");
    return 1;
  }
  const QStringList left = otherThreads();
  if (left.size() > atStart.size()) {
    std::fprintf(stderr, "voma test: threads still running at the end: %s\n", qPrintable(left.join(QStringLiteral(", "))));
    result = 1;
  }
  return result;
}
