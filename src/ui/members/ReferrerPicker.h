#pragma once

#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>
#include <optional>

namespace norvex {

class AppContext;
class CardTargetScope;

// Picks an introducer for a member from a search by card number or name.
class ReferrerPicker : public ResultDialog<QString> {
    Q_OBJECT
public:
    explicit ReferrerPicker(AppContext& ctx, QWidget* parent = nullptr);
    ~ReferrerPicker() override;

protected:
    void done(int result) override;

private slots:
    void find();
    void confirm();

private:
    // Card number of the selected row; empty when there is none.
    QString selectedId() const;

    AppContext& ctx_;
    std::unique_ptr<CardTargetScope> cardTarget_;

    QLineEdit* txtIDName;
    QPushButton* cmdFind;
    QTreeWidget* lvJsr;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
