/*
 * Checks every skin's application style sheet without rendering: parseSheet splits the sheet text
 * into rules, lookUp finds the last value written for an exact selector, and colours turns a value
 * into one colour or into gradient stops. For each entry in probes() the contrast test takes the
 * first text colour and background found in its selector lists, blends them over the window
 * background, and collects every pair whose contrast ratio is below 4.5. Other tests check that
 * the checked-box image loads, that checked buttons differ from plain ones, and that a date
 * picker's calendar popup shows its last week in full.
 */
#include "ui/Skins.h"
#include "ui/widgets/Controls.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColor>
#include <QDateEdit>
#include <QImage>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <optional>

using namespace norvex;

namespace {

// One rule of a style sheet: its selectors and its declarations, in the order written.
struct Rule {
    // Each selector is whitespace-simplified, so "QTabBar::tab:hover:!selected" is matched as one
    // exact string.
    QStringList selectors;
    // Property names are lower-cased and trimmed; values are trimmed but keep their case.
    QList<std::pair<QString, QString>> declarations;
};

QList<Rule> parseSheet(QString sheet) {
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                    QRegularExpression::DotMatchesEverythingOption));
    QList<Rule> rules;
    static const QRegularExpression block(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (const auto& m : block.globalMatch(sheet)) {
        Rule rule;
        for (const QString& s : m.captured(1).split(QLatin1Char(','))) {
            rule.selectors << s.simplified();
        }
        for (const QString& d : m.captured(2).split(QLatin1Char(';'))) {
            const int colon = d.indexOf(QLatin1Char(':'));
            if (colon > 0) {
                rule.declarations.append(
                    {d.left(colon).trimmed().toLower(), d.mid(colon + 1).trimmed()});
            }
        }
        rules << rule;
    }
    return rules;
}

// The value the sheet gives `property` for exactly this selector: the last one written wins.
std::optional<QString> lookUp(const QList<Rule>& rules, const QString& selector,
                              const QStringList& properties) {
    // Walks rules from last to first, and each rule's declarations from last to first, so the
    // value written last wins; a selector must match exactly, so "QPushButton" never picks up a
    // "QPushButton:hover" rule.
    for (auto rule = rules.crbegin(); rule != rules.crend(); ++rule) {
        if (!rule->selectors.contains(selector)) {
            continue;
        }
        for (auto d = rule->declarations.crbegin(); d != rule->declarations.crend(); ++d) {
            if (properties.contains(d->first)) {
                return d->second;
            }
        }
    }
    return std::nullopt;
}

// Every colour a value paints with: one for a plain colour, each stop of a gradient. Empty for
// "transparent" or "none", where what lies beneath shows through.
QList<QColor> colours(const QString& value) {
    // For a value that is not a gradient, the first token that parses as a valid colour is used;
    // in "1px solid #333", "solid" is not a colour and "#333" is taken.
    QList<QColor> found;
    static const QRegularExpression colour(
        QStringLiteral("#[0-9a-fA-F]{3,8}\\b|rgba?\\([^)]*\\)|\\b[a-z]+\\b"));
    QString v = value;
    // A gradient yields the colour of each "stop:N colour" in turn; for example "stop:0 #4169e1,
    // stop:1 #2f52c4" gives two colours.
    if (v.startsWith(QStringLiteral("qlineargradient")) ||
        v.startsWith(QStringLiteral("qradialgradient"))) {
        static const QRegularExpression stop(
            QStringLiteral("stop\\s*:\\s*[0-9.]+\\s+([^,)]+\\)?)"));
        for (const auto& m : stop.globalMatch(v)) {
            found << colours(m.captured(1)).value(0);
        }
        return found;
    }
    for (const auto& m : colour.globalMatch(v)) {
        const QString text = m.captured(0);
        // "transparent" or "none" before any valid colour makes the result empty, and callers then
        // fall back to the window background.
        if (text == QStringLiteral("transparent") || text == QStringLiteral("none")) {
            return {};
        }
        QColor c;
        if (text.startsWith(QStringLiteral("rgb"))) {
            // An alpha written with a decimal point is a fraction scaled by 255 and truncated (0.5
            // gives 127); an alpha without one is taken as 0–255.
            const QStringList parts = text.mid(text.indexOf('(') + 1).chopped(1).split(',');
            c = QColor(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt(),
                       parts.size() > 3
                           ? int(parts[3].toDouble() * (parts[3].contains('.') ? 255 : 1))
                           : 255);
        } else {
            c = QColor::fromString(text);
        }
        if (c.isValid()) {
            found << c;
            break;
        }
    }
    return found;
}

// sRGB relative luminance: each channel is linearised, then weighted, with green counting most.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The ratio runs from 1 for equal colours to 21 for black on white, which is (1 + 0.05) / (0 +
// 0.05).
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Alpha-blends top onto below and returns an opaque colour; black at alpha 0.5 over white gives
// mid grey.
QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a),
                            top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// What a control of one state shows: where to look for its text colour and its background,
