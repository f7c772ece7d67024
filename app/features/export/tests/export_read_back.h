#pragma once
// Opens an exported workbook with independent readers (export_check.py: openpyxl
// and zipfile) and gives what they found: each sheet's name, rows and pictures, the
// archive's media and its embedded packages.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace voma::tests {

inline QJsonObject readExportedWorkbook(const QString& path) {
  // Debian's readers are installed for the system's interpreter, which another
  // python3 earlier on the PATH (a pyenv shim, say) would not see.
  const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                    : QStringLiteral("python3");
  QProcess python;
  python.start(interpreter, {QStringLiteral(VOMA_EXPORT_CHECK_SCRIPT), path});
  EXPECT_TRUE(python.waitForFinished(60000)) << "python3 with python3-openpyxl is needed (scripts/setup.sh)";
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace voma::tests
