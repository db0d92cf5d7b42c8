#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace norvex::test {

// The control named `name` under `parent`; a missing control stops the test with its name,
// since every later step would only fail less clearly.
template <typename T = QWidget> T* child(const QWidget* parent, const QString& name) {
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found) {
        qFatal("no control %s", qPrintable(name));
    }
    return found;
}

template <typename T = QWidget> T* child(const QWidget& parent, const QString& name) {
    return child<T>(&parent, name);
}

inline void click(const QWidget* parent, const QString& name) {
    QTest::mouseClick(child<QAbstractButton>(parent, name), Qt::LeftButton);
}

inline void click(const QWidget& parent, const QString& name) {
    click(&parent, name);
}

// Replaces the text of a line edit as typing would, so its edit signals fire (key clicks cannot
// carry Chinese text).
inline void type(const QWidget* parent, const QString& name, const QString& text) {
    auto* edit = child<QLineEdit>(parent, name);
    edit->selectAll();
    edit->insert(text);
}

inline void type(const QWidget& parent, const QString& name, const QString& text) {
    type(&parent, name, text);
}

// Every cell of a flat list, row by row.
inline QList<QStringList> rows(const QTreeWidget* list) {
    QList<QStringList> result;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) {
            cells << list->topLevelItem(i)->text(c);
        }
        result << cells;
    }
    return result;
}

} // namespace norvex::test
