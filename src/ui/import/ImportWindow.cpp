/*
 * Imports members or goods from a spreadsheet or CSV file in steps. chooseFile reads the file into
 * table_ and guesses, from its first non-blank row, which file column feeds each field. The
 * operator can change those choices in the combos. showPreview checks only the first kPreviewRows
 * records and shows them as they would be stored, while checkAll and runImport check every record.
 * Every check and the import itself turn the combos into a MemberColumns or GoodsColumns through
 * chosen, so the field arrays, fieldNames and storedCells share one order. Changing a choice or
 * the header box clears the full check result until the next check, and imported_ adds up what
 * each import stored.
 */
#include "ImportWindow.h"

#include "core/import/GoodsImport.h"
#include "core/import/MemberImport.h"
#include "core/store/Amount.h"
#include "ui/AppContext.h"
#include "ui/Guard.h"
#include "ui/widgets/Controls.h"
#include "ui/widgets/ReportList.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace norvex {

namespace {

const QString kNotImported = QStringLiteral("（不导入）");
const QString kAcceptedRow = QStringLiteral("有效");

// The fields of each kind's column choice, in the order of the window's combos.
constexpr std::array kMemberFields = {
    &MemberColumns::cardNumber, &MemberColumns::name,   &MemberColumns::sex,
    &MemberColumns::phone,      &MemberColumns::level,  &MemberColumns::balance,
    &MemberColumns::points,     &MemberColumns::expiry, &MemberColumns::remark};
// The same rule applies to goods: this order must match goodsImportFieldNames and the goods
// storedCells.
constexpr std::array kGoodsFields = {&GoodsColumns::code,      &GoodsColumns::name,
                                     &GoodsColumns::category,  &GoodsColumns::purchasePrice,
                                     &GoodsColumns::salePrice, &GoodsColumns::stock};

// The combos' choices (-1: not imported) as one kind's columns.
template <typename Columns, std::size_t N>
Columns chosen(const std::array<int Columns::*, N>& fields, const QList<int>& c, bool headerRow) {
    // Worked case: with choices {2, -1, 0}, the card number comes from file column 2, the name is
    // not imported, the sex comes from column 0, and every later field gets -1 because c has no
    // value for it.
    Columns columns;
    columns.headerRow = headerRow;
    for (std::size_t i = 0; i < N; ++i) {
        columns.*fields[i] = c.value(qsizetype(i), -1);
    }
    return columns;
}

// One kind's columns in the combos' order.
template <typename Columns, std::size_t N>
QList<int> columnList(const std::array<int Columns::*, N>& fields, const Columns& columns) {
    // The reverse of chosen: one entry per field in combo order, used to put the guessed columns
    // into the combos.
    QList<int> list;
    for (int Columns::*field : fields) {
        list << columns.*field;
    }
    return list;
}

QStringList storedCells(const MemberImportRow& row) {
    const Member& m = row.member;
    // A member without an expiry gets an empty cell rather than a date.
    return {m.id,
            m.name,
            sexText(m.sex),
            m.phone,
            m.level,
            generalFormat(m.balance),
            QString::number(m.points),
            m.hasExpiry ? m.expiry.date().toString(QStringLiteral("yyyy-MM-dd")) : QString(),
            m.remark};
}

QStringList storedCells(const GoodsImportRow& row) {
    const Goods& g = row.goods;
    return {g.code,
            g.name,
            g.category,
            generalFormat(g.purchasePrice),
            generalFormat(g.salePrice),
            generalFormat(g.stock)};
}

// The preview's lines in file order: the good rows as stored, the refused ones as the file has
// them with their reason.
template <class Row, class Raw>
QList<QStringList> previewLines(const std::vector<Row>& accepted,
                                const std::vector<RefusedRow>& refused, Raw raw) {
    // Each line keeps its file row number as the sort key. A line holds the row number, one cell
    // per field, and then either the accepted mark or the refusal reason.
    QList<std::pair<int, QStringList>> lines;
    for (const Row& row : accepted) {
        lines.append({row.row, QStringList{QString::number(row.row)} + storedCells(row) +
                                   QStringList{kAcceptedRow}});
    }
    for (const RefusedRow& row : refused) {
        lines.append({row.row, QStringList{QString::number(row.row)} + raw(row.row) +
                                   QStringList{row.reason}});
    }
    // Worked case: accepted rows 2 and 4 and refused row 3 come out as 2, 3, 4, so the preview
    // reads in file order.
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QStringList> shown;
    for (auto& line : lines) {
        shown.append(std::move(line.second));
    }
    return shown;
}

// The wait cursor and the busy notice for the length of a slow step.
class BusyScope {
public:
    // Sets the wait cursor and then the notice. The destructor undoes them in the opposite order
    // on every exit from the scope, including an exception thrown by the work inside it.
    BusyScope(AppContext& ctx, const QString& text) : ctx_(ctx) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ctx_.showBusy(text);
    }
    ~BusyScope() {
        ctx_.closeBusy();
        QApplication::restoreOverrideCursor();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    AppContext& ctx_;
};

} // namespace

