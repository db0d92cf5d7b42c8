#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QtDebug>

namespace norvex::test {

// What a Python script, given the workbook's path, prints as JSON: the file is read by a
// spreadsheet reader other than our writer.
inline QJsonObject readWithPython(const char* script, const QString& path) {
    QProcess python;
    // The system's Python carries the packaged openpyxl; a user's own interpreter may not.
    const QString interpreter =
        QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : "python3";
    python.start(interpreter, {"-c", script, path});
    if (!python.waitForFinished(-1) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Every filled cell of a workbook's first sheet by its address, as [value, type, number format]:
// type "n" is a number cell, "s" text.
inline QJsonObject workbookCells(const QString& path) {
    static const char* const script = R"py(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps({c.coordinate: [c.value, c.data_type, c.number_format]
                  for row in ws.iter_rows() for c in row if c.value is not None},
                 ensure_ascii=False))
)py";
    return readWithPython(script, path);
}

} // namespace norvex::test
