/*
 * Checks the receipt settings in a fixed order: a printer chosen, that printer installed, more
 * than zero copies. The first failing check decides the outcome, and only the first two warn. Only
 * when all pass is the body framed and printed.
 */
#include "PrintReceipt.h"

#include "core/transactions/Receipt.h"
#include "devices/printer/ReceiptPrinter.h"
#include "ui/AppContext.h"

namespace norvex {

ReceiptOutcome printReceipt(AppContext& ctx, ReceiptPrinter& printer, QWidget* parent,
                            const QStringList& body) {
    const Session& session = ctx.session();
    if (session.receiptPrinter.isEmpty()) {
        ctx.prompter().warn(
            parent, QStringLiteral("您还没有设置小票打印机，请先在系统设置中设置小票打印机！"));
        return ReceiptOutcome::NoPrinterSet;
    }
    // The exact device name, letter case included: a near match may be another machine's queue.
    if (!printer.printers().contains(session.receiptPrinter, Qt::CaseSensitive)) {
        ctx.prompter().warn(parent, QStringLiteral("系统设置选择的打印机不存在，无法打印小票！"));
        return ReceiptOutcome::PrinterMissing;
    }
    // Zero or negative copies end quietly, and only after both printer checks, so a missing
    // printer still warns when no copies are set.
    if (session.receiptCopies <= 0) {
        return ReceiptOutcome::NoCopies;
    }
    const QStringList lines = composeReceipt(receiptFrame(session), body, ctx.clock().now());
    return printer.print(session.receiptPrinter, lines, session.receiptCopies)
               ? ReceiptOutcome::Printed
               : ReceiptOutcome::PrinterFailed;
}

} // namespace norvex
