#pragma once

#include "core/catalogue/Goods.h"

namespace norvex::test {

// A goods on sale named after its code, as the tests price and stock it.
inline Goods goods(const QString& spid, double sj, qint32 jf = 0, double kc = 100) {
    Goods g;
    g.code = spid;
    g.name = spid + "名";
    g.salePrice = sj;
    g.points = jf;
    g.stock = kc;
    return g;
}

} // namespace norvex::test
