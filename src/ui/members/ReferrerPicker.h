#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace norvex {

class AppContext;
class CardTargetScope;

// Picks an introducer for a member from a search by card number or name.
class ReferrerPicker : public QDialog {
    Q_OBJECT
public:
    explicit ReferrerPicker(AppContext& ctx, QWidget* parent = nullptr);
    ~ReferrerPicker() override;

    // True when the operator confirmed a row; the caller then reads the selected row.
    bool IsOK = false;
    // Card number of the selected row; empty when there is none.
    QString selectedId() const;

    QLineEdit* txtIDName;
    QPushButton* cmdFind;
    QTreeWidget* lvJsr;
    QPushButton* cmdOK;
    QPushButton* cmdCC;

protected:
    void done(int result) override;

private slots:
    void find();
    void confirm();

private:
    AppContext& ctx_;
    std::unique_ptr<CardTargetScope> cardTarget_;
};

} // namespace norvex
