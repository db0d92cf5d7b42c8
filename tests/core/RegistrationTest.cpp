/*
 * Tests registering and editing members, looking up introducers and building photo paths, each on
 * a fresh TempStore. registerMember takes the opening balance and points from the chosen lv row,
 * keeps the password as a salted hash and refuses without writing. editMember replaces personal
 * fields, and the password when both boxes match; money, points and state stay as stored.
 * findIntroducers matches text literally and caps its list, and the photo helpers resolve a folder
 * kept in the ppath setting and turn card numbers into file paths.
 */
#include "TempStore.h"

#include "core/members/Member.h"
#include "core/members/MemberPhoto.h"
#include "core/members/Registration.h"
#include "core/store/Database.h"
#include "core/store/Operators.h"
#include "core/store/Settings.h"

#include <gtest/gtest.h>

using namespace norvex;
using norvex::test::yuan;

namespace {

// Inserts an lv row whose csje and csjf become a new member's opening balance and points; the
// remaining columns are fixed.
void addLevel(Database& db, const QString& name, double csje, qint32 csjf) {
    db.execute("INSERT INTO lv(name, csje, csjf, zk, czbl, jf) VALUES (?, ?, ?, 100, 0, 0)",
               {name, csje, csjf});
}

// The table name is formatted into the SQL text, so only the literal table names used in these
// tests are passed.
qint64 count(Database& db, const char* table) {
    return db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
}

// Fills every personal field, using apostrophes and non-ASCII text so each can be checked to come
// back unchanged; expiry is set while hasExpiry is false so the test can see it is stored anyway.
Member newMember(const QString& id, const QString& level = QStringLiteral("普通会员")) {
    Member m;
    m.id = id;
    m.name = QStringLiteral("O'Neil 王");
    m.level = level;
    m.phone = "13800000000";
    m.documentType = QStringLiteral("身份证");
    m.documentNumber = "110101199001011234";
    m.sex = 2;
    m.birthday = QDateTime(QDate(1990, 1, 1), QTime(0, 0));
    m.hasExpiry = false;
    m.expiry = QDateTime(QDate(2028, 3, 13), QTime(0, 0));
    m.introducer = "100";
    m.address = QStringLiteral("幸福路'1号");
    m.qq = "12345";
    m.messagingId = "54321";
    m.photo = "/photos/A1.bmp";
    m.remark = QStringLiteral("备注");
    return m;
}

} // namespace

