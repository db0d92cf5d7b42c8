#pragma once

#include "core/reports/GoodsStatistics.h"
#include "core/reports/Turnover.h"

#include <QChartView>
#include <QImage>
#include <QList>
#include <QSize>

#include <functional>
#include <vector>

namespace norvex {

// A report's figures as a chart beside its list: shown in the window, and drawn as a picture for
// the workbook and the printout. Empty until figures are given.
class ReportChart : public QChartView {
    Q_OBJECT
public:
    explicit ReportChart(QWidget* parent = nullptr);
    ~ReportChart() override;

    // Cash and stored value as stacked bars per period (their height is the turnover), returns
    // as a line across the same periods.
    void showTurnover(const std::vector<TurnoverFigures>& figures);
    // The `count` goods with the highest amounts, largest on top, as bars of their amounts.
    void showTopGoods(const QList<GoodsStatisticsRow>& rows, int count = 10);
    void clearFigures();

    // The chart drawn at `size`; null when no figures are shown.
    QImage picture(QSize size = {800, 400}) const;

private:
    void install(std::function<QChart*()> build);

    std::function<QChart*()> build_;
};

} // namespace norvex
