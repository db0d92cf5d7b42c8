/*
 * Lets the operator choose between the local store file and a shared PostgreSQL store, and writes
 * that choice into the data folder. The constructor shows the address currently on file, picks the
 * radio button from whether that address is empty, and warns when the NORVEX_STORE_URL environment
 * variable overrides it. choiceChanged enables the address box and the test button only for the
 * shared choice. test tries the typed address and reports the result; save writes either the
 * address or an empty one.
 */
#include "ConnectionSettingsDialog.h"

#include "core/store/StoreLocation.h"
#include "ui/AppContext.h"
#include "ui/widgets/Controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFormLayout>
#include <QVBoxLayout>

namespace norvex {

namespace {

constexpr const char* kUrlVariable = "NORVEX_STORE_URL";

QString environmentUrl() {
    // The value is trimmed, so a variable holding only whitespace counts as unset.
    return qEnvironmentVariable(kUrlVariable).trimmed();
}

// What the data folder's store.conf names, even while the environment overrides it: this
// dialog edits the file, so the file's own line is what the operator sees.
QString storedUrl(AppContext& ctx) {
    return environmentUrl().isEmpty() ? ctx.sharedStoreUrl() : storeConfUrl(ctx.dataFolder());
}

// The wait cursor for the length of a connection attempt, which may take the server's timeout.
class WaitCursor {
public:
    // Because the destructor restores the cursor, the override ends even when the connection check
    // throws.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

ConnectionSettingsDialog::ConnectionSettingsDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx) {
    setObjectName("frmConnection");
    setWindowTitle(QStringLiteral("连接设置"));

    optLocal = named<QRadioButton>(this, "optLocal");
    optLocal->setText(QStringLiteral("本机存储文件"));
    optShared = named<QRadioButton>(this, "optShared");
    optShared->setText(QStringLiteral("共享存储（PostgreSQL）"));
    auto* choice = new QButtonGroup(this);
    choice->addButton(optLocal);
    choice->addButton(optShared);

    txtStoreUrl = named<QLineEdit>(this, "txtStoreUrl");
    txtStoreUrl->setPlaceholderText(
        QStringLiteral("postgresql://收银员@192.168.1.10:5432/norvex?sslmode=prefer"));
    // The box is made wide enough to show the whole placeholder, plus 24 pixels of room.
    txtStoreUrl->setMinimumWidth(
        txtStoreUrl->fontMetrics().horizontalAdvance(txtStoreUrl->placeholderText()) + 24);

    lblPassword = namedLabel(this, "lblPassword",
                             QStringLiteral("密码不保存在这里：请写在 ~/.pgpass 文件或 "
                                            "PGPASSWORD 环境变量中。"));
    lblPassword->setWordWrap(true);

    const QString fromEnvironment = environmentUrl();
    const QString variable = QString::fromLatin1(kUrlVariable);
    // A password in the variable stays off the screen.
    lblEnvironment =
        namedLabel(this, "lblEnvironment",
                   urlHasPassword(fromEnvironment)
                       ? QStringLiteral("环境变量 %1 已设置，它优先于这里的设置。").arg(variable)
                       : QStringLiteral("环境变量 %1 已设置（%2），它优先于这里的设置。")
                             .arg(variable, fromEnvironment));
    lblEnvironment->setWordWrap(true);
    // The environment note appears only when the variable holds a non-blank value.
    lblEnvironment->setVisible(!fromEnvironment.isEmpty());

    btnTest = namedButton(this, "btnTest", QStringLiteral("测试连接"));
    btnSave = namedButton(this, "btnSave", QStringLiteral("保存"));
    btnSave->setDefault(true);
    btnCancel = namedButton(this, "btnCancel", QStringLiteral("取消"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("连接地址："), txtStoreUrl);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(optLocal);
    layout->addWidget(optShared);
    layout->addLayout(form);
    layout->addWidget(lblPassword);
    layout->addWidget(lblEnvironment);
    layout->addSpacing(8);
    layout->addLayout(buttonRow({btnTest, btnSave, btnCancel}));

    const QString current = storedUrl(ctx_);
    txtStoreUrl->setText(current);
    (current.isEmpty() ? optLocal : optShared)->setChecked(true);
    // Called once by hand, before the signal is connected, so the controls match the initial
    // choice. Watching only optShared is enough, because the button group makes the two buttons
    // exclusive and every switch toggles optShared.
    choiceChanged();

    connect(optShared, &QRadioButton::toggled, this, &ConnectionSettingsDialog::choiceChanged);
    connect(btnTest, &QPushButton::clicked, this, &ConnectionSettingsDialog::test);
    connect(btnSave, &QPushButton::clicked, this, &ConnectionSettingsDialog::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ConnectionSettingsDialog::choiceChanged() {
    const bool shared = optShared->isChecked();
    txtStoreUrl->setEnabled(shared);
    btnTest->setEnabled(shared);
    if (shared) {
        txtStoreUrl->setFocus();
    }
}

void ConnectionSettingsDialog::test() {
    const QString url = txtStoreUrl->text().trimmed();
    if (url.isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("请输入共享存储的连接地址！"));
        txtStoreUrl->setFocus();
        return;
    }
    QString failure;
    {
        // The inner block restores the cursor before any message box appears.
        WaitCursor wait;
        // checkSharedStore returns an error text; an empty text means the connection worked.
        failure = checkSharedStore(url);
    }
    if (failure.isEmpty()) {
        ctx_.prompter().inform(this, QStringLiteral("连接成功，可以使用。"));
    } else {
        ctx_.prompter().warn(this, failure);
    }
}

void ConnectionSettingsDialog::save() {
    // The local choice writes an empty address.
    const QString url = optShared->isChecked() ? txtStoreUrl->text().trimmed() : QString();
    // An empty address would quietly mean the store file: the shared choice needs one.
    if (optShared->isChecked() && url.isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("请输入共享存储的连接地址！"));
        txtStoreUrl->setFocus();
        return;
    }
    // writeSharedStoreUrl reports failure as a non-empty text; on failure the dialog stays open so
    // the operator can try again.
    const QString failure = writeSharedStoreUrl(ctx_.dataFolder(), url);
    if (!failure.isEmpty()) {
        ctx_.prompter().warn(this, failure);
        return;
    }
    ctx_.prompter().inform(this, QStringLiteral("设置已保存，登录时使用新设置的存储。"));
    accept();
}

} // namespace norvex
