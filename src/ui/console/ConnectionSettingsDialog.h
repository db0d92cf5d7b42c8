#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace norvex {

class AppContext;

// Where this machine keeps its data: the store file in the data folder or a shared store on a
// PostgreSQL server. Edits the data folder's store.conf; the choice takes effect at the next start.
class ConnectionSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionSettingsDialog(AppContext& ctx, QWidget* parent = nullptr);

private slots:
    void choiceChanged();
    void test();
    void save();

private:
    AppContext& ctx_;

    QRadioButton* optLocal;
    QRadioButton* optShared;
    QLineEdit* txtStoreUrl;
    QLabel* lblPassword;
    QLabel* lblEnvironment;
    QPushButton* btnTest;
    QPushButton* btnSave;
    QPushButton* btnCancel;
};

} // namespace norvex
