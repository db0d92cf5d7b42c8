#pragma once

#include "LevelDialog.h"
#include "core/catalogue/Levels.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace norvex {

class AppContext;

// The list of member levels ("会员类别设置"), with add, edit and delete.
class LevelsWindow : public QDialog {
    Q_OBJECT
public:
    explicit LevelsWindow(AppContext& ctx, QWidget* parent = nullptr);

    QTreeWidget* Lv;
    QPushButton* cmdAdd;
    QPushButton* cmdEdit;
    QPushButton* cmdDel;
    QPushButton* cmdLvUp;
    QPushButton* cmdClose;

    // Opens the upgrade threshold screen; "升级设置..." stays disabled while it is not set.
    std::function<void()> openUpgradeSettings;
    // Shows the add/edit dialog and returns when the operator has answered it.
    std::function<void(LevelDialog&)> showEntryDialog = [](LevelDialog& dialog) { dialog.exec(); };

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
    // Shows the entry dialog, then checks the name and stores the level; the level when stored.
    std::optional<Level> storeEntry(std::unique_ptr<LevelDialog> dialog,
                                    const QTreeWidgetItem* except,
                                    const std::function<LevelOutcome(const Level&)>& store);

    AppContext& ctx_;
};

} // namespace norvex
