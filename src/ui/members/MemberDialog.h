#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace norvex {

class AppContext;
class CardTargetScope;
struct Member;

// Registers new members ("增加会员") or edits one ("修改会员信息").
class MemberDialog : public QDialog {
    Q_OBJECT
public:
    // Registration.
    explicit MemberDialog(AppContext& ctx, QWidget* parent = nullptr);
    // Editing the member with this card number; hasMember() is false when there is no such
    // member (the caller then does not show the screen and says so).
    MemberDialog(AppContext& ctx, const QString& cardNumber, QWidget* parent = nullptr);
    ~MemberDialog() override;

    bool isAdd() const { return isAdd_; }
    bool hasMember() const { return hasMember_; }
    // The photo file kept for the member; empty when there is none.
    QString photoPath() const { return photoPath_; }
    // Members stored since the screen opened, so the caller knows whether to refresh.
    int savedCount() const { return savedCount_; }

protected:
    void done(int result) override;

private slots:
    void save();
    void takePhoto();
    void choosePhoto();
    void clearPhoto();
    void viewPhoto();
    void addIntroducer();
    void clearIntroducer();

private:
    bool readInfo(const QString& cardNumber);
    void buildLayout();
    void loadLevels();
    void prepareNext();
    Member collect() const;
    void saveFinished();
    bool magneticStripeMode() const;

    AppContext& ctx_;
    bool isAdd_ = true;
    bool hasMember_ = false;
    QString rememberedLevel_; // the member's level when it is no longer in the list
    QString photoPath_;
    int savedCount_ = 0;
    std::unique_ptr<CardTargetScope> cardTarget_;

    QLineEdit* txtID;
    QLineEdit* txtName;
    QComboBox* comHylx;
    QLineEdit* txtTel;
    QLineEdit* txtPwd1;
    QLineEdit* txtPwd2;
    QComboBox* comZjlx;
    QLineEdit* txtZjhm;
    QComboBox* comSex;
    QDateEdit* dtCsny;
    QCheckBox* chkJzrq;
    QDateEdit* dtJzrq;
    QLineEdit* txtJsr;
    QLineEdit* txtAddr;
    QLineEdit* txtQQ;
    QLineEdit* txtFx;
    QLineEdit* txtPs;
    QCheckBox* chkCon;
    QPushButton* cmdSave;
    QPushButton* cmdClose;
    QPushButton* cmdPz;
    QPushButton* cmdXzzp;
    QPushButton* cmdQczp;
    QPushButton* cmdVP;
    QPushButton* cmdAddJsr;
    QPushButton* cmdClJsr;
};

} // namespace norvex
