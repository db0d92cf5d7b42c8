#pragma once

#include "core/members/AdvancedSearch.h"

#include "ui/widgets/ResultDialog.h"
#include <QCheckBox>
#include <QComboBox>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <memory>
#include <optional>

namespace norvex {

class AppContext;
class CardTargetScope;

// Lists the usable members matching several exact criteria at once; the caller shows the
// result in the member list from its first page.
class AdvancedSearchDialog : public ResultDialog<MemberQuery> {
    Q_OBJECT
public:
    explicit AdvancedSearchDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~AdvancedSearchDialog() override;

signals:
    // Sent as the screen closes with a search, for a list that refills itself.
    void searchChosen(const norvex::MemberQuery& query);

protected:
    void done(int result) override;

private slots:
    void search();

private:
    AppContext& ctx_;
    std::unique_ptr<CardTargetScope> cardTarget_;

    // Card number, name, phone and document number, in that order.
    QCheckBox* chkX[4];
    QLineEdit* txtX[4];
    QCheckBox* chkSex;
    QComboBox* comSex;
    QCheckBox* chkZjlx;
    QComboBox* comZjlx;
    QPushButton* cmdOK;
    QPushButton* cmdClose;
};

} // namespace norvex
