#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <initializer_list>

namespace norvex {

// A push button carrying its control name, so tests and hot keys can find it.
inline QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A control of any kind made with only its parent, carrying its control name.
template <class Control> Control* named(QWidget* parent, const char* name) {
    auto* c = new Control(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

inline QLabel* namedLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = named<QLabel>(parent, name);
    label->setText(text);
    return label;
}

// On a shared store some settings stay with each counter; a screen holding both kinds says which
// are this counter's own. On a store file every setting is this machine's, so it says nothing.
inline QLabel* machineSettingsNote(QWidget* parent, const char* name, bool sharedStore,
                                   const QString& text) {
    auto* note = namedLabel(parent, name, text);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #a05a00;"));
    note->setVisible(sharedStore);
    return note;
}

// Columns as wide as their header and what they hold (within reason), the last one stretching;
// called after a list is filled.
inline void fitColumns(QTreeView* list) {
    QHeaderView* header = list->header();
    header->setStretchLastSection(true);
    header->setResizeContentsPrecision(200);
    for (int column = 0; column < header->count(); ++column) {
        list->resizeColumnToContents(column);
        list->setColumnWidth(column, std::clamp(list->columnWidth(column) + 12, 48, 360));
    }
}

// A figure the cashier reads from a step away: the amount due, the change.
inline QLabel* figureLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = namedLabel(parent, name, text);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A calendar popup on a date entry, shown whole.
inline void withCalendar(QDateTimeEdit* edit) {
    edit->setCalendarPopup(true);
    // The month's rows share the calendar's height; a skin's header padding would otherwise give
    // each row a minimum that pushes the last week out of sight.
    if (auto* view = edit->calendarWidget()->findChild<QTableView*>()) {
        view->verticalHeader()->setMinimumSectionSize(1);
        view->horizontalHeader()->setMinimumSectionSize(1);
    }
}

// A date entry with a calendar, showing the store's date form.
inline QDateEdit* datePicker(QWidget* parent, const char* name, const QDate& day) {
    auto* picker = named<QDateEdit>(parent, name);
    picker->setDate(day);
    withCalendar(picker);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

// Tab-like buttons as one exclusive choice: the button of the page shown is drawn checked, in
// whatever look the skin gives checked buttons. Ids follow the order given.
inline QButtonGroup* tabButtons(QWidget* parent, std::initializer_list<QPushButton*> tabs) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    int id = 0;
    for (QPushButton* b : tabs) {
        b->setCheckable(true);
        group->addButton(b, id++);
    }
    return group;
}

// Marks the tab button of the page now shown; the exclusive group unchecks the others.
inline void markSelected(QButtonGroup* tabs, int index) {
    if (QAbstractButton* b = tabs->button(index)) {
        b->setChecked(true);
    }
}

// Option buttons as one exclusive choice: the arrow keys move the choice, and Tab stops only at
// the chosen one (Qt alone would stop at whichever had the focus last).
inline QButtonGroup* choiceGroup(QWidget* parent, std::initializer_list<QAbstractButton*> options) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    for (QAbstractButton* b : options) {
        group->addButton(b);
    }
    const auto tabOnChecked = [group] {
        for (QAbstractButton* b : group->buttons()) {
            b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    QObject::connect(group, &QButtonGroup::buttonToggled, group, tabOnChecked);
    tabOnChecked();
    return group;
}

// The row of a dialog's buttons, pushed to the right.
inline QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) {
        row->addWidget(b);
    }
    return row;
}

} // namespace norvex
