/*
 * Tests card reissue, which moves a member and its records to a new card number, and the refusal
 * check used before a card is reported lost. The helpers build members with fixed fields and put
 * one row in every record table, plus a transfer in each direction. snapshot turns every row of
 * every table a reissue could touch into text, so the refusal and failure tests can prove that
 * nothing was written. The cases cover a full move, empty document numbers, each refusal with its
 * exact message, rollback when a write fails, and the loss-report refusals.
 */
#include "Rows.h"
#include "TempStore.h"
#include "WriteFaults.h"

#include "core/members/CardReissue.h"
#include "core/members/Member.h"
#include "core/store/Database.h"
#include "core/store/Schema.h"

#include <gtest/gtest.h>

using namespace norvex;

namespace {

// The record tables keyed by member number, which a reissue moves. xiangxi hangs off con by conid,
// and zzjl keeps the old numbers, so neither is listed here.
const char* const kMemberTables[] = {"con", "czjl", "dhjl", "sjtx", "thjl"};

// The document number is a QVariant so that a null can be stored. State defaults to 0, a usable
// member; the tests use 1 for lost and 2 for disabled.
void addMember(Database& db, const QString& id, const QVariant& zjhm, int st = 0) {
    test::addMember(db, id,
                    {{"name", QStringLiteral("O'Neil 王")},
                     {"lv", QStringLiteral("普通会员")},
                     {"zjlx", QStringLiteral("身份证")},
                     {"zjhm", zjhm},
                     {"ye", 12.5},
                     {"jf", 30},
                     {"st", st},
                     {"ljxfje", 88.8},
                     {"createtime", QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5))}});
}

// One row in every record table, and a transfer in each direction, for the member.
void addRecords(Database& db, const QString& id) {
    const QDateTime t(QDate(2026, 3, 1), QTime(9, 0));
    // The con row comes first, because xiangxi refers to it through the con row's last insert id.
    db.execute("INSERT INTO con(MberID, czkfk, xjfk, jf, createtime, czy) VALUES (?, 5, 0, 5, ?, "
               "'admin')",
               {id, t});
    db.execute("INSERT INTO xiangxi(conid, spid, spmc, je) VALUES (?, 'S1', 'x', 5)",
               {db.lastInsertId()});
    db.execute("INSERT INTO czjl(MberID, ssje, czje, createtime) VALUES (?, 10, 12, ?)", {id, t});
    db.execute("INSERT INTO dhjl(MberID, jf, createtime) VALUES (?, 3, ?)", {id, t});
    db.execute("INSERT INTO sjtx(MberID, txsj, lx) VALUES (?, ?, 'birthday')", {id, t});
    db.execute("INSERT INTO thjl(conid, MberID, je, createtime) VALUES (1, ?, 5, ?)", {id, t});
    // One transfer out of the member and one into it, both of which a reissue must leave under the
    // old number.
    db.execute("INSERT INTO zzjl(zcid, zrid, je, createtime) VALUES (?, 'OTHER', 1, ?)", {id, t});
    db.execute("INSERT INTO zzjl(zcid, zrid, je, createtime) VALUES ('OTHER', ?, 2, ?)", {id, t});
}

qint64 rowsOf(Database& db, const char* table, const QString& id) {
    // The table name is spliced in from the fixed lists here; the member number is bound.
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE MberID = ?").arg(table), {id})
        .toLongLong();
}

// Every row of every table a reissue could touch, as text, to prove a refusal wrote nothing.
QString snapshot(Database& db) {
    QString all;
    for (const char* table :
         {"mber", "con", "xiangxi", "czjl", "dhjl", "sjtx", "thjl", "zzjl", "mber_change"}) {
        // The change feed's own key is its row order on either engine.
        const char* order = qstrcmp(table, "mber_change") == 0 ? "seq" : "rowid";
        // A fixed order makes two snapshots of unchanged tables give the same text.
        Statement rows = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
        all += table;
        while (rows.next()) {
            for (int i = 0; i < rows.columnCount(); ++i) {
                all += '|' + rows.value(i).toString();
            }
            all += '\n';
        }
    }
    return all;
}

} // namespace

