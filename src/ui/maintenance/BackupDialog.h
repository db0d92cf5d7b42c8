#pragma once

#include <QDialog>

namespace norvex {

class AppContext;

// Backup of the store to a chosen folder and restore from such a backup.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupDialog(AppContext& ctx, QWidget* parent = nullptr);

private slots:
    void backUp();
    void restore();

private:
    AppContext& ctx_;
};

} // namespace norvex
