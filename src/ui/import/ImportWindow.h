#pragma once

#include "core/import/ImportRows.h"
#include "core/import/ImportTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

#include <vector>

namespace norvex {

class AppContext;
class ReportList;

enum class ImportKind { Members, Goods };

// Brings members or goods in from a shop's .xlsx, .xls or .csv file: the operator chooses the
// file, matches its columns to the fields, sees the first rows as they would be stored and every
// refused row with its reason, and confirms the import of the good rows.
class ImportWindow : public QDialog {
    Q_OBJECT
public:
    ImportWindow(AppContext& ctx, ImportKind kind, QWidget* parent = nullptr);

    // How many rows were stored while the window was open; the caller refreshes its list then.
    int importedCount() const { return imported_; }

    // The rows the preview shows at most.
    static constexpr int kPreviewRows = 20;

private slots:
    void chooseFile();
    void headerSwitched();
    void mappingChanged();
    void checkAll();
    void runImport();

private:
    // What a check found: the refused rows, how many are good and, for the preview, every row
    // looked at as it would be stored (or as the file has it, with the reason it is refused).
    struct Found {
        int accepted = 0;
        std::vector<RefusedRow> refused;
        QList<QStringList> shown;
    };

    QStringList fieldNames() const;
    QList<int> chosenColumns() const;
    // The file's first non-blank row, which names the columns when it is a header.
    QStringList firstRow() const;
    void fillColumnChoices(const QList<int>& chosen);
    void showPreview();
    void showRefused(const Found& found);
    // Checks the rows with the store's rules; all of them with limit -1. Writes nothing.
    Found check(int limit);
    // Checks again and stores the good rows in one transaction.
    Found store();
    QStringList fileCells(int row) const;
    void setBusy(bool busy, const QString& text = QString());

    AppContext& ctx_;
    ImportKind kind_;
    ImportTable table_;
    bool loaded_ = false;
    int columnCount_ = 0;
    int imported_ = 0;

    QLineEdit* txtFile;
    QPushButton* cmdChoose;
    QCheckBox* chkHeader;
    QList<QComboBox*> cboFields;
    ReportList* lvPreview;
    QLabel* lblResult;
    ReportList* lvRefused;
    QPushButton* cmdCheck;
    QPushButton* cmdImport;
    QPushButton* cmdClose;
};

} // namespace norvex