ImportWindow::ImportWindow(AppContext& ctx, ImportKind kind, QWidget* parent)
    : QDialog(parent), ctx_(ctx), kind_(kind) {
    setObjectName("FrmImport");
    setWindowTitle(kind == ImportKind::Members ? QStringLiteral("导入会员")
                                               : QStringLiteral("导入商品"));

    txtFile = named<QLineEdit>(this, "txtFile");
    txtFile->setReadOnly(true);
    txtFile->setPlaceholderText(QStringLiteral("请选择 .xlsx、.xls 或 .csv 文件"));
    cmdChoose = namedButton(this, "cmdChoose", QStringLiteral("选择文件(&O)..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("导入文件："), this));
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(cmdChoose);

    auto* mapping = new QGroupBox(QStringLiteral("字段对应的文件列"), this);
    chkHeader = named<QCheckBox>(mapping, "chkHeader");
    chkHeader->setText(QStringLiteral("第一行是列标题（不导入）"));
    chkHeader->setChecked(true);
    auto* grid = new QGridLayout;
    const QStringList fields = fieldNames();
    constexpr int kPerLine = 3;
    for (int i = 0; i < fields.size(); ++i) {
        auto* combo = new QComboBox(mapping);
        combo->setObjectName(QStringLiteral("cboField%1").arg(i));
        combo->setMinimumContentsLength(10);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Until a file is read, each combo holds only the not-imported choice, whose data -1 is
        // what chosenColumns reports.
        combo->addItem(kNotImported, -1);
        auto* label = new QLabel(fields[i] + QStringLiteral("："), mapping);
        label->setBuddy(combo);
        grid->addWidget(label, i / kPerLine, (i % kPerLine) * 2, Qt::AlignRight);
        grid->addWidget(combo, i / kPerLine, (i % kPerLine) * 2 + 1);
        grid->setColumnStretch((i % kPerLine) * 2 + 1, 1);
        cboFields.append(combo);
        connect(combo, &QComboBox::currentIndexChanged, this, &ImportWindow::mappingChanged);
    }
    auto* mappingLayout = new QVBoxLayout(mapping);
    mappingLayout->addWidget(chkHeader);
    mappingLayout->addLayout(grid);

    auto* previewBox =
        new QGroupBox(QStringLiteral("预览（前%1行，按导入后的样子显示）").arg(kPreviewRows), this);
    lvPreview = named<ReportList>(previewBox, "lvPreview");
    // The preview is what the operator reads most; the refusals scroll in what is left.
    lvPreview->setMinimumHeight(240);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(lvPreview);

    auto* resultBox = new QGroupBox(QStringLiteral("检查结果"), this);
    lblResult = namedLabel(resultBox, "lblResult", QStringLiteral("尚未选择文件。"));
    lblResult->setWordWrap(true);
    lvRefused = named<ReportList>(resultBox, "lvRefused");
    lvRefused->setTable({{QStringLiteral("行号"), QStringLiteral("有误的原因")}, {}});
    lvRefused->setMinimumHeight(100);
    auto* resultLayout = new QVBoxLayout(resultBox);
    resultLayout->addWidget(lblResult);
    resultLayout->addWidget(lvRefused, 1);

    cmdCheck = namedButton(this, "cmdCheck", QStringLiteral("检查(&K)"));
    cmdImport = namedButton(this, "cmdImport", QStringLiteral("导入(&I)"));
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("关闭(&C)"));
    // Check, import and the header box wait for a file; chooseFile turns them on.
    cmdCheck->setEnabled(false);
    cmdImport->setEnabled(false);
    chkHeader->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(mapping);
    layout->addWidget(previewBox, 3);
    layout->addWidget(resultBox, 2);
    layout->addLayout(buttonRow({cmdCheck, cmdImport, cmdClose}));
    resize(900, 680);

    connect(cmdChoose, &QPushButton::clicked, this, &ImportWindow::chooseFile);
    connect(chkHeader, &QCheckBox::toggled, this, &ImportWindow::headerSwitched);
    connect(cmdCheck, &QPushButton::clicked, this, &ImportWindow::checkAll);
    connect(cmdImport, &QPushButton::clicked, this, &ImportWindow::runImport);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // With no file loaded, this shows only the headers.
    showPreview();
}

QStringList ImportWindow::fieldNames() const {
    return kind_ == ImportKind::Members ? memberImportFieldNames() : goodsImportFieldNames();
}

QList<int> ImportWindow::chosenColumns() const {
    QList<int> chosen;
    for (const QComboBox* combo : cboFields) {
        // The data is -1 for the not-imported choice and the 0-based file column otherwise.
        chosen << combo->currentData().toInt();
    }
    return chosen;
}

QStringList ImportWindow::firstRow() const {
    // Leading blank rows are skipped, so the header comes from the first row with content; an
    // empty table gives an empty list.
    for (const QStringList& row : table_.rows) {
        if (!isBlankRow(row)) {
            return row;
        }
    }
    return {};
}

QStringList ImportWindow::fileCells(int row) const {
    // row counts from 1, so row 1 is the table's first row. A row past the table gives an empty
    // list here, and each chosen column is then picked from it through cellAt.
    const QStringList cells = table_.rows.value(row - 1);
    QStringList picked;
    for (int column : chosenColumns()) {
        picked << cellAt(cells, column);
    }
    return picked;
}

void ImportWindow::chooseFile() {
    // Another file is most likely beside the one chosen before.
    const QString folder =
        txtFile->text().isEmpty() ? QDir::homePath() : QFileInfo(txtFile->text()).absolutePath();
    const QString path =
        ctx_.prompter().openFile(this, QStringLiteral("选择要导入的文件"), folder,
                                 QStringLiteral("表格文件 (*.xlsx *.xls *.csv);;所有文件 (*)"));
    // A cancelled file dialog keeps the current file and choices.
    if (path.isEmpty()) {
        return;
    }
    ImportTableRead read;
    {
        BusyScope busy(ctx_, QStringLiteral("正在读取文件..."));
        read = readImportFile(path);
    }
    // After a read failure, the table and choices already loaded stay as they were.
    if (!read.ok()) {
        ctx_.prompter().warn(this, read.error);
        return;
    }
    table_ = std::move(read.table);
    loaded_ = true;
    // The combos offer as many columns as the widest row has, so a short first row does not hide
    // later columns.
    columnCount_ = 0;
    for (const QStringList& row : table_.rows) {
        columnCount_ = std::max(columnCount_, int(row.size()));
    }
    txtFile->setText(path);
    lvRefused->clear();
    lblResult->clear();
    chkHeader->setEnabled(true);
    const QStringList header = firstRow();
    const QList<int> guessed = kind_ == ImportKind::Members
                                   ? columnList(kMemberFields, guessMemberColumns(header))
                                   : columnList(kGoodsFields, guessGoodsColumns(header));
    // A file that names none of the fields the usual way has no header row, most likely.
    const bool named = std::any_of(guessed.begin(), guessed.end(), [](int c) { return c >= 0; });
    // Signals are blocked so that headerSwitched does not run with the old combo choices; the
    // combos are refilled just below instead.
    chkHeader->blockSignals(true);
    chkHeader->setChecked(named);
    chkHeader->blockSignals(false);
    // Without a header row, the guesses are dropped and every field starts as not imported.
    fillColumnChoices(named ? guessed : QList<int>());
    cmdCheck->setEnabled(true);
    cmdImport->setEnabled(true);
    showPreview();
    // A new file is checked in full at once, so its result shows without a click on the check
    // button.
    checkAll();
}

void ImportWindow::fillColumnChoices(const QList<int>& chosen) {
    // Titles come from the first row only when it is marked as a header. Otherwise each column is
    // named by its 1-based number.
    const QStringList header = chkHeader->isChecked() ? firstRow() : QStringList();
    for (int i = 0; i < cboFields.size(); ++i) {
        QComboBox* combo = cboFields[i];
        // Signals stay blocked while a combo is rebuilt, so clearing it does not call
        // mappingChanged for each combo; the callers refresh afterwards.
        combo->blockSignals(true);
        combo->clear();
        combo->addItem(kNotImported, -1);
        for (int c = 0; c < columnCount_; ++c) {
            const QString title = header.value(c).trimmed();
            combo->addItem(title.isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : title, c);
        }
        // findData gives -1 when the wanted column is not in the new list, and max turns that into
        // the not-imported choice.
        combo->setCurrentIndex(std::max(0, combo->findData(chosen.value(i, -1))));
        combo->blockSignals(false);
    }
}

void ImportWindow::headerSwitched() {
    // The current choices are kept while only the column titles change, and then the preview and
    // result are refreshed.
    fillColumnChoices(chosenColumns());
    mappingChanged();
}

void ImportWindow::mappingChanged() {
    showPreview();
    // The full check result was made with the old choices, so it is dropped.
    lvRefused->clear();
    lblResult->setText(QStringLiteral("对应的列已更改，请点击“检查”查看全部记录的检查结果。"));
}

void ImportWindow::showPreview() {
    ReportTable preview;
    preview.headers << QStringLiteral("行号") << fieldNames() << QStringLiteral("检查结果");
    if (loaded_) {
        Found found;
        // A failed check leaves the preview with only its headers.
        if (runGuarded(ctx_, this, [&] { found = check(kPreviewRows); })) {
            preview.rows = std::move(found.shown);
        }
    }
    lvPreview->setTable(std::move(preview));
}

void ImportWindow::showRefused(const Found& found) {
    ReportTable refused{{QStringLiteral("行号"), QStringLiteral("有误的原因")}, {}};
    for (const RefusedRow& row : found.refused) {
        refused.rows.append({QString::number(row.row), row.reason});
    }
    lvRefused->setTable(std::move(refused));
}

ImportWindow::Found ImportWindow::check(int limit) {
    Found found;
    const bool header = chkHeader->isChecked();
    // raw gives each refused row's cells as the combos pick them from the file, so the preview can
    // show them.
    const auto raw = [this](int row) { return fileCells(row); };
    if (kind_ == ImportKind::Members) {
        MemberImportCheck c = checkMemberImport(
            ctx_.store(), table_, chosen(kMemberFields, chosenColumns(), header), limit);
        found.accepted = int(c.accepted.size());
        // A negative limit checks the whole table and builds no preview lines. The preview passes
        // kPreviewRows instead.
        if (limit >= 0) {
            found.shown = previewLines(c.accepted, c.refused, raw);
        }
        // The preview lines must be built before refused is moved out of c.
        found.refused = std::move(c.refused);
    } else {
        GoodsImportCheck c = checkGoodsImport(ctx_.store(), table_,
                                              chosen(kGoodsFields, chosenColumns(), header), limit);
        found.accepted = int(c.accepted.size());
        if (limit >= 0) {
            found.shown = previewLines(c.accepted, c.refused, raw);
        }
        found.refused = std::move(c.refused);
    }
    return found;
}

ImportWindow::Found ImportWindow::store() {
    Found found;
    const bool header = chkHeader->isChecked();
    // The operator and the time are read once, so every record stored by one import gets the same
    // ones.
    const Operator actor = ctx_.session().actor();
    const QDateTime now = ctx_.clock().now();
    if (kind_ == ImportKind::Members) {
        MemberImportCheck c = importMembers(ctx_.store(), actor, table_,
                                            chosen(kMemberFields, chosenColumns(), header), now);
        found.accepted = int(c.accepted.size());
        found.refused = std::move(c.refused);
    } else {
        GoodsImportCheck c = importGoods(ctx_.store(), actor, table_,
                                         chosen(kGoodsFields, chosenColumns(), header), now);
        found.accepted = int(c.accepted.size());
        found.refused = std::move(c.refused);
    }
    return found;
}

void ImportWindow::checkAll() {
    if (!loaded_) {
        return;
    }
    Found found;
    {
        BusyScope busy(ctx_, QStringLiteral("正在检查..."));
        if (!runGuarded(ctx_, this, [&] { found = check(-1); })) {
            return;
        }
    }
    // The busy notice has closed by this point, before the results are shown.
    showRefused(found);
    // Worked case: 10 good and 2 bad records give 共 12 条记录：有效 10 条，有误 2 条（见下表）。
    lblResult->setText(
        QStringLiteral("共 %1 条记录：有效 %2 条，有误 %3 条%4")
            .arg(found.accepted + int(found.refused.size()))
            .arg(found.accepted)
            .arg(found.refused.size())
            .arg(found.refused.empty() ? QStringLiteral("。") : QStringLiteral("（见下表）。")));
}

void ImportWindow::runImport() {
    if (!loaded_) {
        return;
    }
    Found found;
    {
        // The whole file is checked again before the question, so its counts follow the current
        // choices and the current store.
        BusyScope busy(ctx_, QStringLiteral("正在检查..."));
        if (!runGuarded(ctx_, this, [&] { found = check(-1); })) {
            return;
        }
    }
    showRefused(found);
    if (found.accepted == 0) {
        ctx_.prompter().warn(this, QStringLiteral("没有可导入的有效记录！"));
        return;
    }
    QString question = QStringLiteral("导入 %1 条有效记录？").arg(found.accepted);
    if (!found.refused.empty()) {
        question += QStringLiteral("%1 条有误的记录不导入。").arg(found.refused.size());
    }
    if (!ctx_.prompter().confirm(this, question, false)) {
        return;
    }
    Found stored;
    {
        BusyScope busy(ctx_, QStringLiteral("正在导入..."));
        // The counts reported after this come from the import's own result, which can differ from
        // the check just before.
        if (!runGuarded(ctx_, this, [&] { stored = store(); })) {
            return;
        }
    }
    // imported_ adds up every import made while the window is open, and the member area reads it
    // to decide whether to refresh.
    imported_ += stored.accepted;
    showRefused(stored);
    QString done = QStringLiteral("导入完成，共导入 %1 条记录").arg(stored.accepted);
    if (!stored.refused.empty()) {
        done += QStringLiteral("，%1 条有误的记录未导入").arg(stored.refused.size());
    }
    done += QStringLiteral("。");
    lblResult->setText(done);
    ctx_.prompter().inform(this, done);
}

} // namespace norvex
