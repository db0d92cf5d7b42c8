#pragma once

#include "core/members/AdvancedSearch.h"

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
class AdvancedSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdvancedSearchDialog(AppContext& ctx, QWidget* parent = nullptr);
    ~AdvancedSearchDialog() override;

    // Shows the screen modally; the search to list, or nothing when it was closed.
    static std::optional<MemberQuery> run(AppContext& ctx, QWidget* parent);

    // The search to list, once the operator pressed "确定".
    const std::optional<MemberQuery>& chosen() const { return chosen_; }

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
    std::optional<MemberQuery> chosen_;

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
