#pragma once

#include <QDialog>
#include <QUrl>

class QTextBrowser;

namespace norvex {

class DocumentOpener;

// The help page built into the program, read without a web browser. Links within the page are
// followed here; addresses outside it go to the opener (none: they are not followed).
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    static const QUrl kPage; // qrc:/help/index.html

    explicit HelpWindow(DocumentOpener* opener, QWidget* parent = nullptr);

private:
    void follow(const QUrl& link);

    DocumentOpener* opener_;
    QTextBrowser* txtHelp;
};

} // namespace norvex
