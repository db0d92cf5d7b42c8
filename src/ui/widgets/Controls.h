#pragma once

#include <QPushButton>
#include <QString>

namespace norvex {

// A push button carrying its control name, so tests and hot keys can find it.
inline QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace norvex
