#pragma once

#include <QDialog>

#include <optional>
#include <utility>

namespace norvex {

// A dialog that gives back one value: what it produced (a posting done, a choice made), or
// nothing when the operator left without one. Callers read the value, never the controls.
template <class R> class ResultDialog : public QDialog {
public:
    using Result = R;

    const std::optional<R>& value() const { return result_; }

protected:
    using QDialog::QDialog;

    void setResult(R value) { result_ = std::move(value); }
    void setResult(std::optional<R> value) { result_ = std::move(value); }
    void clearResult() { result_.reset(); }

private:
    std::optional<R> result_;
};

// Builds the dialog, shows it modally and gives back what it produced.
template <class D, class... Args> std::optional<typename D::Result> runDialog(Args&&... args) {
    D dialog(std::forward<Args>(args)...);
    dialog.exec();
    return dialog.value();
}

} // namespace norvex
