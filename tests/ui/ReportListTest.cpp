#include "ui/widgets/ReportList.h"

#include <QHeaderView>
#include <QtTest>

using namespace norvex;

namespace {

ReportTable sample(int rows) {
    ReportTable t;
    t.headers = {QStringLiteral("卡号"), QStringLiteral("消费时间"), QStringLiteral("消费金额"),
                 QStringLiteral("积分"), QStringLiteral("备注")};
    for (int i = 0; i < rows; ++i) {
        t.rows << QStringList{QStringLiteral("1000%1").arg(i),
                              QStringLiteral("2026-05-20 09:00:00"), QStringLiteral("35.80"),
                              QString::number(i),
                              i == 0 ? QStringLiteral("满100送10，另赠会员礼品一份") : QString()};
    }
    return t;
}

} // namespace

class ReportListTest : public QObject {
    Q_OBJECT
private slots:
    // Figures read right-aligned; texts, card numbers and a figure-named column of words do not.
    void figuresAreRightAligned() {
        ReportList list;
        ReportTable t = sample(3);
        t.headers << QStringLiteral("积分说明");
        for (auto& row : t.rows) {
            row << QStringLiteral("按消费金额计");
        }
        list.setTable(t);
        auto alignment = [&](int column) {
            return list.model()->index(0, column).data(Qt::TextAlignmentRole).toInt() &
                   Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(0), int(Qt::AlignLeft));
        QCOMPARE(alignment(1), int(Qt::AlignLeft));
        QCOMPARE(alignment(2), int(Qt::AlignRight));
        QCOMPARE(alignment(3), int(Qt::AlignRight));
        QCOMPARE(alignment(5), int(Qt::AlignLeft));

        // A column the producer marks as an amount is right-aligned whatever its header.
        ReportTable marked;
        marked.headers = {QStringLiteral("本期")};
        marked.rows = {{QStringLiteral("12.00")}};
        marked.kinds = {ColumnKind::Amount};
        list.setTable(marked);
        QCOMPARE(alignment(0), int(Qt::AlignRight));

        // Amounts and rates shown with their unit, as the goods cart shows them.
        ReportTable units;
        units.headers = {QStringLiteral("商品名称"), QStringLiteral("单价"), QStringLiteral("折扣"),
                         QStringLiteral("金额")};
        units.rows = {{QStringLiteral("洗发水"), QStringLiteral("2.50元"), QStringLiteral("95%"),
                       QStringLiteral("-14.20元")}};
        list.setTable(units);
        QCOMPARE(alignment(0), int(Qt::AlignLeft));
        QCOMPARE(alignment(1), int(Qt::AlignRight));
        QCOMPARE(alignment(2), int(Qt::AlignRight));
        QCOMPARE(alignment(3), int(Qt::AlignRight));
    }

    // Columns take the width of what they hold: a time is shown whole, a short figure column
    // stays narrow, and the operator's own widths survive the next search.
    void columnsFitWhatTheyHold() {
        ReportList list;
        list.resize(1000, 400);
        list.setTable(sample(50));
        const QFontMetrics fm(list.font());
        QVERIFY(list.columnWidth(1) >= fm.horizontalAdvance(QStringLiteral("2026-05-20 09:00:00")));
        QVERIFY(list.columnWidth(3) < list.columnWidth(1));
        QVERIFY(list.columnWidth(2) <= 360);

        list.setColumnWidth(1, 300);
        list.setTable(sample(5));
        QCOMPARE(list.columnWidth(1), 300);

        // A first search of zeros leaves a figure column narrow; larger figures later widen it
        // rather than being cut.
        ReportList figures;
        figures.resize(600, 300);
        ReportTable zeros;
        zeros.headers = {QStringLiteral("月份"), QStringLiteral("营业额"), QStringLiteral("备注")};
        zeros.rows = {{QStringLiteral("2026-01"), QStringLiteral("0.00元"), QString()}};
        figures.setTable(zeros);
        ReportTable busy = zeros;
        busy.rows = {{QStringLiteral("2026-11"), QStringLiteral("45919.52元"), QString()},
                     {QStringLiteral("2026-12"), QStringLiteral("128310.40元"), QString()}};
        figures.setTable(busy);
        QVERIFY(figures.columnWidth(1) >= fm.horizontalAdvance(QStringLiteral("128310.40元")));
    }
};

QTEST_MAIN(ReportListTest)
#include "ReportListTest.moc"