TEST(CardReissue, MovesTheMemberAndEveryRecordButTransfersToTheNewNumber) {
    test::TempStore store;
    Database& db = store.db();
    // Card numbers with apostrophes check that numbers are bound and never spliced into SQL.
    addMember(db, "A'1", "11010119900101123X");
    addMember(db, "B1", "X");
    addRecords(db, "A'1");
    addRecords(db, "B1");
    const std::optional<Member> before = findMember(db, "A'1");
    ASSERT_TRUE(before);

    // Blanks around the typed document number and the new card number are trimmed, so the member
    // is stored as "N'2".
    const CardReissueOutcome out =
        reissueCard(db, test::actor(), "A'1", "  11010119900101123X ", QStringLiteral(" N'2 "),
                    QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    ASSERT_TRUE(out) << out.message().toStdString();
    EXPECT_EQ(out.value(), "N'2");
    // Success leaves the message empty.
    EXPECT_TRUE(out.message().isEmpty());

    EXPECT_FALSE(findMember(db, "A'1"));
    const std::optional<Member> after = findMember(db, "N'2");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->name, before->name);
    EXPECT_EQ(after->documentNumber, before->documentNumber);
    EXPECT_EQ(after->balance, before->balance);
    EXPECT_EQ(after->points, before->points);
    EXPECT_EQ(after->totalSpent, before->totalSpent);
    EXPECT_EQ(after->createdAt, before->createdAt);
    for (const char* table : kMemberTables) {
        SCOPED_TRACE(table);
        // Each record table has one row under the new number and none under the old one, while
        // B1's row stays where it was.
        EXPECT_EQ(rowsOf(db, table, "N'2"), 1);
        EXPECT_EQ(rowsOf(db, table, "A'1"), 0);
        EXPECT_EQ(rowsOf(db, table, "B1"), 1); // another member's records stay put
    }
    // Transfers keep the number the money moved under.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM zzjl WHERE zcid = ? OR zrid = ?", {"A'1", "A'1"})
                  .toLongLong(),
              2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM zzjl WHERE zcid = ? OR zrid = ?", {"N'2", "N'2"})
                  .toLongLong(),
              0);
    // The two detail rows stay, one for each member's con row.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM xiangxi").toLongLong(), 2);
    // The search index learns of the change from the member table's change log.
    EXPECT_EQ(
        db.scalar("SELECT count(*) FROM mber_change WHERE oldid = ? AND newid = ?", {"A'1", "N'2"})
            .toLongLong(),
        1);

    // The old number is void and free for a new member.
    addMember(db, "A'1", "Y");
    EXPECT_EQ(findMember(db, "A'1")->documentNumber, "Y");
    EXPECT_EQ(rowsOf(db, "con", "A'1"), 0);
}

