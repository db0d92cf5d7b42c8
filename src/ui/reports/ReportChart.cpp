#include "ui/reports/ReportChart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <memory>

namespace norvex {

namespace {

QChart* emptyChart() {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// The value axis starts at 0 (or below it for negative figures) and ends a little above the
// largest figure, so the highest bar never touches the frame.
QValueAxis* valueAxis(double low, double high) {
    auto* axis = new QValueAxis;
    axis->setRange(std::min(0.0, low), high > 0 ? high * 1.1 : 1.0);
    axis->applyNiceNumbers();
    // Whole numbers, unless the ticks are closer than one: a quiet day's axis of 0 to 1 would
    // otherwise read 0, 0, 0, 1, 1, 1.
    const double step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
    const int decimals = step >= 1 ? 0 : (step >= 0.1 ? 1 : 2);
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    return axis;
}

QChart* turnoverChart(const std::vector<TurnoverFigures>& figures) {
    QChart* chart = emptyChart();
    chart->setTitle(QStringLiteral("营业额"));
    chart->legend()->show();
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* cash = new QBarSet(QStringLiteral("现金"));
    auto* stored = new QBarSet(QStringLiteral("储值卡"));
    auto* returns = new QLineSeries;
    returns->setName(QStringLiteral("退货金额"));
    // Red, so returns never read as one of the bars.
    returns->setPen(QPen(QColor(0xd0, 0x30, 0x30), 2));
    returns->setPointsVisible(true);
    QStringList periods;
    double low = 0;
    double high = 0;
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const TurnoverFigures& f = figures[i];
        cash->append(f.cash);
        stored->append(f.storedValue);
        returns->append(double(i), f.returns);
        // A day reads as its month and day; the year is in the report's range.
        periods << (f.period.size() == 10 ? f.period.mid(5) : f.period);
        low = std::min({low, f.cash, f.storedValue, f.returns});
        high = std::max({high, std::max(f.cash, 0.0) + std::max(f.storedValue, 0.0), f.returns});
    }
    auto* bars = new QStackedBarSeries;
    bars->append(cash);
    bars->append(stored);
    chart->addSeries(bars);
    chart->addSeries(returns);

    auto* axisX = new QBarCategoryAxis;
    axisX->append(periods);
    // Many periods turn their labels upright so they do not run into each other; past a month
    // of days they are left out.
    if (periods.size() > 8) {
        axisX->setLabelsAngle(-90);
        axisX->setTruncateLabels(false);
    }
    axisX->setLabelsVisible(periods.size() <= 31);
    chart->addAxis(axisX, Qt::AlignBottom);
    QValueAxis* axisY = valueAxis(low, high);
    chart->addAxis(axisY, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    return chart;
}

QChart* topGoodsChart(QList<GoodsStatisticsRow> rows, int count) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const GoodsStatisticsRow& a, const GoodsStatisticsRow& b) {
                         return a.amount > b.amount;
                     });
    if (rows.size() > count) {
        rows.resize(count);
    }
    QChart* chart = emptyChart();
    chart->setTitle(QStringLiteral("售出金额前%1的商品").arg(rows.size()));
    auto* amounts = new QBarSet(QStringLiteral("售出金额"));
    QStringList names;
    double low = 0;
    double high = 0;
    // Horizontal bars stack upwards: the last appended is drawn on top.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        amounts->append(it->amount);
        const QString name = it->name.isEmpty() ? it->code : it->name;
        // Categories must differ; two goods of one name are told apart by their codes.
        names << (names.contains(name) ? name + QStringLiteral("（") + it->code + u'）' : name);
        low = std::min(low, it->amount);
        high = std::max(high, it->amount);
    }
    auto* bars = new QHorizontalBarSeries;
    bars->append(amounts);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(bars);
    auto* axisY = new QBarCategoryAxis;
    axisY->append(names);
    chart->addAxis(axisY, Qt::AlignLeft);
    QValueAxis* axisX = valueAxis(low, high);
    chart->addAxis(axisX, Qt::AlignBottom);
    bars->attachAxis(axisY);
    bars->attachAxis(axisX);
    return chart;
}

} // namespace

ReportChart::ReportChart(QWidget* parent) : QChartView(emptyChart(), parent) {
    setRenderHint(QPainter::Antialiasing);
}

ReportChart::~ReportChart() = default;

void ReportChart::install(std::function<QChart*()> build) {
    build_ = std::move(build);
    // The view gives up the chart it showed without deleting it.
    std::unique_ptr<QChart> old(chart());
    setChart(build_ ? build_() : emptyChart());
}

void ReportChart::showTurnover(const std::vector<TurnoverFigures>& figures) {
    if (figures.empty()) {
        clearFigures();
        return;
    }
    install([figures] { return turnoverChart(figures); });
}

void ReportChart::showTopGoods(const QList<GoodsStatisticsRow>& rows, int count) {
    if (rows.isEmpty()) {
        clearFigures();
        return;
    }
    install([rows, count] { return topGoodsChart(rows, count); });
}

void ReportChart::clearFigures() {
    install({});
}

QImage ReportChart::picture(QSize size) const {
    if (!build_) {
        return {};
    }
    QGraphicsScene scene;
    QChart* chart = build_(); // owned by the scene
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(chart->geometry());
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), size), scene.sceneRect());
    painter.end();
    return image;
}

} // namespace norvex
