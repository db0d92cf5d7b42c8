/*
 * Builds the transfer-records search screen: a date range, an operator choice, the levels of both
 * sides and the two card fields, with one search that trims both card fields and runs a transfer
 * query through runSearch. The screen routes card reads nowhere; instead, while a card field has
 * the focus, eventFilter gives that field its own CardTargetScope for the outgoing or incoming
 * side. That scope is dropped on focus out, in done and in the destructor, and closed_ stops new
 * scopes once done has run.
 */
#include "ui/reports/TransferRecordsReport.h"

#include "core/reports/RecordQueries.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>

namespace norvex {

TransferRecordsReport::TransferRecordsReport(AppContext& ctx, QWidget* parent)
    : RecordReport(ctx, parent,
                   {"FrmZgjl",
                    QStringLiteral("转账记录查询"),
                    QStringLiteral("转账记录报表"),
                    true,
                    {QStringLiteral("转账金额")}}) {
    QDateEdit* dtStart;
    QDateEdit* dtEnd;
    addDateRange(QStringLiteral("转账时间："), dtStart, dtEnd);
    QComboBox* comCzy = addChoice(QStringLiteral("操作员："), "comCzy", operatorNames());
    // The levels are read once and the same list feeds both level choices.
    const QStringList levelList = levels();
    QComboBox* comZclb = addChoice(QStringLiteral("转出会员类别："), "comZclb", levelList);
    QComboBox* comZrlb = addChoice(QStringLiteral("转入会员类别："), "comZrlb", levelList);
    txtZcID = addField(QStringLiteral("转出会员卡号："), "txtZcID");
    txtZrID = addField(QStringLiteral("转入会员卡号："), "txtZrID");
    QPushButton* cmdSearch = namedButton(this, "cmdSearch", QStringLiteral("查询(&S)"));
    addSearchButtons({cmdSearch});
    lvTb->setTable({transferRecordHeaders(), {}});

    connect(cmdSearch, &QPushButton::clicked, this, [=, this] {
        txtZcID->setText(txtZcID->text().trimmed());
        txtZrID->setText(txtZrID->text().trimmed());
        const TransferFilter f{dtStart->date(), dtEnd->date(),   choice(comCzy), choice(comZclb),
                               choice(comZrlb), txtZcID->text(), txtZrID->text()};
        runSearch([&] { return queryTransfers(ctx_.store(), f); });
    });
    txtZcID->installEventFilter(this);
    txtZrID->installEventFilter(this);
    // Nowhere is the screen-wide target; the card fields only get reads through the scopes made in
    // eventFilter.
    waitForCards(kCardNowhere);
    ctx_.closeBusy();
}

TransferRecordsReport::~TransferRecordsReport() {
    // The field's target goes before the screen's own, so the one saved at opening comes back.
    fieldTarget_.reset();
}

bool TransferRecordsReport::eventFilter(QObject* watched, QEvent* event) {
    if (!closed_ && (watched == txtZcID || watched == txtZrID)) {
        if (event->type() == QEvent::FocusIn) {
            auto* field = static_cast<QLineEdit*>(watched);
            // Resetting first ends the previous scope before the new one is made; a plain
            // assignment would build the new scope while the old one still exists.
            fieldTarget_.reset();
            fieldTarget_ = std::make_unique<CardTargetScope>(
                ctx_, field == txtZcID ? kCardTransferOut : kCardTransferIn, field,
                std::function<void()>{}, SavedTarget::Keep);
        } else if (event->type() == QEvent::FocusOut) {
            fieldTarget_.reset();
        }
    }
    // The filter never swallows an event; focus changes still reach the fields normally.
    return RecordReport::eventFilter(watched, event);
}

void TransferRecordsReport::done(int result) {
    // Set before the reset, so a focus-in arriving while the dialog closes cannot install a new
    // scope.
    closed_ = true;
    fieldTarget_.reset();
    RecordReport::done(result);
}

} // namespace norvex
