#pragma once

#include <QString>
#include <QStringList>

#include <utility>

class QWidget;

namespace norvex {

enum class PromptIcon { None, Information, Warning, Critical, Question };

// Every message box, question, input box and file or folder chooser goes through here, so a
// test can answer them from a script.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual void message(QWidget* parent, PromptIcon icon, const QString& title,
                         const QString& text) = 0;
    // A yes/no question; true for yes.
    virtual bool question(QWidget* parent, PromptIcon icon, const QString& title,
                          const QString& text, bool defaultYes) = 0;
    // One of several answers, shown as buttons in the given order; the index of the one chosen,
    // or -1 when the box is closed without an answer.
    virtual int choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                       const QStringList& answers, int defaultAnswer) = 0;
    // A line of text; ok is false when the operator cancels.
    virtual QString input(QWidget* parent, const QString& title, const QString& label,
                          const QString& initial, bool* ok) = 0;
    // A file to open or to save; empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& folder,
                             const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& path,
                             const QString& filter) = 0;
    // A folder; empty when cancelled. The prompt stands above the chooser ("选择目录" if empty);
    // the chooser starts in folder when that exists.
    virtual QString browseFolder(QWidget* parent, const QString& prompt,
                                 const QString& folder = QString()) = 0;

    // The house forms: refusals and missing input, completed operations, unexpected errors,
    // confirmations.
    void warn(QWidget* parent, const QString& text) {
        message(parent, PromptIcon::Warning, QStringLiteral("提示"), text);
    }
    void inform(QWidget* parent, const QString& text) {
        message(parent, PromptIcon::Information, QStringLiteral("提示"), text);
    }
    void error(QWidget* parent, const QString& text) {
        message(parent, PromptIcon::Critical, QStringLiteral("错误提示"), text);
    }
    bool confirm(QWidget* parent, const QString& text, bool defaultYes = true) {
        return question(parent, PromptIcon::Question, QStringLiteral("确认"), text, defaultYes);
    }
};

// Where the folder chooser starts: the caller's folder when it exists, else the last one chosen,
// else the data folder.
QString startFolder(const QString& given, const QString& lastChosen, const QString& dataFolder);

// The real one: Qt's own (not the platform's) dialogs, so they follow the Chinese locale.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QString dataFolder = QString()) : dataFolder_(std::move(dataFolder)) {}

    void message(QWidget* parent, PromptIcon icon, const QString& title,
                 const QString& text) override;
    bool question(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
                  bool defaultYes) override;
    int choose(QWidget* parent, PromptIcon icon, const QString& title, const QString& text,
               const QStringList& answers, int defaultAnswer) override;
    QString input(QWidget* parent, const QString& title, const QString& label,
                  const QString& initial, bool* ok) override;
    QString openFile(QWidget* parent, const QString& title, const QString& folder,
                     const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& path,
                     const QString& filter) override;
    QString browseFolder(QWidget* parent, const QString& prompt,
                         const QString& folder = QString()) override;

private:
    QString dataFolder_;
    QString lastFolder_; // the last folder chosen in this run
};

} // namespace norvex