TEST(Registration, NewMemberStartsWithTheLevelsOpeningAmountsAndNoRecharge) {
    test::TempStore store;
    Database& db = store.db();
    addLevel(db, QStringLiteral("金卡"), 100, 50);
    // Compared with the count taken here rather than with zero, so rows the new store already
    // holds do not matter.
    const qint64 rechargesBefore = count(db, "czjl");

    const MemberSaveOutcome out =
        registerMember(db, test::actor(), newMember("A1", QStringLiteral("金卡")), "pw'1", "pw'1",
                       store.clock().now());
    ASSERT_TRUE(out.done()) << out.message().toStdString();

    const std::optional<Member> m = findMember(db, "A1");
    ASSERT_TRUE(m);
    // The 金卡 row's 100 and 50 become both the current balance and points and the opening amounts;
    // spending and recharge totals start empty.
    EXPECT_EQ(m->balance, Money::yuan(100));
    EXPECT_EQ(m->openingAmount, Money::yuan(100));
    EXPECT_EQ(m->points, 50);
    EXPECT_EQ(m->openingPoints, 50);
    EXPECT_EQ(m->state, 0);
    EXPECT_EQ(m->totalSpent, Money());
    EXPECT_EQ(m->consumptionCount, 0);
    EXPECT_EQ(m->totalRecharged, Money());
    // createdAt is the time passed to registerMember.
    EXPECT_EQ(m->createdAt, store.clock().now());
    EXPECT_EQ(count(db, "czjl"), rechargesBefore);

    // Every personal field lands in its column, apostrophes and all.
    EXPECT_EQ(m->name, QStringLiteral("O'Neil 王"));
    EXPECT_EQ(m->level, QStringLiteral("金卡"));
    EXPECT_EQ(m->sex, 2);
    EXPECT_EQ(m->documentType, QStringLiteral("身份证"));
    EXPECT_EQ(m->birthday, QDateTime(QDate(1990, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(m->hasExpiry);
    EXPECT_EQ(m->expiry, QDateTime(QDate(2028, 3, 13), QTime(0, 0))); // stored though unticked
    EXPECT_EQ(m->address, QStringLiteral("幸福路'1号"));
    EXPECT_EQ(m->photo, "/photos/A1.bmp");
    EXPECT_EQ(m->introducer, "100");

    // The password is kept as a salted hash only.
    EXPECT_FALSE(m->password.contains("pw'1"));
    EXPECT_TRUE(verifyPassword(m->password, "pw'1"));
    EXPECT_FALSE(verifyPassword(m->password, "pw'2"));
}

TEST(Registration, OpeningAmountsAreNormalisedAndMissingLevelsGiveNothing) {
    test::TempStore store;
    Database& db = store.db();
    // In double arithmetic 0.1 + 0.2 is not exactly 0.3; the stored amounts equal yuan(0.3), so
    // the level's csje is normalised on the way in.
    addLevel(db, QStringLiteral("银卡"), 0.1 + 0.2, 7);
    ASSERT_TRUE(registerMember(db, test::actor(), newMember("N1", QStringLiteral("银卡")), "", "",
                               store.clock().now())
                    .done());
    EXPECT_EQ(findMember(db, "N1")->balance, yuan(0.3));
    EXPECT_EQ(findMember(db, "N1")->openingAmount, yuan(0.3));

    // No levels at all: the member is stored with an empty level and nothing to start with.
    db.execute("DELETE FROM lv");
    EXPECT_TRUE(levelNames(db).isEmpty());
    ASSERT_TRUE(
        registerMember(db, test::actor(), newMember("N2", ""), "", "", store.clock().now()).done());
    const Member m = *findMember(db, "N2");
    EXPECT_EQ(m.level, "");
    EXPECT_EQ(m.balance, Money());
    EXPECT_EQ(m.points, 0);
    // Two empty passwords mean no password: empty text, not a hash of nothing.
    EXPECT_EQ(db.scalar("SELECT pwd FROM mber WHERE id = 'N2'").toString(), QString(""));
    EXPECT_FALSE(db.scalar("SELECT pwd FROM mber WHERE id = 'N2'").isNull());
}

TEST(Registration, LevelsComeInTheOrderTheyWereAdded) {
    test::TempStore store;
    addLevel(store.db(), QStringLiteral("钻石卡"), 500, 0);
    addLevel(store.db(), QStringLiteral("VIP"), 200, 0);
    addLevel(store.db(), QStringLiteral("A'级"), 1, 2);
    // 普通会员 comes first, then the added levels in insertion order, not sorted by name or amount.
    EXPECT_EQ(levelNames(store.db()),
              (QStringList{QStringLiteral("普通会员"), QStringLiteral("钻石卡"), "VIP",
                           QStringLiteral("A'级")}));
    const LevelOpening a = levelOpening(store.db(), QStringLiteral("A'级"));
    EXPECT_EQ(a.openingAmount, Money::yuan(1));
    EXPECT_EQ(a.openingPoints, 2);
    // A name that matches no lv row yields a zero opening amount rather than an error.
    EXPECT_EQ(levelOpening(store.db(), "vip").openingAmount, Money()); // names are compared exactly
}

TEST(Registration, RefusalsStoreNothing) {
    test::TempStore store;
    Database& db = store.db();
    // DUP is registered first so the CardNumberTaken cases have a row to collide with.
    ASSERT_TRUE(
        registerMember(db, test::actor(), newMember("DUP"), "", "", store.clock().now()).done());
    const qint64 before = count(db, "mber");

    // Passwords must match exactly: a trailing space, a change of case or one empty box each count
    // as different. The walk-in card 000000000000 already exists in every new store.
    struct Case {
        const char* id;
        const char* pwd1;
        const char* pwd2;
        MemberSaveRefusal refusal;
        const char* message;
    } cases[] = {
        {"", "", "", MemberSaveRefusal::EmptyCardNumber, "会员卡号不能为空！"},
        {"X1", "abc", "abc ", MemberSaveRefusal::PasswordsDiffer, "两次输入的密码不一致！"},
        {"X1", "Abc", "abc", MemberSaveRefusal::PasswordsDiffer, "两次输入的密码不一致！"},
        {"X1", "", "a", MemberSaveRefusal::PasswordsDiffer, "两次输入的密码不一致！"},
        {"DUP", "", "", MemberSaveRefusal::CardNumberTaken, "此卡号已存在！"},
        {"000000000000", "", "", MemberSaveRefusal::CardNumberTaken, "此卡号已存在！"},
    };
    for (const Case& c : cases) {
        const MemberSaveOutcome out =
            registerMember(db, test::actor(), newMember(c.id), c.pwd1, c.pwd2, store.clock().now());
        EXPECT_EQ(out.refusal(), c.refusal) << c.id;
        EXPECT_EQ(out.message(), QString::fromUtf8(c.message)) << c.id;
        // Checked after each case, so every single refusal is shown to insert nothing.
        EXPECT_EQ(count(db, "mber"), before) << c.id;
    }
    // The walk-in member is still the delivered row.
    EXPECT_EQ(findMember(db, "000000000000")->name, QStringLiteral("无卡用户"));
    EXPECT_EQ(findMember(db, "DUP")->name, QStringLiteral("O'Neil 王"));
}

// Money, points, totals and state are set directly to stand for activity after registration; the
// edit must change personal fields only and keep these.
TEST(MemberEdit, ChangesPersonalDataOnlyAndKeepsThePasswordWhenBothBoxesAreEmpty) {
    test::TempStore store;
    Database& db = store.db();
    addLevel(db, QStringLiteral("金卡"), 100, 50);
    ASSERT_TRUE(registerMember(db, test::actor(), newMember("E1", QStringLiteral("金卡")), "old",
                               "old", store.clock().now())
                    .done());
    // Money, points and a loss report that happened since the registration.
    db.execute("UPDATE mber SET ye = 12.5, jf = 7, ljxfje = 3, ljxfcs = 2, ljczje = 40, st = 1 "
               "WHERE id = 'E1'");
    const Member before = *findMember(db, "E1");

    // This level has no lv row; the edit stores it as given and does not reapply any level's
    // opening amounts.
    Member changed = newMember("E1", QStringLiteral("已删除的等级"));
    changed.name = QStringLiteral("新'名");
    changed.sex = 1;
    changed.hasExpiry = true;
    changed.expiry = QDateTime(QDate(2030, 1, 2), QTime(0, 0));
    changed.photo.clear();
    changed.balance = Money::yuan(999); // not the edit's business
    // The request sends state 0 while the row holds 1; the row must keep 1.
    changed.state = 0;
    // An hour passes so a rewritten createdAt would show; it must still equal the value read
    // before the edit.
    store.clock().advance(3600);
    ASSERT_TRUE(editMember(db, test::actor(), changed, "", "").done());

    const Member after = *findMember(db, "E1");
    EXPECT_EQ(after.name, QStringLiteral("新'名"));
    EXPECT_EQ(after.level, QStringLiteral("已删除的等级"));
    EXPECT_EQ(after.sex, 1);
    EXPECT_TRUE(after.hasExpiry);
    EXPECT_EQ(after.expiry, QDateTime(QDate(2030, 1, 2), QTime(0, 0)));
    EXPECT_EQ(after.photo, "");
    // Both password boxes empty keeps the old hash as it was.
    EXPECT_EQ(after.password, before.password);
    EXPECT_TRUE(verifyPassword(after.password, "old"));
    EXPECT_EQ(after.balance, yuan(12.5));
    EXPECT_EQ(after.points, 7);
    EXPECT_EQ(after.openingAmount, Money::yuan(100));
    EXPECT_EQ(after.openingPoints, 50);
    EXPECT_EQ(after.totalSpent, Money::yuan(3));
    EXPECT_EQ(after.consumptionCount, 2);
    EXPECT_EQ(after.totalRecharged, Money::yuan(40));
    EXPECT_EQ(after.state, 1);
    EXPECT_EQ(after.createdAt, before.createdAt);
}

// Differing new passwords are refused and the old hash stays; matching ones, apostrophe included,
// replace it with a hash that accepts only the new password.
TEST(MemberEdit, ANewPasswordTypedTwiceReplacesTheOld) {
    test::TempStore store;
    Database& db = store.db();
    ASSERT_TRUE(
        registerMember(db, test::actor(), newMember("P1"), "old", "old", store.clock().now())
            .done());
    const QString oldHash = findMember(db, "P1")->password;

    const MemberSaveOutcome differ = editMember(db, test::actor(), newMember("P1"), "new", "New");
    EXPECT_EQ(differ.message(), QStringLiteral("两次输入的密码不一致！"));
    EXPECT_EQ(findMember(db, "P1")->password, oldHash);

    ASSERT_TRUE(editMember(db, test::actor(), newMember("P1"), "new'pw", "new'pw").done());
    const QString stored = findMember(db, "P1")->password;
    EXPECT_FALSE(stored.contains("new'pw"));
    EXPECT_TRUE(verifyPassword(stored, "new'pw"));
    EXPECT_FALSE(verifyPassword(stored, "old"));
}

// 000000000000 is refused as WalkInMember and keeps its delivered name; an unknown card is refused
// as NoSuchMember, and the edit does not create it.
TEST(MemberEdit, TheWalkInMemberAndMissingMembersAreRefused) {
    test::TempStore store;
    Database& db = store.db();
    Member walkIn = newMember("000000000000");
    const MemberSaveOutcome refused = editMember(db, test::actor(), walkIn, "", "");
    EXPECT_EQ(refused.refusal(), MemberSaveRefusal::WalkInMember);
    EXPECT_EQ(refused.message(), QStringLiteral("无卡用户不允许被修改！"));
    EXPECT_EQ(findMember(db, "000000000000")->name, QStringLiteral("无卡用户"));

    const MemberSaveOutcome missing = editMember(db, test::actor(), newMember("GONE"), "", "");
    EXPECT_EQ(missing.refusal(), MemberSaveRefusal::NoSuchMember);
    EXPECT_EQ(missing.message(), QStringLiteral("此会员不存在！"));
    EXPECT_FALSE(findMember(db, "GONE"));
}

// Text matches a fragment of the card number or the name. o'hara finds O'Hara regardless of case,
// and % and _ match only themselves, so _ finds just the name that contains one.
TEST(Introducers, FoundByCardNumberOrNameTextLiterally) {
    test::TempStore store;
    Database& db = store.db();
    const QDateTime now = store.clock().now();
    Member a = newMember("880001");
    a.name = QStringLiteral("张三");
    Member b = newMember("990002");
    b.name = QStringLiteral("O'Hara 100%");
    b.level.clear();
    Member c = newMember("770003");
    c.name = QStringLiteral("李_四");
    for (const Member& m : {a, b, c}) {
        ASSERT_TRUE(registerMember(db, test::actor(), m, "", "", now).done());
    }
    db.execute("UPDATE mber SET st = 1 WHERE id = '770003'"); // disabled members are listed too

    auto ids = [&](const QString& text) {
        QStringList found;
        for (const IntroducerCandidate& i : findIntroducers(db, text)) {
            found.append(i.id);
        }
        return found;
    };
    EXPECT_EQ(ids("0001"), QStringList{"880001"});
    EXPECT_EQ(ids(QStringLiteral("张")), QStringList{"880001"});
    EXPECT_EQ(ids("o'hara"), QStringList{"990002"});
    EXPECT_EQ(ids("100%"), QStringList{"990002"}); // "%" is a character, not a wildcard
    EXPECT_EQ(ids("_"), QStringList{"770003"});
    // 0000 matches only the walk-in card, since 880001 has just three zeros in a row.
    EXPECT_EQ(ids("0000"), QStringList{"000000000000"});
    // Empty text lists every member, the walk-in first, in the order they were stored.
    EXPECT_EQ(ids(""), (QStringList{"000000000000", "880001", "990002", "770003"}));

    // An exact card number yields one candidate carrying the name, the level cleared on b, and the
    // creation time.
    const std::vector<IntroducerCandidate> one = findIntroducers(db, "990002");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, QStringLiteral("O'Hara 100%"));
    EXPECT_EQ(one[0].level, "");
    EXPECT_EQ(one[0].createdAt, now);
}

TEST(Introducers, AtMostFiftyAreListed) {
    test::TempStore store;
    Database& db = store.db();
    // The 60 rows go in one transaction that is committed before the searches run.
    Transaction tx(db);
    for (int i = 0; i < 60; ++i) {
        db.execute("INSERT INTO mber(id, name) VALUES (?, ?)",
                   {QStringLiteral("M%1").arg(i), QStringLiteral("会员")});
    }
    tx.commit();
    // A fragment shared by all 60 names and empty text, which also matches the walk-in, both stop
    // at 50.
    EXPECT_EQ(findIntroducers(db, QStringLiteral("会员")).size(), 50u);
    EXPECT_EQ(findIntroducers(db, "").size(), 50u);
}

TEST(MemberPhoto, DefaultFolderIsResolvedAndWrittenBackOnce) {
    test::TempStore store;
    Settings settings(store.db());
    // A new store holds the placeholder defpath under ppath.
    ASSERT_EQ(settings.readSetting("ppath"), "defpath");
    // The first resolve replaces the placeholder with the data folder plus /photo/ and writes that
    // back to ppath.
    const QString expected = store.folder() + "/photo/";
    EXPECT_EQ(resolvePhotoFolder(settings, store.folder()), expected);
    EXPECT_EQ(settings.readSetting("ppath"), expected);
    // Later uses read the stored folder, whatever the data folder is now.
    EXPECT_EQ(resolvePhotoFolder(settings, "/elsewhere"), expected);

    // storePhotoFolder adds a missing trailing slash and keeps one that is present; later resolves
    // return the stored value.
    EXPECT_EQ(storePhotoFolder(settings, "/srv/pics"), "/srv/pics/");
    EXPECT_EQ(settings.readSetting("ppath"), "/srv/pics/");
    EXPECT_EQ(storePhotoFolder(settings, "/srv/p'ics/"), "/srv/p'ics/");
    EXPECT_EQ(resolvePhotoFolder(settings, store.folder()), "/srv/p'ics/");

    // Without a setting row the data folder's photo folder is used and nothing is written.
    store.db().execute("DELETE FROM sysinfo WHERE infokey = 'ppath'");
    EXPECT_EQ(resolvePhotoFolder(settings, store.folder()), expected);
    EXPECT_FALSE(store.db().scalar("SELECT 1 FROM sysinfo WHERE infokey = 'ppath'").isValid());
}

// isSafePhotoName and photoFilePath agree, since a rejected name gives an empty path. Spaces,
// hyphens, non-ASCII text and a leading .. are accepted. Empty, . and .., any slash or backslash,
// a newline, NUL and 252 characters are rejected, while 251 characters pass.
TEST(MemberPhoto, CardNumbersCannotLeaveThePhotoFolder) {
    struct Case {
        QString card;
        bool safe;
    } cases[] = {
        {"123456789012", true},
        {QStringLiteral("会员 A-1"), true},
        {"..a", true},
        {"", false},
        {".", false},
        {"..", false},
        {"../../etc/passwd", false},
        {"a/b", false},
        {"/abs", false},
        {"a\\..\\b", false},
        {"a\nb", false},
        {QString("a") + QChar(0) + "b", false},
        {QString(252, 'x'), false},
        {QString(251, 'x'), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isSafePhotoName(c.card), c.safe) << c.card.toStdString();
        const QString path = photoFilePath("/data/photo/", c.card);
        EXPECT_EQ(path.isEmpty(), !c.safe) << c.card.toStdString();
        if (c.safe) {
            EXPECT_EQ(path, "/data/photo/" + c.card + ".bmp");
        }
    }
    // A folder without a trailing slash still gets one before the file name.
    EXPECT_EQ(photoFilePath("/data/photo", "1"), "/data/photo/1.bmp");
}
