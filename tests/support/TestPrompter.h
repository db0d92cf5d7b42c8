#pragma once

#include "ui/Prompter.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace norvex::test {

// Records every prompt and answers from a script instead of blocking on a dialog.
class TestPrompter : public Prompter {
public:
    enum class Kind { Message, Question, Choice, Input, OpenFile, SaveFile, Folder };
    struct Shown {
        Kind kind;
        PromptIcon icon;
        QString title;
        QString text;
        bool defaultYes = false;  // questions: the answer Enter would give
        QStringList answers = {}; // choices: the buttons offered
    };

    // Answers, taken in order by the prompts that ask something.
    QQueue<bool> yesNo;    // questions; unscripted ones answer no
    QQueue<QString> texts; // input boxes, file and folder choosers; unscripted ones cancel
    QQueue<int> choices;   // choices among buttons; unscripted ones take the default

    QList<Shown> shown;

    const Shown& last() const { return shown.last(); }
    bool empty() const { return shown.isEmpty(); }
    void clear() { shown.clear(); }

    void message(QWidget*, PromptIcon icon, const QString& title, const QString& text) override {
        shown.append({Kind::Message, icon, title, text});
    }
    bool question(QWidget*, PromptIcon icon, const QString& title, const QString& text,
                  bool defaultYes) override {
        shown.append({Kind::Question, icon, title, text, defaultYes});
        return yesNo.isEmpty() ? false : yesNo.dequeue();
    }
    int choose(QWidget*, PromptIcon icon, const QString& title, const QString& text,
               const QStringList& answers, int defaultAnswer) override {
        shown.append({Kind::Choice, icon, title, text, false, answers});
        return choices.isEmpty() ? defaultAnswer : choices.dequeue();
    }
    QString input(QWidget*, const QString& title, const QString& label, const QString&,
                  bool* ok) override {
        shown.append({Kind::Input, PromptIcon::None, title, label});
        return answer(ok);
    }
    QString openFile(QWidget*, const QString& title, const QString&, const QString&) override {
        shown.append({Kind::OpenFile, PromptIcon::None, title, QString()});
        return answer(nullptr);
    }
    QString saveFile(QWidget*, const QString& title, const QString&, const QString&) override {
        shown.append({Kind::SaveFile, PromptIcon::None, title, QString()});
        return answer(nullptr);
    }
    QString browseFolder(QWidget*, const QString& prompt, const QString& = QString()) override {
        shown.append({Kind::Folder, PromptIcon::None, QString(), prompt});
        return answer(nullptr);
    }

private:
    QString answer(bool* ok) {
        const bool has = !texts.isEmpty();
        if (ok) {
            *ok = has;
        }
        return has ? texts.dequeue() : QString();
    }
};

} // namespace norvex::test