// most particular selector first.
struct Probe {
    const char* what;
    QStringList text;                     // selectors giving `color`
    QStringList background;               // selectors giving `background` / `background-color`
    QStringList selectionBackground = {}; // for selected items: selection colours as fallback
};

// The selected-row probes list only the item:selected selector for the background, so a view's
// plain background is never taken as the selection colour; when it is undeclared,
// selection-background-color is used.
const QList<Probe>& probes() {
    static const QList<Probe> list = {
        {"label", {"QLabel", "QWidget"}, {"QDialog", "QWidget"}},
        {"button", {"QPushButton", "QWidget"}, {"QPushButton", "QDialog", "QWidget"}},
        {"button:hover",
         {"QPushButton:hover", "QPushButton", "QWidget"},
         {"QPushButton:hover", "QPushButton", "QWidget"}},
        {"button:pressed",
         {"QPushButton:pressed", "QPushButton", "QWidget"},
         {"QPushButton:pressed", "QPushButton", "QWidget"}},
        {"button:checked",
         {"QPushButton:checked", "QPushButton", "QWidget"},
         {"QPushButton:checked", "QPushButton", "QWidget"}},
        {"button:default",
         {"QPushButton:default", "QPushButton", "QWidget"},
         {"QPushButton:default", "QPushButton", "QWidget"}},
        {"tab", {"QTabBar::tab", "QWidget"}, {"QTabBar::tab", "QWidget"}},
        {"tab:selected",
         {"QTabBar::tab:selected", "QTabBar::tab", "QWidget"},
         {"QTabBar::tab:selected", "QTabBar::tab", "QWidget"}},
        {"tab:hover",
         {"QTabBar::tab:hover:!selected", "QTabBar::tab", "QWidget"},
         {"QTabBar::tab:hover:!selected", "QTabBar::tab", "QWidget"}},
        {"line edit", {"QLineEdit", "QWidget"}, {"QLineEdit", "QWidget"}},
        {"read-only line edit",
         {"QLineEdit:read-only", "QLineEdit", "QWidget"},
         {"QLineEdit:read-only", "QLineEdit", "QWidget"}},
        {"combo box", {"QComboBox", "QWidget"}, {"QComboBox", "QWidget"}},
        {"date edit", {"QDateEdit", "QWidget"}, {"QDateEdit", "QWidget"}},
        {"table", {"QTableView", "QWidget"}, {"QTableView", "QWidget"}},
        {"table header",
         {"QHeaderView::section", "QHeaderView", "QWidget"},
         {"QHeaderView::section", "QHeaderView", "QWidget"}},
        {"selected table row",
         {"QTableView::item:selected", "QTableView"},
         {"QTableView::item:selected"},
         {"QTableView", "QWidget"}},
        {"list", {"QListView", "QWidget"}, {"QListView", "QWidget"}},
        {"selected list row",
         {"QListView::item:selected", "QListView"},
         {"QListView::item:selected"},
         {"QListView", "QWidget"}},
        {"tree", {"QTreeView", "QWidget"}, {"QTreeView", "QWidget"}},
        {"selected tree row",
         {"QTreeView::item:selected", "QTreeView"},
         {"QTreeView::item:selected"},
         {"QTreeView", "QWidget"}},
    };
    return list;
}

} // namespace

class SkinContrastTest : public QObject {
    Q_OBJECT

private slots:
    // Checks the helpers on known values before the skin tests rely on them.
    void parserReadsColoursAndGradients() {
        QCOMPARE(colours("#fff").value(0), QColor(255, 255, 255));
        QCOMPARE(colours("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4169e1, stop:1 "
                         "#2f52c4)")
                     .size(),
                 2);
        QVERIFY(colours("transparent").isEmpty());
        QCOMPARE(colours("rgba(0, 0, 0, 0.5)").value(0).alpha(), 127);
        QVERIFY(contrast(Qt::black, Qt::white) > 20.9);
        QCOMPARE(contrast(QColor("#777777"), QColor("#777777")), 1.0);
    }

