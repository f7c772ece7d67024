#pragma once
// The frame of the entry sheet on a wide window: a dialog of a fixed 840 x 640
// that the user drags by its top strip, kept so that at least 120 pixels of it
// stay inside the window sideways and its top edge stays between 24 pixels above
// the window's top and 56 pixels above its bottom.
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace voma {

inline constexpr double kComposeDialogWidth = 840;
inline constexpr double kComposeDialogHeight = 640;

// The drag offset from the centred place after a pan, in a window of that size.
QPointF clampComposeOffset(QPointF offset, double windowWidth, double windowHeight);

class AppState;

// What asking for a new entry leads to: a refusal (the member may not record, or
// with apply may not file documents), the question to make an account first (the
// book has none this member may use, hidden ones counted), or the sheet.
enum class ComposeOpening { refuse, noAccount, open };
ComposeOpening composeOpening(const AppState& state, bool apply);

class ComposeFrame : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE static QPointF clamp(QPointF offset, double windowWidth, double windowHeight) {
    return clampComposeOffset(offset, windowWidth, windowHeight);
  }
  // "refuse", "noAccount" or "open" for the current book of the process's state.
  Q_INVOKABLE static QString opening(bool apply);
};

}  // namespace voma
