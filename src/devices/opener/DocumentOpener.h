#pragma once

#include <QUrl>

namespace norvex {

// Opens a document or web address with the system's own program (the browser for a page).
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    virtual bool open(const QUrl& url) = 0;
};

class SystemDocumentOpener : public DocumentOpener {
public:
    bool open(const QUrl& url) override;
};

// Remembers what it was asked to open; for tests and demonstrations without a desktop.
class RecordingDocumentOpener : public DocumentOpener {
public:
    QList<QUrl> opened;
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
};

} // namespace norvex