    // Text stays readable on every background it is drawn on, in every state a cashier sees.
    void everySkinKeepsTextReadable() {
        QStringList faults;
        // applySkin replaces the application style sheet, so each pass parses that skin's sheet
        // afresh.
        for (int skin = 0; skin < kSkinCount; ++skin) {
            QVERIFY(applySkin(skin));
            const QList<Rule> rules = parseSheet(qApp->styleSheet());
            const QString name = QString::fromUtf8(skinTable()[skin].file);
            QList<QColor> window;
            // The window background comes from QDialog, or else QWidget, and every transparent or
            // undeclared background is blended over it.
            for (const char* s : {"QDialog", "QWidget"}) {
                if (const auto v = lookUp(rules, s, {"background-color", "background"})) {
                    window = colours(*v);
                    break;
                }
            }
            QVERIFY2(!window.isEmpty(), qPrintable(name + " has no window background"));
            for (const Probe& probe : probes()) {
                std::optional<QString> fg;
                // The text colour is the first selector in the probe's list that declares color,
                // most particular first.
                for (const QString& s : probe.text) {
                    if ((fg = lookUp(rules, s, {"color"}))) {
                        break;
                    }
                }
                // Selected rows with no color of their own fall back to selection-color.
                if (!fg && !probe.selectionBackground.isEmpty()) {
                    for (const QString& s : probe.selectionBackground) {
                        if ((fg = lookUp(rules, s, {"selection-color"}))) {
                            break;
                        }
                    }
                }
                QList<QColor> bg;
                // The flag tells a background declared as transparent, which goes straight to the
                // window colour, from no declaration at all, which tries the selection background
                // first.
                bool declared = false;
                for (const QString& s : probe.background) {
                    if (const auto v = lookUp(rules, s, {"background-color", "background"})) {
                        bg = colours(*v);
                        declared = true;
                        break;
                    }
                }
                if (!declared) {
                    for (const QString& s : probe.selectionBackground) {
                        if (const auto v = lookUp(rules, s, {"selection-background-color"})) {
                            bg = colours(*v);
                            break;
                        }
                    }
                }
                if (bg.isEmpty()) {
                    bg = window;
                }
                QVERIFY2(fg, qPrintable(name + ": no text colour for " + probe.what));
                const QColor text = colours(*fg).value(0);
                // Each gradient stop is checked, so text must be readable against every part of a
                // gradient.
                for (const QColor& back : bg) {
                    // The background is first blended over the window colour, then the text over
                    // that result, so semi-transparent colours on either side are judged by what
                    // is actually seen.
                    const QColor seen = over(back, window.value(0));
                    const double ratio = contrast(over(text, seen), seen);
                    // Failures are collected rather than stopping at the first, so one run lists
                    // every failing skin and state with its colours and ratio.
                    if (ratio < 4.5) {
                        faults << QStringLiteral("%1 %2: %3 on %4 = %5")
                                      .arg(name, QString::fromLatin1(probe.what), text.name(),
                                           seen.name())
                                      .arg(ratio, 0, 'f', 2);
                    }
                }
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A ticked box shows a tick image, and a checked tab button looks unlike an unchecked one.
    void everySkinMarksTicksAndActiveTabs() {
        for (int skin = 0; skin < kSkinCount; ++skin) {
            QVERIFY(applySkin(skin));
            const QList<Rule> rules = parseSheet(qApp->styleSheet());
            const QString name = QString::fromUtf8(skinTable()[skin].file);
            // The checked-box indicator must name an image in url(...), and that file must load as
            // a non-null QImage.
            const auto image = lookUp(rules, "QCheckBox::indicator:checked", {"image"});
            QVERIFY2(image, qPrintable(name));
            static const QRegularExpression url(QStringLiteral("url\\((.*)\\)"));
            const QString file = url.match(*image).captured(1);
            QVERIFY2(!QImage(file).isNull(), qPrintable(name + ": " + file));

            const auto normal = lookUp(rules, "QPushButton", {"background-color", "background"});
            const auto checked =
                lookUp(rules, "QPushButton:checked", {"background-color", "background"});
            QVERIFY2(normal && checked, qPrintable(name));
            const QColor a = colours(*normal).value(0);
            const QColor b = colours(*checked).value(0);
            // A ratio above 1.3 between plain and checked button backgrounds keeps an active tab
            // button visibly different from an inactive one.
            QVERIFY2(contrast(a, b) > 1.3,
                     qPrintable(name + ": checked " + b.name() + " beside " + a.name()));
        }
    }

    // The calendar of a date entry opens on its whole month, last week included, in every skin.
    void everySkinShowsTheCalendarsLastWeek() {
        for (int skin = 0; skin < kSkinCount; ++skin) {
            QVERIFY(applySkin(skin));
            const QString name = QString::fromUtf8(skinTable()[skin].file);
            QWidget window;
            QDateEdit* picker = datePicker(&window, "dtFrom", QDate(2026, 8, 1));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The arrow at the right end opens the calendar.
            const QPoint arrow(picker->width() - 6, picker->height() / 2);
            // The pointer is moved there before the click, as a real mouse would be.
            QTest::mouseMove(picker, arrow);
            QTest::mouseClick(picker, Qt::LeftButton, {}, arrow);
            QCalendarWidget* calendar = picker->calendarWidget();
            QTRY_VERIFY2(calendar->isVisible(), qPrintable(name));
            const auto* days = calendar->findChild<QTableView*>();
            QVERIFY(days);
            // The last row's bottom edge, its top position plus its height, must fit inside the
            // viewport, or the last week would be cut off.
            const int last = days->model()->rowCount() - 1;
            const int bottom = days->rowViewportPosition(last) + days->rowHeight(last);
            QVERIFY2(bottom <= days->viewport()->height(),
                     qPrintable(QStringLiteral("%1: last week ends at %2 of %3")
                                    .arg(name)
                                    .arg(bottom)
                                    .arg(days->viewport()->height())));
            // The popup is closed before the next skin is applied.
            calendar->window()->close();
        }
    }
};

QTEST_MAIN(SkinContrastTest)
#include "SkinContrastTest.moc"
