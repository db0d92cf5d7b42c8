/*
 * One dialog both registers new members and edits existing ones. The first constructor builds an
 * add form and readies it with prepareNext. The second constructor delegates to the first, then
 * readInfo switches to edit mode, loads the member and records in hasMember_ whether that worked.
 * save() gathers the fields with collect() and, depending on isAdd_, calls registerMember or
 * editMember, passing both password boxes. In add mode with 'continue' ticked, the form is cleared
 * for the next member instead of closing. cardTarget_ controls card routing: in IC mode reads fill
 * txtID during registration, an edit routes them nowhere, and done() drops the scope on close.
 */
#include "MemberDialog.h"

#include "core/members/Member.h"
#include "core/members/MemberPhoto.h"
#include "core/members/Registration.h"
#include "ui/AppContext.h"
#include "ui/CardRouting.h"
#include "ui/Guard.h"
#include "ui/members/PhotoCaptureDialog.h"
#include "ui/members/PhotoViewer.h"
#include "ui/members/ReferrerPicker.h"
#include "ui/widgets/Controls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace norvex {

namespace {

// Shared so that the caption restored after a save, a failure or a reset matches the one set at
// construction.
const QString kSaveCaption = QStringLiteral("确定(&O)");
const QDate kDefaultBirthday(1985, 1, 1);
// Proposed validity of a new card: the expiry date starts at today plus 730 days, about two years.
constexpr int kDefaultCardDays = 730;

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    return box;
}

QDateEdit* dateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat("yyyy-MM-dd");
    withCalendar(edit);
    return edit;
}

// Birthday and expiry are stored as date-times at midnight of the chosen date.
QDateTime startOfDay(const QDate& d) {
    return QDateTime(d, QTime(0, 0));
}

} // namespace

MemberDialog::MemberDialog(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName("FrmAddmem");
    setWindowTitle(QStringLiteral("增加会员"));

    txtID = lineEdit(this, "txtID");
    txtName = lineEdit(this, "txtName");
    comHylx = new QComboBox(this);
    comHylx->setObjectName("comHylx");
    txtTel = lineEdit(this, "txtTel");
    txtPwd1 = lineEdit(this, "txtPwd1");
    txtPwd1->setEchoMode(QLineEdit::Password);
    txtPwd2 = lineEdit(this, "txtPwd2");
    txtPwd2->setEchoMode(QLineEdit::Password);
    comZjlx = new QComboBox(this);
    comZjlx->setObjectName("comZjlx");
    comZjlx->addItems({QStringLiteral("身份证"), QStringLiteral("暂住证"), QStringLiteral("军官证"),
                       QStringLiteral("学生证"), QStringLiteral("驾驶证"), QStringLiteral("其它")});
    txtZjhm = lineEdit(this, "txtZjhm");
    comSex = new QComboBox(this);
    comSex->setObjectName("comSex");
    comSex->addItems({QStringLiteral("未知"), QStringLiteral("男"), QStringLiteral("女")});
    dtCsny = dateEdit(this, "dtCsny");
    chkJzrq = new QCheckBox(QStringLiteral("截止日期："), this);
    chkJzrq->setObjectName("chkJzrq");
    dtJzrq = dateEdit(this, "dtJzrq");
    txtJsr = lineEdit(this, "txtJsr");
    txtJsr->setReadOnly(true); // filled by the picker, so it always names a member found
    txtAddr = lineEdit(this, "txtAddr");
    txtQQ = lineEdit(this, "txtQQ");
    txtFx = lineEdit(this, "txtFx");
    txtPs = lineEdit(this, "txtPs");
    chkCon = new QCheckBox(QStringLiteral("保存后继续添加"), this);
    chkCon->setObjectName("chkCon");
    cmdSave = namedButton(this, "cmdSave", kSaveCaption);
    cmdSave->setDefault(true);
    cmdClose = namedButton(this, "cmdClose", QStringLiteral("取消(&C)"));
    cmdPz = namedButton(this, "cmdPz", QStringLiteral("拍照(&P)"));
    cmdXzzp = namedButton(this, "cmdXzzp", QStringLiteral("选择照片(&B)"));
    cmdQczp = namedButton(this, "cmdQczp", QStringLiteral("清除照片(&C)"));
    cmdVP = namedButton(this, "cmdVP", QStringLiteral("查看照片(&V)"));
    cmdAddJsr = namedButton(this, "cmdAddJsr", QStringLiteral("+"));
    cmdClJsr = namedButton(this, "cmdClJsr", QStringLiteral("清除"));
    buildLayout();

    connect(cmdSave, &QPushButton::clicked, this, &MemberDialog::save);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdPz, &QPushButton::clicked, this, &MemberDialog::takePhoto);
    connect(cmdXzzp, &QPushButton::clicked, this, &MemberDialog::choosePhoto);
    connect(cmdQczp, &QPushButton::clicked, this, &MemberDialog::clearPhoto);
    connect(cmdVP, &QPushButton::clicked, this, &MemberDialog::viewPhoto);
    connect(cmdAddJsr, &QPushButton::clicked, this, &MemberDialog::addIntroducer);
    connect(cmdClJsr, &QPushButton::clicked, this, &MemberDialog::clearIntroducer);
    connect(chkJzrq, &QCheckBox::toggled, dtJzrq, &QWidget::setEnabled);

    // With IC cards the card number comes only from the reader.
    if (!magneticStripeMode()) {
        // In IC mode the number cannot be typed; the scope routes card reads into the disabled box
        // instead.
        txtID->setEnabled(false);
        cardTarget_ = std::make_unique<CardTargetScope>(ctx_, kCardRegistration, txtID);
    }
    // Levels must be loaded before prepareNext, which selects the first level only if the list is
    // not empty.
    loadLevels();
    prepareNext();
    // chkCon is cleared only here; prepareNext leaves it alone, so continue mode stays on across
    // registrations.
    chkCon->setChecked(false);
}

