#pragma once

#include "ui/widgets/Controls.h"
#include "ui/widgets/ResultDialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <optional>
#include <utility>

namespace norvex {

// Shows a dialog and returns once the operator has answered it. Screens hold one per dialog
// they open, so that a test can answer the dialog by its controls' names without a modal loop.
using ShowDialog = std::function<void(QDialog&)>;

inline void execDialog(QDialog& dialog) {
    dialog.exec();
}

// An entry field carrying its control name, opening on `text`.
inline QLineEdit* entryBox(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A dialog that edits one value: it opens on the value it is given and gives back the value the
// operator confirmed, or nothing when the operator cancelled.
template <class V> class EntryDialog : public ResultDialog<V> {
public:
    using Value = V;

protected:
    EntryDialog(QWidget* parent, const char* objectName, const QString& title)
        : ResultDialog<V>(parent) {
        this->setObjectName(QString::fromLatin1(objectName));
        this->setWindowTitle(title);
    }

    // Checks what was typed; closes the dialog through confirmWith() when it may be taken.
    virtual void confirm() = 0;

    void confirmWith(Value value) {
        this->setResult(std::move(value));
        this->accept();
    }

    // Closed any other way than by confirmWith(), the dialog has no answer.
    void done(int result) override {
        if (result != QDialog::Accepted) {
            this->clearResult();
        }
        QDialog::done(result);
    }

    // The confirm button (made the default one) and the cancel button in a row: confirming runs
    // confirm(), cancelling closes the dialog with no answer. Made after the entry fields, so
    // that the tab order runs through the fields first.
    QHBoxLayout* answerButtons(QPushButton* ok, QPushButton* cancel) {
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
        QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        return buttonRow({ok, cancel});
    }
    // The same with "取消(&C)" (cmdCC) to cancel.
    QHBoxLayout* answerButtons(const char* okName, const QString& okCaption) {
        return answerButtons(namedButton(this, okName, okCaption),
                             namedButton(this, "cmdCC", QStringLiteral("取消(&C)")));
    }
};

// Opens a `Dialog` made from `args`, shows it through `show` and gives back what the operator
// confirmed; the dialog is gone by the time the caller acts on the answer.
template <class Dialog, class... Args>
std::optional<typename Dialog::Value> askEntry(const ShowDialog& show, Args&&... args) {
    Dialog dialog(std::forward<Args>(args)...);
    show(dialog);
    return dialog.value();
}

} // namespace norvex
