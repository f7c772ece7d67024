#pragma once
// The export page and its pick page for the shots program, over the sample book:
// before a run, during one with its progress, after a written workbook, after a
// failed write, the expense categories' pick page with one item unticked, and
// the day picker of a custom range with a span of days chosen.
#include <QQuickView>
#include <functional>

namespace voma {
class AppState;
}

namespace voma::shots {

enum class ExportShot { page, progress, done, failed, pick, rangePicker };

std::function<void(QQuickView&)> exportScreen(std::function<AppState*()> sampleState, ExportShot shot);

}  // namespace voma::shots