MemberDialog::MemberDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent)
    : MemberDialog(ctx, parent) {
    // readInfo runs after the whole add form is set up, so its values override those defaults;
    // hasMember_ is false when the lookup fails or finds nobody.
    hasMember_ = readInfo(cardNumber);
}

MemberDialog::~MemberDialog() = default;

void MemberDialog::buildLayout() {
    auto* basic = new QGroupBox(QStringLiteral("基本资料"), this);
    auto* basicGrid = new QGridLayout(basic);
    const std::pair<const char*, QWidget*> basicRows[] = {
        {"卡    号：", txtID},   {"姓    名：", txtName}, {"会员类型：", comHylx},
        {"联系电话：", txtTel},  {"密    码：", txtPwd1}, {"确认密码：", txtPwd2},
        {"证件类型：", comZjlx}, {"证件号码：", txtZjhm},
    };
    int row = 0;
    for (const auto& [label, field] : basicRows) {
        // The label texts are UTF-8 byte strings, hence fromUtf8.
        basicGrid->addWidget(new QLabel(QString::fromUtf8(label), basic), row, 0);
        basicGrid->addWidget(field, row, 1);
        ++row;
    }
    auto* photoButtons = new QVBoxLayout;
    for (QPushButton* b : {cmdPz, cmdXzzp, cmdQczp, cmdVP}) {
        photoButtons->addWidget(b);
    }
    photoButtons->addStretch();
    // The photo buttons span every basic row in column 2; row holds the count of basic rows after
    // the loop.
    basicGrid->addLayout(photoButtons, 0, 2, row, 1);

    auto* other = new QGroupBox(QStringLiteral("其它资料"), this);
    auto* otherGrid = new QGridLayout(other);
    otherGrid->addWidget(new QLabel(QStringLiteral("性    别："), other), 0, 0);
    otherGrid->addWidget(comSex, 0, 1);
    otherGrid->addWidget(new QLabel(QStringLiteral("出生年月："), other), 1, 0);
    otherGrid->addWidget(dtCsny, 1, 1);
    otherGrid->addWidget(chkJzrq, 2, 0);
    otherGrid->addWidget(dtJzrq, 2, 1);
    otherGrid->addWidget(new QLabel(QStringLiteral("介 绍 人："), other), 3, 0);
    auto* introducer = new QHBoxLayout;
    introducer->addWidget(txtJsr, 1);
    introducer->addWidget(cmdAddJsr);
    introducer->addWidget(cmdClJsr);
    otherGrid->addLayout(introducer, 3, 1);
    const std::pair<const char*, QWidget*> otherRows[] = {
        {"地    址：", txtAddr}, {"QQ 号 码：", txtQQ}, {"飞信：", txtFx}, {"备    注：", txtPs}};
    // Rows 0 to 3 of this grid hold sex, birthday, expiry and introducer, so the text rows start
    // at 4.
    row = 4;
    for (const auto& [label, field] : otherRows) {
        otherGrid->addWidget(new QLabel(QString::fromUtf8(label), other), row, 0);
        otherGrid->addWidget(field, row, 1);
        ++row;
    }

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkCon);
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(other);
    layout->addLayout(buttons);
}

