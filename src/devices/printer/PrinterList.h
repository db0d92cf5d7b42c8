#pragma once

#include <QStringList>

#include <utility>

namespace norvex {

// The printers installed on the computer, by name.
class PrinterList {
public:
    virtual ~PrinterList() = default;
    virtual QStringList printers() const = 0;
};

// A list given in advance, for tests and demonstrations.
class FixedPrinterList : public PrinterList {
public:
    explicit FixedPrinterList(QStringList names = {}) : names(std::move(names)) {}
    QStringList printers() const override { return names; }

    QStringList names;
};

} // namespace norvex
