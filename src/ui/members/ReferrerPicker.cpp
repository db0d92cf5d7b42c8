/*
 * Searches members by text that is typed or read from a card, lists the candidates, and returns
 * the chosen card number. A search runs from the find button, from Enter, or from a card read that
 * the CardTargetScope routes into txtIDName. Confirming works from OK or from a double-click. done
 * clears the result unless the picker was accepted, then destroys the scope so card reads go back
 * to their earlier target.
 */
#include "ReferrerPicker.h"

#include "core/members/Registration.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

ReferrerPicker::ReferrerPicker(AppContext& ctx, QWidget* parent) : ResultDialog(parent), ctx_(ctx) {
    setObjectName("FrmJsr");
    setWindowTitle(QStringLiteral("选择介绍人"));
    txtIDName = new QLineEdit(this);
    txtIDName->setObjectName("txtIDName");
    cmdFind = namedButton(this, "cmdFind", QStringLiteral("查找(&F)"));
    lvJsr = new QTreeWidget(this);
    lvJsr->setObjectName("lvJsr");
    lvJsr->setRootIsDecorated(false);
    lvJsr->setSelectionMode(QAbstractItemView::SingleSelection);
    lvJsr->setHeaderLabels({QStringLiteral("卡号"), QStringLiteral("姓名"),
                            QStringLiteral("会员级别"), QStringLiteral("加入时间")});
    cmdOK = namedButton(this, "cmdOK", QStringLiteral("确定(&O)"));
    cmdCC = namedButton(this, "cmdCC", QStringLiteral("取消(&C)"));

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("输入会员编号或名称："), this));
    searchRow->addWidget(txtIDName, 1);
    searchRow->addWidget(cmdFind);
    auto* buttons = buttonRow({cmdOK, cmdCC});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(lvJsr, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(cmdFind, &QPushButton::clicked, this, &ReferrerPicker::find);
    connect(txtIDName, &QLineEdit::returnPressed, this, &ReferrerPicker::find);
    connect(cmdOK, &QPushButton::clicked, this, &ReferrerPicker::confirm);
    connect(cmdCC, &QPushButton::clicked, this, &QDialog::reject);
    connect(lvJsr, &QTreeWidget::itemDoubleClicked, this, &ReferrerPicker::confirm);

    // The registration screen owns SavedCardTarget; the picker keeps its own copy (in the scope).
    cardTarget_ = std::make_unique<CardTargetScope>(
        ctx_, kCardIntroducer, txtIDName, [this] { find(); }, SavedTarget::Keep);
}

ReferrerPicker::~ReferrerPicker() = default;

QString ReferrerPicker::selectedId() const {
    const QTreeWidgetItem* item = lvJsr->currentItem();
    return item ? item->text(0) : QString();
}

void ReferrerPicker::find() {
    // Cleared first, so a failed search leaves an empty list and confirm then warns.
    lvJsr->clear();
    std::vector<IntroducerCandidate> found;
    if (!runGuarded(ctx_, this,
                    [&] { found = findIntroducers(ctx_.store(), txtIDName->text()); })) {
        return;
    }
    for (const IntroducerCandidate& c : found) {
        auto* item = new QTreeWidgetItem(lvJsr);
        item->setText(0, c.id);
        item->setText(1, c.name);
        item->setText(2, c.level);
        // A missing creation time shows a blank cell rather than an invalid date's text.
        item->setText(3, c.createdAt.isValid() ? c.createdAt.toString("yyyy-MM-dd HH:mm:ss")
                                               : QString());
    }
    fitColumns(lvJsr);
    // Selecting the top match lets Enter followed by OK pick it without clicking.
    if (lvJsr->topLevelItemCount() > 0) {
        lvJsr->setCurrentItem(lvJsr->topLevelItem(0));
    }
}

void ReferrerPicker::confirm() {
    // Checks only that there are rows; the result is selectedId, which is empty when no row is
    // current.
    if (lvJsr->topLevelItemCount() == 0) {
        ctx_.prompter().warn(this, QStringLiteral("您还没有选择介绍人！"));
        return;
    }
    setResult(selectedId());
    accept();
}

void ReferrerPicker::done(int result) {
    // A cancelled or closed picker gives its caller no card number, even after an earlier
    // setResult.
    if (result != QDialog::Accepted) {
        clearResult();
    }
    // Card reads go back where they went before the picker opened.
    cardTarget_.reset();
    QDialog::done(result);
}

} // namespace norvex
