#pragma once

#include <QDialog>
#include <QString>

#include <optional>

namespace norvex {

// "输入密码": the member's password for the stored-value part of a combined payment.
class CardPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit CardPasswordDialog(QWidget* parent = nullptr);

    // Asks for the password: what was typed, or nothing when the operator cancelled.
    static std::optional<QString> ask(QWidget* parent);
};

} // namespace norvex