bool MemberDialog::magneticStripeMode() const {
    // A cardMode of 1 selects typed card numbers; any other value is treated as IC reader mode.
    return ctx_.session().cardMode == 1;
}

void MemberDialog::loadLevels() {
    QStringList names;
    // If the read fails, names stays empty and the box ends with no items; prepareNext then sets
    // index -1.
    runGuarded(ctx_, this, [&] { names = levelNames(ctx_.store()); });
    comHylx->clear();
    comHylx->addItems(names);
}

// The fields of a fresh registration; QQ and 飞信 keep their text for the next member.
void MemberDialog::prepareNext() {
    for (QLineEdit* box :
         {txtID, txtName, txtTel, txtZjhm, txtPwd1, txtPwd2, txtJsr, txtAddr, txtPs}) {
        box->clear();
    }
    photoPath_.clear();
    rememberedLevel_.clear();
    // With no levels, -1 makes collect() fall back to rememberedLevel_, which was just emptied.
    comHylx->setCurrentIndex(comHylx->count() > 0 ? 0 : -1);
    comZjlx->setCurrentIndex(0);
    comSex->setCurrentIndex(0);
    dtCsny->setDate(kDefaultBirthday);
    chkJzrq->setChecked(false);
    dtJzrq->setEnabled(false);
    // The expiry is proposed from the context's clock; the box stays disabled until chkJzrq is
    // ticked, through the toggled connection.
    dtJzrq->setDate(ctx_.clock().today().addDays(kDefaultCardDays));
    cmdSave->setText(kSaveCaption);
    cmdSave->setEnabled(true);
    // In IC mode txtID is disabled, so focus is left where it is.
    if (txtID->isEnabled()) {
        txtID->setFocus();
    }
}