TEST(CardReissue, AnEmptyStoredDocumentNumberMatchesAnEmptyTypedOne) {
    struct Case {
        const char* name;
        QVariant stored;
        QString typed;
    };
    // A null stored number matches nothing typed, and an empty stored one matches typed blanks,
    // since the typed text is trimmed to empty.
    const Case cases[] = {
        {"null stored, nothing typed", QVariant(), ""},
        {"empty stored, blanks typed", QString(""), "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempStore store;
        addMember(store.db(), "E1", c.stored);
        const CardReissueOutcome out = reissueCard(store.db(), test::actor(), "E1", c.typed, "E2",
                                                   QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
        EXPECT_TRUE(out) << out.message().toStdString();
        EXPECT_TRUE(findMember(store.db(), "E2"));
    }
}

TEST(CardReissue, RefusalsCarryTheirMessageAndWriteNothing) {
    struct Case {
        const char* name;
        QString oldId;
        QString typedZjhm;
        QString typedNewId;
        CardReissueRefusal refusal;
        QString message;
    };
    // Messages are compared exactly, including the leading space of the first two.
    const QString empty = QStringLiteral(" 新卡号不能为空！");
    const QString taken = QStringLiteral(" 您输入的新卡号已经存在！");
    const QString wrongZjhm = QStringLiteral("输入的证件号码错误！");
    const QString unusable = QStringLiteral("选中的会员已挂失或已被禁用，不能操作！");
    // The member's own current number and the walk-in card count as taken. The document check is
    // case sensitive. A stored number with blanks is not trimmed, so " P 7 " never equals the
    // typed "P 7".
    const Case cases[] = {
        {"new number blank", "A'1", "ID'9x", "   ", CardReissueRefusal::EmptyNewCardNumber, empty},
        {"new number another member's", "A'1", "ID'9x", " B'1 ",
         CardReissueRefusal::NewCardNumberTaken, taken},
        {"new number the old one", "A'1", "ID'9x", "A'1", CardReissueRefusal::NewCardNumberTaken,
         taken},
        {"new number the walk-in card", "A'1", "ID'9x", kWalkInCardNumber,
         CardReissueRefusal::NewCardNumberTaken, taken},
        {"document letter case differs", "A'1", "ID'9X", "N1",
         CardReissueRefusal::WrongDocumentNumber, wrongZjhm},
        {"document typed wrong", "A'1", "ID'8x", "N1", CardReissueRefusal::WrongDocumentNumber,
         wrongZjhm},
        {"document left empty", "A'1", "", "N1", CardReissueRefusal::WrongDocumentNumber,
         wrongZjhm},
        {"stored blanks are not ignored", "S1", "P 7", "N1",
         CardReissueRefusal::WrongDocumentNumber, wrongZjhm},
        {"disabled member", "D1", "ID'9x", "N1", CardReissueRefusal::MemberNotUsable, unusable},
        {"lost member", "L1", "ID'9x", "N1", CardReissueRefusal::MemberNotUsable, unusable},
        {"walk-in member", kWalkInCardNumber, "", "N1", CardReissueRefusal::WalkInMember,
         QStringLiteral("无卡用户不允许被挂失！")},
        {"no such member", "Z'9", "ID'9x", "N1", CardReissueRefusal::NoSuchMember,
         QStringLiteral("此会员不存在！")},
    };
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "A'1", "ID'9x");
    addMember(db, "B'1", "Q");
    // Stored with blanks around it, for the case where stored blanks are not ignored.
    addMember(db, "S1", " P 7 ");
    addMember(db, "D1", "ID'9x", 2);
    addMember(db, "L1", "ID'9x", 1);
    for (const char* id : {"A'1", "B'1", "D1", "L1"}) {
        addRecords(db, id);
    }
    const QString before = snapshot(db);
    // All the cases share one store; because each must leave the snapshot unchanged, each case
    // sees the same starting state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardReissueOutcome out =
            reissueCard(db, test::actor(), c.oldId, c.typedZjhm, c.typedNewId,
                        QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
        EXPECT_EQ(out.refusal(), c.refusal);
        EXPECT_EQ(out.message(), c.message);
        EXPECT_FALSE(out);
        EXPECT_EQ(snapshot(db), before);
    }
}

TEST(CardReissue, AFailureOnTheLastRecordTableUndoesEverything) {
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "A1", "Z");
    addRecords(db, "A1");
    // Makes any update of thjl fail, so the reissue breaks after its other moves were already
    // written.
    test::failWrites(db, "thjl_fails", "BEFORE UPDATE ON thjl");
    const QString before = snapshot(db);

    EXPECT_THROW(
        reissueCard(db, test::actor(), "A1", "Z", "N1", QDateTime(QDate(2026, 1, 1), QTime(12, 0))),
        StoreError);
    // The failure leaves no transaction open, and the snapshot shows every earlier move was
    // undone.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(snapshot(db), before);
    EXPECT_TRUE(findMember(db, "A1"));
}

TEST(CardReissue, LossReportIsRefusedForWalkInMissingAndUnusableMembers) {
    test::TempStore store;
    Database& db = store.db();
    addMember(db, "A'1", "X");
    addMember(db, "D1", "X", 2);
    // None is returned for a usable member; the other members give the refusal matching their
    // case.
    const std::pair<QString, CardReissueRefusal> cases[] = {
        {"A'1", CardReissueRefusal::None},
        {"D1", CardReissueRefusal::MemberNotUsable},
        {kWalkInCardNumber, CardReissueRefusal::WalkInMember},
        {"nobody", CardReissueRefusal::NoSuchMember},
    };
    for (const auto& [id, refusal] : cases) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(lossReportRefusal(db, id), refusal);
    }
}
