#pragma once

#include "EntryDialog.h"

#include "core/catalogue/ShopSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

#include <memory>

namespace norvex {

class AppContext;
class PrinterList;

// The shop's general settings ("其它设置"): basic settings and receipt settings on two pages.
// Opens on the stored settings and stores what is confirmed; gives back the settings as stored.
class ShopSettingsWindow : public EntryDialog<ShopSettings> {
    Q_OBJECT
public:
    // The printer list comes from `printers` when given, else from the print system.
    explicit ShopSettingsWindow(AppContext& ctx, QWidget* parent = nullptr,
                                const PrinterList* printers = nullptr);
    ~ShopSettingsWindow() override;

    // Where the printer names came from.
    const PrinterList* printerList() const { return printerList_; }

    // Shows one of the two pages: the basic one (Picture2) or the receipt one (Picture1).
    void showBasicPage();
    void showReceiptPage();

private:
    void load();
    void markTab(QPushButton* active, QPushButton* other);
    void confirm() override;

    AppContext& ctx_;
    const PrinterList* printerList_;
    std::unique_ptr<PrinterList> ownPrinters_;

    QPushButton* dcButton2; // tab "基本设置"
    QPushButton* dcButton1; // tab "小票设置"
    QStackedWidget* pages;
    QWidget* Picture2; // basic page
    QWidget* Picture1; // receipt page

    QLineEdit* txtShopName;
    QLineEdit* txtYuan;
    QLineEdit* txtTian;
    QComboBox* comXiaoshu;
    QComboBox* comQx;
    QCheckBox* chkKc;
    QCheckBox* chkXfSend;
    QCheckBox* chkCzSend;

    QCheckBox* chPrint;
    QComboBox* comPrinter;
    QLineEdit* txtNum;
    QLineEdit* txtBt1;
    QLineEdit* txtBt2;
    QLineEdit* txtJz1;
    QLineEdit* txtJz2;
};

} // namespace norvex
