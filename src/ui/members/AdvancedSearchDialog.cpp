/*
 * Builds a member search from up to six criteria, each switched on by its own check box: four
 * free-text boxes, sex and document type. Only ticked criteria are copied into
 * AdvancedSearchCriteria; unticked ones keep their defaults, and buildAdvancedSearch turns the set
 * into a MemberQuery. search() stores that query as the dialog result, accepts, and then emits
 * searchChosen with the same stored value. While the dialog is open a CardTargetScope routes card
 * reads nowhere, and done() drops it on every way of closing.
 */
#include "AdvancedSearchDialog.h"

#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace norvex {

AdvancedSearchDialog::AdvancedSearchDialog(AppContext& ctx, QWidget* parent)
    : ResultDialog(parent), ctx_(ctx) {
    setObjectName("frmGj");
    setWindowTitle(QStringLiteral("高级查询"));

    // This order fixes what index i means in chkX and txtX and in search(): 0 card number, 1 name,
    // 2 phone, 3 document number.
    const QString captions[4] = {QStringLiteral("卡    号："), QStringLiteral("姓    名："),
                                 QStringLiteral("联系电话："), QStringLiteral("证件号码：")};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        chkX[i] = new QCheckBox(captions[i], this);
        chkX[i]->setObjectName(QStringLiteral("chkX%1").arg(i));
        txtX[i] = new QLineEdit(this);
        txtX[i]->setObjectName(QStringLiteral("txtX%1").arg(i));
        grid->addWidget(chkX[i], i, 0);
        grid->addWidget(txtX[i], i, 1);
        // Ticking a criterion is the moment to type it; unticking leaves the focus alone.
        connect(chkX[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (on) {
                txtX[i]->setFocus();
            }
        });
    }

    chkSex = new QCheckBox(QStringLiteral("性    别："), this);
    chkSex->setObjectName("chkSex");
    comSex = new QComboBox(this);
    comSex->setObjectName("comSex");
    // The item order matters: search() stores currentIndex directly as the sex code, so 0 is
    // unknown, 1 male and 2 female.
    comSex->addItems({QStringLiteral("未知"), QStringLiteral("男"), QStringLiteral("女")});
    comSex->setCurrentIndex(0);
    grid->addWidget(chkSex, 4, 0);
    grid->addWidget(comSex, 4, 1);

    chkZjlx = new QCheckBox(QStringLiteral("证件类型："), this);
    chkZjlx->setObjectName("chkZjlx");
    comZjlx = new QComboBox(this);
    comZjlx->setObjectName("comZjlx");
    // Typed types are allowed as well, so the box starts empty rather than on the first type.
    comZjlx->setEditable(true);
    comZjlx->addItems({QStringLiteral("身份证"), QStringLiteral("暂住证"), QStringLiteral("军官证"),
                       QStringLiteral("学生证"), QStringLiteral("驾驶证"), QStringLiteral("其它")});
    comZjlx->setCurrentIndex(-1);
    grid->addWidget(chkZjlx, 5, 0);
    grid->addWidget(comZjlx, 5, 1);

    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));
    auto* buttons = buttonRow({cmdOK, cmdClose});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &AdvancedSearchDialog::search);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);

    // A card read while this screen is open has nowhere to go.
    cardTarget_ = std::make_unique<CardTargetScope>(ctx_, kCardNowhere);
}

AdvancedSearchDialog::~AdvancedSearchDialog() = default;

// Releasing the scope before QDialog::done ends the card redirect whether the dialog closes
// through OK, Close or Escape.
void AdvancedSearchDialog::done(int result) {
    cardTarget_.reset();
    QDialog::done(result);
}

void AdvancedSearchDialog::search() {
    // An unticked criterion yields an empty string even when text was typed into its box.
    const auto ticked = [this](int i) {
        return chkX[i]->isChecked() ? txtX[i]->text() : QString();
    };
    AdvancedSearchCriteria c;
    c.id = ticked(0);
    c.name = ticked(1);
    c.phone = ticked(2);
    c.documentNumber = ticked(3);
    if (chkSex->isChecked()) {
        // The sex is passed as the combo index, not the text; the document type below is passed as
        // text, because that box also accepts typed values.
        c.sex = comSex->currentIndex();
    }
    if (chkZjlx->isChecked()) {
        c.documentType = comZjlx->currentText();
    }
    // The result is set before accept() so a caller reading value() after exec sees it; the signal
    // is emitted last and carries the stored query.
    setResult(buildAdvancedSearch(c));
    accept();
    emit searchChosen(*value());
}

} // namespace norvex
