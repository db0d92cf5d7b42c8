#pragma once

#include "core/Outcome.h"
#include "core/store/Operators.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvex {

class Database;

// The first entry of the category list: every goods, never a category of its own.
inline constexpr const char* kAllCategories = "全部类别";

// The refusals of the catalogue, shown as they are.
inline constexpr const char* kCategoryNameReserved = "不能使用这个名字！";
inline constexpr const char* kCategoryExists = "您输入的类别已经存在！";
inline constexpr const char* kCategoryHasGoods =
    "此类别下已经有商品，请先删除此类别下的所有商品才能删除此类别！";
inline constexpr const char* kGoodsIncomplete = "请将信息填写完整！";
inline constexpr const char* kGoodsCodeTaken = "商品编号不能重复！";
inline constexpr const char* kGoodsMissing = "此商品不存在！";

// One goods of the catalogue (sp row).
struct Goods {
    QString code; // sp.spid, as typed
    QString name;
    QString category;         // sp.lb, a category name; may be empty
    QString unit;             // sp.dw
    double purchasePrice = 0; // sp.jj, yuan
    double salePrice = 0;     // sp.sj, yuan
    qint32 points = 0;   // sp.jf; 0: ordinary goods, otherwise the fixed points of a special goods
    bool enabled = true; // sp.zt
    double stock = 0;    // sp.kc
};

// The goods as typed into the entry dialog: numbers by their leading-number value (prices and
// stock normalised, points rounded halves to even); only the points and stock are trimmed.
Goods goodsFromEntry(const QString& spid, const QString& name, const QString& lb, const QString& dw,
                     const QString& jj, const QString& sj, const QString& jf, const QString& kc);

// The result of a catalogue change; a refusal carries the message to show (empty: say nothing).
using CatalogueOutcome = PlainOutcome<>;

// Which goods the catalogue list shows: all, one category, or a code/name search.
struct GoodsQuery {
    enum class Kind { All, Category, Text };
    Kind kind = Kind::All;
    QString value; // the category, or the text searched in codes and names

    static GoodsQuery all() { return {Kind::All, QString()}; }
    static GoodsQuery category(const QString& name) { return {Kind::Category, name}; }
    static GoodsQuery text(const QString& text) { return {Kind::Text, text}; }
};

// Category names in store order.
QStringList listCategories(const Database& db);
bool categoryHasGoods(const Database& db, const QString& category);
// Refused for "全部类别" and for a name the store holds; an empty name is refused silently.
CatalogueOutcome addCategory(Database& db, const Operator& actor, const QString& name,
                             const QDateTime& now);
// Refused while goods carry the category.
CatalogueOutcome deleteCategory(Database& db, const Operator& actor, const QString& name,
                                const QDateTime& now);

// Goods of the query in store order; disabled goods only when asked for. A text search finds
// the text anywhere in the code or name, taken literally.
QList<Goods> listGoods(const Database& db, const GoodsQuery& query, bool includeDisabled);
std::optional<Goods> findGoods(const Database& db, const QString& spid);

// Stores a new, enabled goods; refused when its code exists.
CatalogueOutcome addGoods(Database& db, const Operator& actor, const Goods& goods,
                          const QDateTime& now);
// Changes everything but the code and the enabled state; refused when the goods is gone.
CatalogueOutcome updateGoods(Database& db, const Operator& actor, const Goods& goods,
                             const QDateTime& now);
// Deletes the goods with its per-level discounts; logged when a goods row went.
CatalogueOutcome deleteGoods(Database& db, const Operator& actor, const QString& spid,
                             const QDateTime& now);
// Enables or disables the goods; false when it is gone.
bool setGoodsEnabled(Database& db, const Operator& actor, const QString& spid, bool enabled);

} // namespace norvex
