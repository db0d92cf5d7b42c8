#pragma once

#include "EntryDialog.h"

#include "core/catalogue/Levels.h"

#include <QLineEdit>

namespace norvex {

class AppContext;

// Entry of one member level: opens on the level given, titled "增加会员类别" for a new one or
// "修改会员类别", and gives back the level as typed once it has a name.
class LevelDialog : public EntryDialog<Level> {
    Q_OBJECT
public:
    enum class Purpose { Add, Edit };

    LevelDialog(AppContext& ctx, const Level& level, Purpose purpose, QWidget* parent = nullptr);

private:
    void confirm() override;

    AppContext& ctx_;
    QLineEdit* txtName;
    QLineEdit* txtZk;
    QLineEdit* txtCsje;
    QLineEdit* txtCsjf;
};

} // namespace norvex
