#pragma once
// Runs the event loop of a test or of the screenshot tool for a while without
// spinning: between events the thread sleeps in the loop's own wait, so the
// workers it waits for get the processor. Calling processEvents with a time
// limit instead returns at once when nothing is pending, and a loop around it
// kept a core busy for every waiting test.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>

namespace voma {

// Runs what is due, waiting at most `wakeMs` for something to happen first.
inline void pumpEvents(int wakeMs = 5) {
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(wakeMs);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop for `ms`.
inline void pumpEventsFor(int ms) {
  const QDeadlineTimer until(ms);
  while (!until.hasExpired()) pumpEvents(std::clamp(static_cast<int>(until.remainingTime()), 1, 5));
}

}  // namespace voma
