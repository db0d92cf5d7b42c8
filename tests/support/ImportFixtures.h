#pragma once

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace norvex::test {

// The same member table kept as each file kind a shop may bring.
inline const auto kMemberFixtureFiles =
    testing::Values("members.xlsx", "members.xls", "members-utf8.csv", "members-gbk.csv");

// A test name from a fixture's file name ("members-gbk.csv" → "members_gbk_csv").
inline std::string fixtureTestName(const testing::TestParamInfo<const char*>& info) {
    QString name = QString::fromUtf8(info.param);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return name.toStdString();
}

// The path of a fixture file.
inline QString importFixture(const char* name) {
    return QDir(QStringLiteral(NORVEX_IMPORT_FIXTURES)).filePath(QString::fromUtf8(name));
}

} // namespace norvex::test
