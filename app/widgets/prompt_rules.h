#pragma once
// The decisions behind the small prompts: how a typed name is settled, and where
// a note too long for two lines is cut so that "… More" and the arrow still fit.
#include <QFont>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace voma {

// The largest n in 0 … count whose candidate fits, by bisection; fits(n) must
// hold for every n below one that holds.
int largestFitting(int count, const std::function<bool(int)>& fits);

// Whether text with the given styled ranges fits in two lines at a width.
struct StyledPart {
  QString text;
  QFont font;
};
bool fitsTwoLines(const std::vector<StyledPart>& parts, double width);

// The note as shown: {cut: false} when the whole note fits in two lines, else
// {cut: true, head: the kept start with trailing blanks removed}.
QVariantMap clampNote(const QString& note, const QFont& font, double width, const QString& label,
                      const QFont& labelFont, const QString& arrow, const QFont& arrowFont);

class PromptRules : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Trimmed, then clamped by the given function (an empty text stays empty).
  Q_INVOKABLE static QString settle(const QString& text, const QJSValue& clamp);
  Q_INVOKABLE static QString clampBookName(const QString& text);
  Q_INVOKABLE static QVariantMap clampNote(const QString& note, const QFont& font, double width,
                                           const QString& label, const QFont& labelFont, const QString& arrow,
                                           const QFont& arrowFont) {
    return voma::clampNote(note, font, width, label, labelFont, arrow, arrowFont);
  }
  // The largest finite number: a width that makes a dialog stretch its content.
  Q_INVOKABLE static double pinnedWidth();
};

}  // namespace voma
