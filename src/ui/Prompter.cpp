#include "Prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStandardPaths>

namespace norvex {

namespace {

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

} // namespace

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

QString QtPrompter::input(QWidget* parent, const QString& title, const QString& label,
                          const QString& initial, bool* ok) {
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, ok);
}

QString QtPrompter::openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString QtPrompter::saveFile(QWidget* parent, const QString& title, const QString& path,
                             const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, path, filter);
}

QString QtPrompter::BrowseFolder(QWidget* parent, const QString& prompt) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, prompt.isEmpty() ? QStringLiteral("选择目录") : prompt, desktop,
        QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) {
        return QString();
    }
    return QDir::cleanPath(chosen); // no trailing "/" except for the root
}

} // namespace norvex
