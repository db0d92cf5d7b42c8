/*
 * Implements the prompter with Qt's own widgets. Message boxes map PromptIcon to QMessageBox
 * icons. File and folder choosers switch to Qt's non-native dialog with the default locale and a
 * proxy that rewrites the modified-date column. Every chooser returns an empty string when
 * cancelled or when nothing was selected. browseFolder keeps the last folder chosen and starts
 * from the given folder, else that one, else the data folder.
 */
#include "Prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace norvex {

namespace {

// PromptIcon::None and any value not listed fall through to NoIcon.
QMessageBox::Icon boxIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The file model writes dates in the system's locale ("13 Dec"); the dialog shows them in its own.
class LocalDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        // Column 3 of QFileSystemModel is the modification date; other columns, other roles and
        // any non-file source pass through unchanged.
        if (files && role == Qt::DisplayRole && index.column() == 3) {
            return QLocale().toString(files->lastModified(mapToSource(index)),
                                      QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Qt's own dialog rather than the platform's, so that every word and date follows the locale.
void makeChinese(QFileDialog& dialog) {
    // The proxy model only takes effect on the non-native dialog, so this option must be set for
    // the dates to be rewritten.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLocale(QLocale());
    // The dialog is the proxy's parent and so deletes it.
    dialog.setProxyModel(new LocalDates(&dialog));
}

QString chosenFile(QFileDialog& dialog) {
    // A rejected dialog or an accepted one with no selection both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString startFolder(const QString& given, const QString& lastChosen, const QString& dataFolder) {
    // The given folder wins when it exists; a file path or a missing folder falls through to the
    // last chosen one, e.g. given "" and lastChosen "D:/data/" existing gives "D:/data".
    for (const QString& folder : {given, lastChosen}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            return QDir::cleanPath(folder);
        }
    }
    // The data folder is returned as stored, neither checked nor cleaned, and may be empty.
    return dataFolder;
}

void QtPrompter::message(QWidget* parent, PromptIcon icon, const QString& title,
                         const QString& text) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtPrompter::question(QWidget* parent, PromptIcon icon, const QString& title,
                          const QString& text, bool defaultYes) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtPrompter::choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                       const QStringList& answers, int defaultAnswer) {
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers) {
        buttons.append(box.addButton(answer, QMessageBox::AcceptRole));
    }
    // An index outside the answers leaves QMessageBox to pick its own default.
    if (defaultAnswer >= 0 && defaultAnswer < buttons.size()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons[defaultAnswer]));
    }
    box.exec();
    // Closing without a click leaves clickedButton null, which is not in the list, so indexOf
    // gives -1.
    return int(buttons.indexOf(box.clickedButton()));
}

QString QtPrompter::input(QWidget* parent, const QString& title, const QString& label,
                          const QString& initial, bool* ok) {
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, ok);
}

QString QtPrompter::openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) {
    QFileDialog dialog(parent, title, folder, filter);
    makeChinese(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

QString QtPrompter::saveFile(QWidget* parent, const QString& title, const QString& path,
                             const QString& filter) {
    QFileDialog dialog(parent, title, path, filter);
    makeChinese(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    return chosenFile(dialog);
}

QString QtPrompter::browseFolder(QWidget* parent, const QString& prompt, const QString& folder) {
    QFileDialog dialog(parent, prompt.isEmpty() ? QStringLiteral("选择目录") : prompt,
                       startFolder(folder, lastFolder_, dataFolder_));
    makeChinese(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString chosen = chosenFile(dialog);
    // A cancelled chooser leaves lastFolder_ as it was.
    if (chosen.isEmpty()) {
        return QString();
    }
    lastFolder_ = QDir::cleanPath(chosen); // no trailing "/" except for the root
    return lastFolder_;
}

} // namespace norvex
