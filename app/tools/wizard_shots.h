#pragma once
// The create-book screens for the shots program: the wizard at each
// step, the currency picker and its rate dialog, each over a given frame.
#include <QQuickView>
#include <QString>
#include <functional>

namespace voma::shots {

using ShowFrame = std::function<void(QQuickView&)>;

// The wizard brought to a step: on the first-run frame, or opened from the shell.
ShowFrame wizardScreen(ShowFrame frame, int step, bool fromShell);
// The account step from the shell with its first account open in the account form.
ShowFrame wizardAccountEditScreen(ShowFrame frame);
// The picker opened from the shell: "pick" (with a search text when given),
// "rates" (a manager's rates) or "rate-dialog" (the euro's rate being typed).
ShowFrame pickerScreen(ShowFrame frame, const QString& mode, const QString& search = {});

}  // namespace voma::shots
