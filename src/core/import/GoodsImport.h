#pragma once

#include "core/catalogue/Goods.h"
#include "core/import/ImportRows.h"
#include "core/import/ImportTable.h"
#include "core/store/Operators.h"

#include <QDateTime>
#include <QStringList>

#include <vector>

namespace norvex {

class Database;

// The refusals of an imported goods row, shown as they are; "%1" is filled in. A missing
// field is the entry dialog's kGoodsIncomplete, a code in the store its kGoodsCodeTaken.
inline constexpr const char* kImportGoodsCodeRepeated = "商品编号与第%1行重复！";
inline constexpr const char* kImportPurchasePriceInvalid = "进价不是有效的金额！";
inline constexpr const char* kImportSalePriceInvalid = "售价不是有效的金额！";
inline constexpr const char* kImportPriceNegative = "价格不能为负数！";
inline constexpr const char* kImportStockInvalid = "库存不是有效的数量！";

// Which 0-based column of the file feeds each goods field; -1 leaves the field empty.
struct GoodsColumns {
    bool headerRow = true; // the first non-blank row names the columns and is not a goods
    int code = -1;
    int name = -1;
    int category = -1; // may be empty; a category the store lacks is added with the goods
    int purchasePrice = -1;
    int salePrice = -1;
    int stock = -1;
};

// The fields in the order of GoodsColumns, as the operator reads them.
QStringList goodsImportFieldNames();
// The columns whose header names a field the usual way ("商品编号", "售价", ...).
GoodsColumns guessGoodsColumns(const QStringList& header);

// A row as it would be stored: an ordinary (not special), enabled goods.
struct GoodsImportRow {
    int row = 0; // 1-based row of the file
    Goods goods;
};

struct GoodsImportCheck {
    std::vector<GoodsImportRow> accepted;
    std::vector<RefusedRow> refused; // in file order
    QStringList newCategories;       // categories the accepted rows name and the store lacks
};

// Checks every data row with the rules of the goods entry dialog, plus codes repeated in the
// file and taken in the store; writes nothing. With `limit` not negative only that many data
// rows are looked at: the preview.
GoodsImportCheck checkGoodsImport(Database& db, const ImportTable& table,
                                  const GoodsColumns& columns, int limit = -1);

// Checks again and stores the accepted rows and their new categories in one transaction, with
// the operation log entry; the actor needs the settings right (RightDenied).
GoodsImportCheck importGoods(Database& db, const Operator& actor, const ImportTable& table,
                             const GoodsColumns& columns, const QDateTime& now);

} // namespace norvex
