#pragma once
// What the report page shows for its chosen month or year: the totals, the
// corporate payments, the balance, and the two pies' slices with their labels.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace voma {

class StateFollower;

class ReportBoard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(int year READ year WRITE setYear NOTIFY changed)
  // 1 to 12, or 0 for the whole year.
  Q_PROPERTY(int month READ month WRITE setMonth NOTIFY changed)
  Q_PROPERTY(double expenseTotal READ expenseTotal NOTIFY changed)
  Q_PROPERTY(double incomeTotal READ incomeTotal NOTIFY changed)
  Q_PROPERTY(bool hasCorporate READ hasCorporate NOTIFY changed)
  Q_PROPERTY(double corporateTotal READ corporateTotal NOTIFY changed)
  Q_PROPERTY(bool canSeeBalance READ canSeeBalance NOTIFY changed)
  // Slices: id, name, icon, color, cents, count, percent ("12.5"), amount (text).
  Q_PROPERTY(QVariantList expenseSlices READ expenseSlices NOTIFY changed)
  Q_PROPERTY(QVariantList incomeSlices READ incomeSlices NOTIFY changed)
  Q_PROPERTY(QString periodLabel READ periodLabel NOTIFY changed)
  Q_PROPERTY(QString expenseTitle READ expenseTitle NOTIFY changed)
  Q_PROPERTY(QString incomeTitle READ incomeTitle NOTIFY changed)

 public:
  explicit ReportBoard(QObject* parent = nullptr);
  ~ReportBoard() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  int year() const { return year_; }
  void setYear(int year);
  int month() const { return month_; }
  void setMonth(int month);
  double expenseTotal() const { return expenseTotal_; }
  double incomeTotal() const { return incomeTotal_; }
  bool hasCorporate() const { return hasCorporate_; }
  double corporateTotal() const { return corporateTotal_; }
  bool canSeeBalance() const { return canSeeBalance_; }
  QVariantList expenseSlices() const { return expenseSlices_; }
  QVariantList incomeSlices() const { return incomeSlices_; }
  QString periodLabel() const;
  QString expenseTitle() const;
  QString incomeTitle() const;

  // The abbreviated month names of the locale, January first.
  Q_INVOKABLE static QStringList shortMonthNames(const QString& localeName);
  // The year as the period dialog and the button write it ("2026", "2026年").
  Q_INVOKABLE static QString yearText(const QString& localeName, int year);

  void rebuild();

 signals:
  void changed();

 private:
  QString chartMonth() const;

  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  int year_ = 0;
  int month_ = 0;
  double expenseTotal_ = 0;
  double incomeTotal_ = 0;
  bool hasCorporate_ = false;
  double corporateTotal_ = 0;
  bool canSeeBalance_ = false;
  QVariantList expenseSlices_;
  QVariantList incomeSlices_;
};

}  // namespace voma
