#pragma once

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
class ReferrerPicker : public QDialog {
    Q_OBJECT
public:
    explicit ReferrerPicker(AppContext& ctx, QWidget* parent = nullptr);
    ~ReferrerPicker() override;

    // Shows the picker modally; the card number picked, or nothing when it was cancelled.
    static std::optional<QString> run(AppContext& ctx, QWidget* parent);

    // Card number of the row the operator confirmed (empty when no row was current).
    const std::optional<QString>& picked() const { return picked_; }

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
    std::optional<QString> picked_;

    QLineEdit* txtIDName;
    QPushButton* cmdFind;
    QTreeWidget* lvJsr;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
