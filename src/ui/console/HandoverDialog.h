#pragma once

#include "core/console/Handover.h"
#include "ui/CardRouting.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

#include <array>
#include <functional>
#include <optional>

namespace norvex {

class AppContext;
class ReportList;

// The shift handover: what the operator took in since logging in, the handover record and the
// backup. Also the dialog through which the program is left (exit mode).
class HandoverDialog : public QDialog {
    Q_OBJECT
public:
    // Handing the counter over to the next operator, or leaving the program (exit captions).
    enum class Mode { Handover, Exit };

    explicit HandoverDialog(AppContext& ctx, Mode mode = Mode::Handover, QWidget* parent = nullptr);
    ~HandoverDialog() override;

    // Shows the dialog modally, in exit mode when leaving the program; true when the operator
    // confirmed (also left in the session's ExitConfirmed).
    static bool run(AppContext& ctx, QWidget* parent, bool exitMode);

    Mode mode() const { return mode_; }
    // True once the operator confirmed; the caller then ends the turn or the program.
    bool confirmed() const { return confirmed_; }

    // Receives the printout of the summary and both lists; a print preview unless replaced.
    std::function<void(const QString& html)> printHtml;
    QString printout() const;

    // The figures the handover record carries: those of the run made while opening.
    const HandoverTally& tally() const { return tally_; }

public slots:
    void search();
    void showTab(int index);

private slots:
    void selectBackupFolder();
    void confirm();
    void print();

protected:
    void done(int result) override;

private:
    QDateTime windowStart() const;
    QDateTime windowEnd() const;
    void backUp();
    void writeToStore();
    void showExitCaptions();

    AppContext& ctx_;
    Mode mode_;
    bool confirmed_ = false;
    HandoverTally tally_;
    std::optional<CardTargetScope> cardTarget_;

    QGroupBox* Frame1;
    QDateEdit* dtStart;
    QTimeEdit* TimeStart;
    QDateEdit* dtEnd;
    QTimeEdit* TimeEnd;
    QPushButton* cmdSearch;
    QPushButton* cmdPrint;
    std::array<QPushButton*, 3> cmdOp{};
    std::array<QWidget*, 3> picOp{};
    // 0 the window, 1 the title, 2 the operator, 3 to 7 the figures.
    std::array<QLabel*, 8> Label2{};
    ReportList* lvXf;
    ReportList* lvCz;
    QCheckBox* chkJilu;
    QCheckBox* chkBk;
    QPushButton* cmdSelBkPath;
    QPushButton* cmdOK;
    QPushButton* cmdCC;
};

} // namespace norvex