bool MemberDialog::readInfo(const QString& cardNumber) {
    isAdd_ = false;
    // An edit takes no card numbers from the reader.
    cardTarget_.reset();
    cardTarget_ = std::make_unique<CardTargetScope>(ctx_, kCardNowhere);
    setWindowTitle(QStringLiteral("修改会员信息"));

    std::optional<Member> found;
    // On failure the dialog is already in edit mode and titled for editing; only the return value
    // tells the caller nothing was loaded.
    if (!runGuarded(ctx_, this, [&] { found = findMember(ctx_.store(), cardNumber); }) || !found) {
        return false;
    }
    const Member& m = *found;
    txtID->setText(m.id);
    txtID->setEnabled(false);
    txtName->setText(m.name);

    // A stored level missing from the list leaves the box blank and is remembered so collect()
    // writes it back unchanged: a level name absent from levelNames gives index -1 and is kept in
    // rememberedLevel_.
    const int level =
        m.level.isEmpty()
            ? -1
            : comHylx->findText(m.level, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    comHylx->setCurrentIndex(level);
    rememberedLevel_ = level < 0 ? m.level : QString();

    txtTel->setText(m.phone);
    int kind = comZjlx->findText(m.documentType, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (kind < 0 && !m.documentType.isEmpty()) {
        comZjlx->addItem(m.documentType); // shown and written back as it was
        kind = comZjlx->count() - 1;
    }
    comZjlx->setCurrentIndex(kind);
    txtZjhm->setText(m.documentNumber);
    // The stored password is a hash: the boxes start empty and stay empty to keep it.
    txtPwd1->clear();
    txtPwd2->clear();
    txtPwd1->setPlaceholderText(QStringLiteral("不修改密码请留空"));
    txtPwd2->setPlaceholderText(QStringLiteral("不修改密码请留空"));
    // Sex codes outside 0 to 2 leave the box at the index 0 set by prepareNext.
    if (m.sex >= 0 && m.sex <= 2) {
        comSex->setCurrentIndex(m.sex);
    }
    // Invalid stored dates keep the defaults that prepareNext set.
    if (m.birthday.isValid()) {
        dtCsny->setDate(m.birthday.date());
    }
    chkJzrq->setChecked(m.hasExpiry);
    dtJzrq->setEnabled(m.hasExpiry);
    if (m.expiry.isValid()) {
        dtJzrq->setDate(m.expiry.date());
    }
    txtJsr->setText(m.introducer);
    txtAddr->setText(m.address);
    txtQQ->setText(m.qq);
    txtFx->setText(m.messagingId);
    photoPath_ = m.photo;
    txtPs->setText(m.remark);
    // Continue mode applies only to additions, so the box is hidden when editing.
    chkCon->hide();
    return true;
}

Member MemberDialog::collect() const {
    Member m;
    m.id = txtID->text();
    m.name = txtName->text();
    m.level = comHylx->currentIndex() >= 0 ? comHylx->currentText() : rememberedLevel_;
    m.phone = txtTel->text();
    m.documentType = comZjlx->currentText();
    m.documentNumber = txtZjhm->text();
    // qMax turns an unselected box (-1) into sex code 0.
    m.sex = qMax(0, comSex->currentIndex());
    m.birthday = startOfDay(dtCsny->date());
    m.hasExpiry = chkJzrq->isChecked();
    m.expiry = startOfDay(dtJzrq->date()); // kept even when unticked; booljzrq tells if it counts
    m.introducer = txtJsr->text();
    m.address = txtAddr->text();
    m.qq = txtQQ->text();
    m.messagingId = txtFx->text();
    m.photo = photoPath_;
    m.remark = txtPs->text();
    return m;
}

void MemberDialog::save() {
    // The caption and state change first, so a second click during the store call is blocked;
    // every failure path restores them through saveFinished.
    cmdSave->setText(QStringLiteral("执行中..."));
    cmdSave->setEnabled(false);
    restartReader(ctx_);

    const Member details = collect();
    MemberSaveOutcome outcome;
    const bool ran = runGuarded(ctx_, this, [&] {
        outcome = isAdd_ ? registerMember(ctx_.store(), ctx_.session().actor(), details,
                                          txtPwd1->text(), txtPwd2->text(), ctx_.clock().now())
                         : editMember(ctx_.store(), ctx_.session().actor(), details,
                                      txtPwd1->text(), txtPwd2->text());
    });
    if (!ran || !outcome.done()) {
        if (ran) {
            ctx_.prompter().warn(this, outcome.message());
            // Focus goes back to the card number only when it can be typed, that is in magnetic
            // mode with the box enabled, which means while adding.
            if (magneticStripeMode() && txtID->isEnabled()) {
                if (outcome.refusal() == MemberSaveRefusal::CardNumberTaken) {
                    txtID->selectAll();
                    txtID->setFocus();
                } else if (outcome.refusal() == MemberSaveRefusal::EmptyCardNumber) {
                    txtID->setFocus();
                }
            }
        }
        saveFinished();
        return;
    }
    // Counts each successful save, including every member added in continue mode.
    ++savedCount_;
    if (isAdd_) {
        // Only a registration is announced, with the card number that was just stored.
        ctx_.notices().announce(registrationNotice(details.id));
    }
    // Continue mode resets the form and keeps the dialog open; prepareNext also restores the save
    // button.
    if (isAdd_ && chkCon->isChecked()) {
        prepareNext();
        return;
    }
    accept();
}

void MemberDialog::saveFinished() {
    cmdSave->setText(kSaveCaption);
    cmdSave->setEnabled(true);
}

void MemberDialog::takePhoto() {
    // The card number names the photo file, so it must be present and pass isSafePhotoName before
    // capture starts; a cancelled capture keeps the previous path.
    const QString cardNumber = txtID->text().trimmed();
    if (cardNumber.isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("请先输入卡号！"));
        return;
    }
    if (!isSafePhotoName(cardNumber)) {
        ctx_.prompter().warn(this, QStringLiteral("卡号中含有不能用于文件名的字符，不能拍照！"));
        return;
    }
    if (const auto photo = runDialog<PhotoCaptureDialog>(ctx_, cardNumber, this)) {
        photoPath_ = *photo;
    }
}

void MemberDialog::choosePhoto() {
    // A cancelled choice leaves the member without a photo, as the operator asked for a new one.
    photoPath_ = ctx_.prompter().openFile(this, QStringLiteral("选择照片"), QString(),
                                          QStringLiteral("图片文件 (*.jpg *.bmp *.gif)"));
}

void MemberDialog::clearPhoto() {
    photoPath_.clear();
}

void MemberDialog::viewPhoto() {
    // Checks only for an empty path; an existing path is handed to PhotoViewer as it is.
    if (photoPath_.isEmpty()) {
        ctx_.prompter().warn(this, QStringLiteral("照片为空！"));
        return;
    }
    PhotoViewer::showPhoto(ctx_, this, photoPath_);
}

void MemberDialog::addIntroducer() {
    // A cancelled pick leaves the introducer unchanged; the read-only box can otherwise only be
    // emptied through clearIntroducer.
    if (const auto introducer = runDialog<ReferrerPicker>(ctx_, this)) {
        txtJsr->setText(*introducer);
    }
}

void MemberDialog::clearIntroducer() {
    txtJsr->clear();
}

void MemberDialog::done(int result) {
    // Card reads go back where they went before the screen opened.
    cardTarget_.reset();
    QDialog::done(result);
}

} // namespace norvex
