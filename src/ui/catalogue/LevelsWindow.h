#pragma once

#include "EntryDialog.h"
#include "LevelDialog.h"
#include "core/catalogue/Levels.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace norvex {

class AppContext;

// The list of member levels ("会员类别设置"), with add, edit and delete.
class LevelsWindow : public QDialog {
    Q_OBJECT
public:
    explicit LevelsWindow(AppContext& ctx, QWidget* parent = nullptr);

    // Opens the upgrade threshold screen; "升级设置..." stays disabled while it is not set.
    std::function<void()> openUpgradeSettings;
    // Shows the add/edit dialog.
    ShowDialog showEntryDialog = execDialog;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void add();
    void edit();
    void remove();
    void upgradeSettings();

private:
    void load();
    void setRow(QTreeWidgetItem* item, const Level& level);
    bool nameInList(const QString& name, const QTreeWidgetItem* except) const;
    // Shows the entry dialog on `shown`, then checks the name and stores the level; the level
    // when stored.
    std::optional<Level> storeEntry(const Level& shown, LevelDialog::Purpose purpose,
                                    const QTreeWidgetItem* except,
                                    const std::function<LevelOutcome(const Level&)>& store);

    AppContext& ctx_;
    QTreeWidget* Lv;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdDel;
    QPushButton* cmdLvUp;
    QPushButton* cmdClose;
};

} // namespace norvex
