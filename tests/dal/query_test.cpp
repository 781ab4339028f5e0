/*
 * Exercises dal::Query over the fixture's acctinfo table and a few ad hoc tables. The areas
 * covered are field definitions merged from the table and from defineField, navigation and display
 * text, edits through the Inactive, Browse, Edit and Insert states, filtering, and writing changes
 * back. QueryBothLocks runs each shared test twice: with Optimistic, where post writes to the
 * file, and with BatchOptimistic, where post caches until updateBatch; its flush helper hides that
 * difference. Tests prove what did or did not reach disk through a separate RawDb handle or by
 * comparing fileBytes. A second Connection or raw writes play another copy changing rows in the
 * meantime.
 */
#include "dal/query.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>

#include "dal/dberror.h"
#include "support/dalfixture.h"

namespace {

using dal::DataSetState;
using dal::LockType;
using daltest::fileBytes;
using daltest::RawDb;

// Adds nothing to daltest::DalTest, whose conn, path, addAccount and openAccounts the tests below
// use unqualified.
class QueryTest : public daltest::DalTest {};
class QueryBothLocks : public daltest::DalTest, public ::testing::WithParamInterface<LockType> {
protected:
    // Makes what the query holds reach the file, whichever lock type it has.
    void flush(dal::Query& q) {
        // Under Optimistic each post has already written its row, so only a batch needs
        // updateBatch here.
        if (q.lockType() == LockType::BatchOptimistic) q.updateBatch();
    }
};

TEST_F(QueryTest, FieldDefinitionsComeFromTheTableAndTheOwner) {
    dal::Query q(&conn);
    dal::FieldDef user;
    user.name = QStringLiteral("ACCTUSER");  // matched by name in any case
    user.label = QStringLiteral("用户");
    user.displayWidth = 10;
    q.defineField(user);
    dal::FieldDef created;
    created.name = QStringLiteral("createdate");
    created.displayFormat = QStringLiteral("YYYY-MM-DD");
    q.defineField(created);
    // where 1=2 returns no rows, so every property checked below comes from the table's declared
    // columns and the owner's definitions, not from data.
    q.setSql(QStringLiteral("select * from acctinfo where 1=2"));
    q.open();

    // The table has ten columns. id is the read-only auto-increment key with size 0, varchar
    // columns report their declared length 50, and memo, integer and datetime columns report size
    // 0.
    ASSERT_EQ(q.fieldCount(), 10);
    struct Expect {
        const char* name;
        dal::FieldType type;
        int size;
        bool readOnly;
    };
    const Expect expected[] = {
        {"id", dal::FieldType::Integer, 0, true},
        {"userid", dal::FieldType::Text, 50, false},
        {"accttype", dal::FieldType::Text, 50, false},
        {"acctname", dal::FieldType::Text, 50, false},
        {"acctuser", dal::FieldType::Text, 50, false},
        {"acctpwd", dal::FieldType::Text, 50, false},
        {"accturl", dal::FieldType::Memo, 0, false},
        {"note", dal::FieldType::Memo, 0, false},
        {"recno", dal::FieldType::Integer, 0, false},
        {"createdate", dal::FieldType::DateTime, 0, false},
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(expected[i].name);
        const dal::FieldDef& f = q.field(i);
        EXPECT_EQ(f.name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(f.type, expected[i].type);
        EXPECT_EQ(f.size, expected[i].size);
        EXPECT_EQ(f.readOnly, expected[i].readOnly);
    }
    EXPECT_TRUE(q.field(0).primaryKey);
    EXPECT_TRUE(q.field(0).autoIncrement);
    // fieldIndex ignores case ("RecNo" finds recno at index 8) and answers -1 for an unknown name
    // instead of throwing.
    EXPECT_EQ(q.fieldIndex(QStringLiteral("RecNo")), 8);
    EXPECT_EQ(q.fieldIndex(QStringLiteral("nosuch")), -1);

    // The owner's settings survive a reopen on another statement.
    q.close();
    // The columns now come in another order, and the owner's settings follow them by name:
    // acctuser at 0 keeps its label and width, and createdate at 1 keeps its format. acctname at 2
    // has no label, so its title is its own name.
    q.setSql(QStringLiteral("select acctuser, createdate, acctname from acctinfo"));
    q.open();
    EXPECT_EQ(q.field(0).title(), QStringLiteral("用户"));
    EXPECT_EQ(q.field(0).displayWidth, 10);
    EXPECT_EQ(q.field(0).size, 50);
    EXPECT_EQ(q.field(1).displayFormat, QStringLiteral("YYYY-MM-DD"));
    EXPECT_EQ(q.field(2).title(), QStringLiteral("acctname"));
}

TEST_F(QueryTest, NavigationAndDisplayText) {
    addAccount(QStringLiteral("a"), QStringLiteral("secret"));
    addAccount(QStringLiteral("b"), QStringLiteral(""));
    addAccount(QStringLiteral("c"), QStringLiteral("x"));
    conn.execute(QStringLiteral("update acctinfo set createdate='2023-04-05 06:07:08'"));

    dal::Query q(&conn);
    dal::FieldDef pwd;
    pwd.name = QStringLiteral("acctpwd");
    // getText changes only the shown text: displayText gives "***" for a non-empty password and
    // empty text for an empty one, while value still returns the stored "secret".
    pwd.getText = [](const QVariant& v) {
        return v.toString().isEmpty() ? QString() : QStringLiteral("***");
    };
    q.defineField(pwd);
    dal::FieldDef created;
    created.name = QStringLiteral("createdate");
    created.displayFormat = QStringLiteral("YYYY-MM-DD");
    q.defineField(created);
    // The bound "zz" excludes no row, so all three accounts come back in id order.
    q.setSql(QStringLiteral("select * from acctinfo where acctuser<>? order by id"),
             {QStringLiteral("zz")});
    EXPECT_EQ(q.state(), DataSetState::Inactive);
    q.open();
    EXPECT_EQ(q.state(), DataSetState::Browse);

    QStringList seen;
    // Once the loop steps past the last row, eof is true while currentRow stays on that last row,
    // 2.
    for (q.first(); !q.eof(); q.next()) seen << q.text(QStringLiteral("acctuser"));
    EXPECT_EQ(seen, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(q.currentRow(), 2);

    const int pwdField = q.fieldIndex(QStringLiteral("acctpwd"));
    EXPECT_EQ(q.displayText(0, pwdField), QStringLiteral("***"));
    EXPECT_EQ(q.displayText(1, pwdField), QString());
    EXPECT_EQ(q.value(0, pwdField).toString(), QStringLiteral("secret"));
    EXPECT_EQ(q.displayText(0, q.fieldIndex(QStringLiteral("createdate"))),
              QStringLiteral("2023-04-05"));
    // recno reads 0 and shows as "0"; note shows as empty text.
    EXPECT_EQ(q.displayText(0, q.fieldIndex(QStringLiteral("recno"))), QStringLiteral("0"));
    EXPECT_EQ(q.displayText(0, q.fieldIndex(QStringLiteral("note"))), QString());

    // locate compares case-sensitively. The failed search for "B" leaves the current row where the
    // successful one put it.
    EXPECT_TRUE(q.locate(QStringLiteral("acctuser"), QStringLiteral("b")));
    EXPECT_EQ(q.currentRow(), 1);
    EXPECT_FALSE(q.locate(QStringLiteral("acctuser"), QStringLiteral("B")));
    EXPECT_EQ(q.currentRow(), 1);
    q.last();
    EXPECT_EQ(q.currentRow(), 2);
    q.prior();
    EXPECT_EQ(q.currentRow(), 1);
    EXPECT_THROW(q.value(QStringLiteral("nosuch")), dal::DbError);

    // After close the query holds no rows, so recordCount is 0 and eof is true. Opening on a
    // statement with no rows then gives currentRow -1.
    q.close();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.eof());
    q.setSql(QStringLiteral("select * from acctinfo where 1=2"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.currentRow(), -1);
}

TEST_P(QueryBothLocks, InsertEditDeleteReachTheFile) {
    const qlonglong keep = addAccount(QStringLiteral("keep"));
    const qlonglong gone = addAccount(QStringLiteral("gone"));
    auto q = openAccounts(GetParam());

    // Insert: key and createdate come back from the file.
    q->append();
    EXPECT_EQ(q->state(), DataSetState::Insert);
    EXPECT_EQ(q->currentRow(), 2);
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("new"));
    // The text "3" typed into the integer recno is stored as an integer, as the typeof check below
    // shows.
    q->setValue(QStringLiteral("recno"), QStringLiteral("3"));  // text typed into a number
    q->post();
    EXPECT_EQ(q->state(), DataSetState::Browse);

    // Edit, then cancel another edit.
    ASSERT_TRUE(q->locate(QStringLiteral("id"), keep));
    q->edit();
    q->setValue(QStringLiteral("acctname"), QStringLiteral("edited"));
    EXPECT_TRUE(q->isModified());
    q->post();
    // cancel goes back to the last posted value, "edited", not to the value read at open.
    q->edit();
    q->setValue(QStringLiteral("acctname"), QStringLiteral("dropped"));
    q->cancel();
    EXPECT_EQ(q->value(QStringLiteral("acctname")).toString(), QStringLiteral("edited"));

    ASSERT_TRUE(q->locate(QStringLiteral("id"), gone));
    // recordCount drops to 2 at once under both lock types; a batch still holds the deletion until
    // flush.
    q->remove();
    EXPECT_EQ(q->recordCount(), 2);
    flush(*q);
    EXPECT_FALSE(q->hasCachedChanges());

    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select acctuser from acctinfo order by id")),
              (QVariantList{QStringLiteral("keep"), QStringLiteral("new")}));
    EXPECT_EQ(raw.scalar(QStringLiteral("select acctname from acctinfo where acctuser='keep'")),
              QVariant(QStringLiteral("edited")));
    EXPECT_EQ(raw.scalar(QStringLiteral("select typeof(recno) from acctinfo where acctuser='new'")),
              QVariant(QStringLiteral("integer")));

    // After the write, the row in the query holds the key the file assigned (above every earlier
    // key) and the createdate the engine filled in, within two minutes of now.
    ASSERT_TRUE(q->locate(QStringLiteral("acctuser"), QStringLiteral("new")));
    const QVariant id = q->value(QStringLiteral("id"));
    EXPECT_EQ(id, raw.scalar(QStringLiteral("select id from acctinfo where acctuser='new'")));
    EXPECT_GT(id.toLongLong(), gone);
    const QDateTime created = QDateTime::fromString(
        q->value(QStringLiteral("createdate")).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(created.isValid());
    EXPECT_LT(qAbs(created.secsTo(QDateTime::currentDateTime())), 120);

    // What came back matches the file, so a later change does not see a false conflict.
    q->edit();
    q->setValue(QStringLiteral("recno"), 4);
    q->setValue(QStringLiteral("acctpwd"), QStringLiteral("p2"));
    q->post();
    // Under a batch, both the write and its match against the returned values happen only here,
    // inside updateBatch.
    EXPECT_NO_THROW(flush(*q));
    EXPECT_EQ(raw.scalar(QStringLiteral("select recno from acctinfo where acctuser='new'")),
              QVariant(qlonglong(4)));
}

TEST_P(QueryBothLocks, AwkwardTextRoundTripsExactly) {
    // Texts that trouble hand-built SQL or length counting: quotes and brackets, an embedded NUL
    // (its length 10 is given so the NUL does not end it), surrogate pairs, CJK text, control
    // characters, SQL-like text, exactly 50 non-ASCII characters, and the empty text.
    const QStringList texts = {
        QStringLiteral("O'Brien's"),
        QStringLiteral("say \"hi\" `tick` [br]"),
        QString::fromUtf16(u"nul\0inside", 10),
        QStringLiteral("🔑🔒 emoji"),
        QStringLiteral("邮件论坛 银行股票"),
        QStringLiteral("line\r\nbreak\ttab \\ back"),
        QStringLiteral("'; drop table acctinfo; --"),
        QString(50, QChar(0x5BC6)),  // exactly the field size in Chinese characters
        QStringLiteral(""),
    };
    {
        // The block destroys the query before reading, so the second Connection below sees only
        // what reached the file.
        auto q = openAccounts(GetParam());
        for (const QString& t : texts) {
            q->append();
            q->setValue(QStringLiteral("acctuser"), t);
            q->setValue(QStringLiteral("note"), t + t);
            q->post();
        }
        flush(*q);
    }
    dal::Connection other;
    other.open(path, daltest::testKey());
    dal::Query q(&other);
    q.setSql(QStringLiteral("select acctuser, note from acctinfo order by id"));
    q.open();
    ASSERT_EQ(q.recordCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(q.value(i, 0).toString(), texts[i]);
        // The length is checked apart from equality to pin down that nothing was cut at the NUL or
        // inside a surrogate pair; note holds each text twice, past 50 characters, which the memo
        // column allows.
        EXPECT_EQ(q.value(i, 0).toString().size(), texts[i].size());
        EXPECT_EQ(q.value(i, 1).toString(), texts[i] + texts[i]);
    }
    // The empty text stays an empty text, not NULL.
    EXPECT_TRUE(q.value(texts.size() - 1, 0).isValid());
}

TEST_P(QueryBothLocks, RefusedValuesChangeNothing) {
    addAccount(QStringLiteral("u"));
    dal::Query q(&conn);
    q.setLockType(GetParam());
    dal::FieldDef user;
    user.name = QStringLiteral("acctuser");
    user.label = QStringLiteral("用户");
    q.defineField(user);
    q.setSql(QStringLiteral("select * from acctinfo"));
    q.open();

    // Each refused setValue must throw DbError with the given kind and user-facing message. The
    // message names the field by its label when one is defined and by its column name otherwise.
    struct Case {
        const char* what;
        const char* field;
        QVariant value;
        QString message;  // as the user reads it
        dal::ErrorKind kind;
    };
    // Length counts UTF-16 units, so 51 CJK characters fail just as 51 letters do. 45 letters plus
    // three emoji is 45 + 3×2 = 51 units, one over the limit of 50.
    const Case cases[] = {
        {"51 characters", "acctuser", QString(51, u'x'),
         QStringLiteral("“用户”最多只能输入 50 个字符"), dal::ErrorKind::TooLong},
        {"51 Chinese characters", "acctuser", QString(51, QChar(0x7528)),
         QStringLiteral("“用户”最多只能输入 50 个字符"), dal::ErrorKind::TooLong},
        {"emoji count as two", "acctpwd", QString(45, u'a') + QStringLiteral("🔑🔑🔑"),
         QStringLiteral("“acctpwd”最多只能输入 50 个字符"), dal::ErrorKind::TooLong},
        {"read-only key", "id", 99, QStringLiteral("“id”是只读的，不能修改"),
         dal::ErrorKind::FieldReadOnly},
        {"not a whole number", "recno", QStringLiteral("12a"),
         QStringLiteral("“recno”只能输入整数"), dal::ErrorKind::NotInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant before = q.value(QString::fromLatin1(c.field));
        try {
            q.setValue(QString::fromLatin1(c.field), c.value);
            ADD_FAILURE() << "accepted";
        } catch (const dal::DbError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.message(), c.message);
        }
        // A refused value starts no edit: the state stays Browse and the field keeps the value it
        // had.
        EXPECT_EQ(q.state(), DataSetState::Browse);
        EXPECT_EQ(q.value(QString::fromLatin1(c.field)), before);
    }
    // 50 CJK characters are exactly the limit, so they are accepted and start an edit, which
    // cancel then drops.
    q.setValue(QStringLiteral("acctuser"), QString(50, QChar(0x7528)));  // the limit itself fits
    EXPECT_EQ(q.state(), DataSetState::Edit);
    q.cancel();

    // Setting the value a field already has marks nothing.
    q.setValue(QStringLiteral("acctuser"), QStringLiteral("u"));
    q.setValue(QStringLiteral("recno"), 0);
    // The state stays Browse, so no write or cached change follows.
    EXPECT_EQ(q.state(), DataSetState::Browse);
    EXPECT_FALSE(q.isModified());
    EXPECT_FALSE(q.hasCachedChanges());
}

// Moving away posts an edit; a new row left untouched simply disappears.
TEST_P(QueryBothLocks, MovingPostsThePendingEdit) {
    addAccount(QStringLiteral("a"));
    addAccount(QStringLiteral("b"));
    auto q = openAccounts(GetParam());
    // setValue in Browse starts Edit on the current row by itself, without a call to edit.
    q->setValue(QStringLiteral("acctname"), QStringLiteral("moved"));
    EXPECT_EQ(q->state(), DataSetState::Edit);
    // Moving to row 1 posts row 0 first, so its new name is held, and under Optimistic written,
    // before the move ends.
    q->setCurrentRow(1);
    EXPECT_EQ(q->state(), DataSetState::Browse);
    EXPECT_EQ(q->value(0, q->fieldIndex(QStringLiteral("acctname"))).toString(),
              QStringLiteral("moved"));

    // append adds a third row. Moving away with first while it is still empty discards it, so the
    // count returns to 2.
    q->append();
    EXPECT_EQ(q->recordCount(), 3);
    q->first();
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->currentRow(), 0);

    // This new row has a value, so leaving it posts it and it stays as the third row; the file
    // ends with three rows.
    q->append();
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("c"));
    q->setCurrentRow(0);
    EXPECT_EQ(q->recordCount(), 3);
    flush(*q);
    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select acctname from acctinfo where acctuser='a'")),
              QVariantList{QStringLiteral("moved")});
    EXPECT_EQ(raw.column(QStringLiteral("select count(*) from acctinfo")),
              QVariantList{qlonglong(3)});
}

TEST_P(QueryBothLocks, BeforePostMaySetValuesAndBeforeCloseMayRefuse) {
    auto q = openAccounts(GetParam());
    // beforePost runs inside post before the row is written and may still call setValue on that
    // row; here it stamps userid on each posted row.
    q->beforePost = [](dal::Query& query) {
        query.setValue(QStringLiteral("userid"), QStringLiteral("OWNER"));
    };
    q->append();
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("x"));
    q->post();
    EXPECT_EQ(q->value(QStringLiteral("userid")).toString(), QStringLiteral("OWNER"));

    // A beforeClose that throws aborts close. The query stays open in Edit with the pending value,
    // so the user can save and then close.
    q->beforeClose = [](dal::Query&) { throw dal::DbError(QStringLiteral("保存失败")); };
    q->setValue(QStringLiteral("acctname"), QStringLiteral("pending"));
    EXPECT_THROW(q->close(), dal::DbError);
    EXPECT_TRUE(q->isOpen());
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->value(QStringLiteral("acctname")).toString(), QStringLiteral("pending"));
    q->post();
    flush(*q);
    // The hook is cleared before the final close; left in place, close would throw again.
    q->beforeClose = nullptr;
    q->close();
    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select userid || '/' || acctname from acctinfo")),
              QVariantList{QStringLiteral("OWNER/pending")});
}

// The name generator gives the two runs the suffixes Optimistic and BatchOptimistic instead of 0
// and 1.
INSTANTIATE_TEST_SUITE_P(Locks, QueryBothLocks,
                         ::testing::Values(LockType::Optimistic, LockType::BatchOptimistic),
                         [](const auto& info) {
                             return info.param == LockType::Optimistic ? "Optimistic"
                                                                       : "BatchOptimistic";
                         });

TEST_F(QueryTest, BatchCachesUntilUpdateBatch) {
    const qlonglong a = addAccount(QStringLiteral("a"));
    addAccount(QStringLiteral("b"));
    auto q = openAccounts(LockType::BatchOptimistic);
    // The bytes of the whole file are captured so that any write at all shows up, not only the
    // rows queried.
    const QByteArray before = fileBytes(path);

    // The steps cover each kind of cached change: an edit of a, a deletion of b, an insert of c,
    // and an insert of d that is removed again before the batch.
    q->setValue(QStringLiteral("acctname"), QStringLiteral("A2"));
    q->post();
    q->next();
    q->remove();
    q->append();
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("c"));
    q->post();
    q->append();  // inserted and deleted inside the cache: never reaches the file
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("d"));
    q->post();
    q->remove();
    EXPECT_TRUE(q->hasCachedChanges());
    // None of those steps touched the file.
    EXPECT_EQ(fileBytes(path), before);

    // updateBatch applies them all and empties the cache: the file ends with a, renamed A2, and c,
    // whose acctname stayed NULL.
    q->updateBatch();
    EXPECT_FALSE(q->hasCachedChanges());
    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select acctuser || ':' || ifnull(acctname, '-') from "
                                        "acctinfo order by id")),
              (QVariantList{QStringLiteral("a:A2"), QStringLiteral("c:-")}));
    EXPECT_EQ(raw.column(QStringLiteral("select acctuser from acctinfo where acctname is null")),
              (QVariantList{QStringLiteral("c")}));
    // The cached insert of c now holds the key the file gave it, above a's, and the createdate the
    // engine filled in.
    ASSERT_TRUE(q->locate(QStringLiteral("acctuser"), QStringLiteral("c")));
    EXPECT_GT(q->value(QStringLiteral("id")).toLongLong(), a);
    EXPECT_FALSE(q->value(QStringLiteral("createdate")).toString().isEmpty());
    q->updateBatch();  // nothing left: writes nothing
    EXPECT_EQ(raw.scalar(QStringLiteral("select count(*) from acctinfo")), QVariant(qlonglong(2)));
}

// Rows of one batch that change different columns, in turn, each write their own columns and
// match their own old values: no row is written with the statement of the row before it.
TEST_F(QueryTest, ABatchWritesEachRowsOwnChangedColumns) {
    // Four rows share acctuser u and acctpwd p and differ in acctname, a to d.
    for (const char* name : {"a", "b", "c", "d"})
        addAccount(QStringLiteral("u"), QStringLiteral("p"), QString::fromLatin1(name));
    auto q = openAccounts(LockType::BatchOptimistic);
    // Rows a, c and d change acctuser and row b changes note; row a then also changes note. The
    // expected file shows b keeping acctuser u while c and d keep a NULL note, so each row's
    // update named only its own changed columns.
    const std::pair<const char*, const char*> edits[] = {
        {"acctuser", "u-a"}, {"note", "n-b"}, {"acctuser", "u-c"}, {"acctuser", "u-d"}};
    for (const auto& [field, value] : edits) {
        q->setValue(QString::fromLatin1(field), QString::fromLatin1(value));
        q->post();
        q->next();
    }
    q->first();
    q->setValue(QStringLiteral("note"), QStringLiteral("n-a"));  // a second column of row a
    q->post();
    q->updateBatch();
    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select acctname || ':' || ifnull(acctuser, '-') || ':' "
                                        "|| ifnull(note, '-') from acctinfo order by id")),
              (QVariantList{QStringLiteral("a:u-a:n-a"), QStringLiteral("b:u:n-b"),
                            QStringLiteral("c:u-c:-"), QStringLiteral("d:u-d:-")}));
}

// Whether a list still carries its place numbers, and which cached changes a save of the rows
// with a key would write, are known without a pass over the rows once asked; each answer
// follows every change that can alter it.
TEST_F(QueryTest, NumberingAndKeyedWritesFollowEveryChange) {
    // The fourth argument sets recno: a gets 1, the row without a user gets 9, b gets 2.
    addAccount(QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("n"), 1);
    addAccount(QString(), QStringLiteral("p"), QStringLiteral("n"), 9);  // no key: not counted
    addAccount(QStringLiteral("b"), QStringLiteral("p"), QStringLiteral("n"), 2);
    auto q = openAccounts(LockType::BatchOptimistic);
    const int user = q->fieldIndex(QStringLiteral("acctuser"));
    const int recno = q->fieldIndex(QStringLiteral("recno"));
    const int name = q->fieldIndex(QStringLiteral("acctname"));
    // isNumbered(user, recno) asks whether the rows with a non-empty acctuser carry recno 1, 2, …
    // in order. With -1 in place of the key column every row counts, and 1, 9, 2 fails.
    EXPECT_TRUE(q->isNumbered(user, recno));
    EXPECT_FALSE(q->isNumbered(-1, recno));  // every row counted: 1, 9, 2
    // hasCachedWrites(user) is false because nothing is cached yet.
    EXPECT_FALSE(q->hasCachedWrites(user));

    // A new row without a key changes neither answer; with a key it needs a number.
    q->append();
    q->setValue(name, QStringLiteral("blank"));
    q->post();
    EXPECT_TRUE(q->isNumbered(user, recno));
    EXPECT_TRUE(q->hasCachedChanges());
    EXPECT_FALSE(q->hasCachedWrites(user));
    // hasCachedWrites(-1) counts every cached change, while hasCachedWrites(user) counts only rows
    // with a key, plus deletions.
    EXPECT_TRUE(q->hasCachedWrites(-1));
    // Giving the new row the key c makes three keyed rows. Its recno is not yet 3, so the list is
    // not numbered until the next setValue.
    q->setValue(user, QStringLiteral("c"));
    q->post();
    EXPECT_FALSE(q->isNumbered(user, recno));
    EXPECT_TRUE(q->hasCachedWrites(user));
    q->setValue(recno, 3);
    q->post();
    EXPECT_TRUE(q->isNumbered(user, recno));

    // A key emptied, a number changed, a row removed: each is seen.
    q->first();
    // With a's key emptied, b becomes the first keyed row while still carrying 2, so the list is
    // no longer numbered.
    q->setValue(user, QString());
    q->post();
    EXPECT_FALSE(q->isNumbered(user, recno));
    q->setValue(user, QStringLiteral("a"));
    q->post();
    EXPECT_TRUE(q->isNumbered(user, recno));
    q->setValue(recno, QStringLiteral("1"));  // a number as text counts by its value
    q->post();
    EXPECT_TRUE(q->isNumbered(user, recno));
    // 5 breaks the sequence 1, 2, 3, and setting 1 again restores it.
    q->setValue(recno, 5);
    q->post();
    EXPECT_FALSE(q->isNumbered(user, recno));
    q->setValue(recno, 1);
    q->post();
    q->last();
    q->remove();  // the last keyed row: the others keep their numbers
    EXPECT_TRUE(q->isNumbered(user, recno));
    q->first();
    q->remove();
    EXPECT_FALSE(q->isNumbered(user, recno));  // "b" is now first and still carries 2
    EXPECT_TRUE(q->hasCachedWrites(user));     // the deletion

    // Only the keyed rows and the deletions are written; the rest stays cached.
    q->append();
    q->setValue(name, QStringLiteral("kept"));
    q->post();
    const QByteArray before = fileBytes(path);
    // updateBatch(user) writes only what hasCachedWrites(user) counts. Here that is the deletion
    // of a; row c was appended and removed inside the cache, and the "kept" row has no key, so it
    // stays cached.
    q->updateBatch(user);
    EXPECT_NE(fileBytes(path), before);
    EXPECT_FALSE(q->hasCachedWrites(user));
    EXPECT_TRUE(q->hasCachedChanges());  // the row without a key
    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select ifnull(acctuser, '') from acctinfo order by id")),
              (QVariantList{QString(), QStringLiteral("b")}));
    // close drops the still-cached keyless row and open reads the file again. With a gone, b is
    // the first keyed row and carries 2.
    q->close();
    q->open();
    EXPECT_FALSE(q->hasCachedChanges());
    EXPECT_FALSE(q->isNumbered(user, recno));  // read again: "b" carries 2
}

// A batch that fails half-way writes nothing and keeps every cached change, values and
// originals alike, so that the same batch succeeds once the cause is gone.
TEST_F(QueryTest, FailedBatchKeepsTheCacheForARetry) {
    // The unique index lets a later step of the same batch fail on its own once the first conflict
    // is cleared.
    conn.execute(QStringLiteral("create unique index ux_name on acctinfo(acctname)"));
    const qlonglong a = addAccount(QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("na"));
    const qlonglong b = addAccount(QStringLiteral("b"), QStringLiteral("p"), QStringLiteral("nb"));
    const qlonglong c = addAccount(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("nc"));
    const qlonglong d = addAccount(QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("nd"));
    auto q = openAccounts(LockType::BatchOptimistic);
    // change finds a row by id, sets one field and posts it into the cache.
    auto change = [&](qlonglong id, const char* field, const QString& v) {
        ASSERT_TRUE(q->locate(QStringLiteral("id"), id));
        q->setValue(QString::fromLatin1(field), v);
        q->post();
    };
    change(a, "acctpwd", QStringLiteral("pa"));
    change(b, "acctpwd", QStringLiteral("pb"));      // another copy changes this row meanwhile
    change(c, "acctname", QStringLiteral("taken"));  // another copy takes this name meanwhile
    ASSERT_TRUE(q->locate(QStringLiteral("id"), d));
    q->remove();
    q->append();
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("e"));
    q->post();

    // RawDb writes to the file directly, past the query's cache, as another copy would.
    RawDb other(path);
    ASSERT_EQ(other.exec("update acctinfo set acctpwd='other' where acctuser='b'"), SQLITE_OK);
    ASSERT_EQ(other.exec("insert into acctinfo(acctuser, acctname) values('x', 'taken')"),
              SQLITE_OK);

    // snapshot records every cell's display text, so the test can show that a failed batch leaves
    // the cached values as they were. The retry at the end shows that the originals survived too.
    auto snapshot = [&] {
        QStringList out;
        for (int r = 0; r < q->recordCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < q->fieldCount(); ++f) cells << q->displayText(r, f);
            out << cells.join(u'|');
        }
        return out;
    };
    const QStringList cached = snapshot();
    const QByteArray file = fileBytes(path);

    // b's acctpwd changed in the file, so b no longer matches the values it was read with and the
    // batch throws ConflictError. The message is checked for its two user-facing phrases.
    try {
        q->updateBatch();
        FAIL() << "wrote over another copy's change";
    } catch (const dal::ConflictError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("其他用户或程序"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("保留"))) << e.what();
    }
    // File bytes and cached cells are as before: no step of the failed batch stays written.
    EXPECT_EQ(fileBytes(path), file);
    EXPECT_EQ(snapshot(), cached);
    EXPECT_TRUE(q->hasCachedChanges());

    // The other copy puts the row back; now the unique name stops the batch, later in it.
    ASSERT_EQ(other.exec("update acctinfo set acctpwd='p' where acctuser='b'"), SQLITE_OK);
    const QByteArray file2 = fileBytes(path);
    // Now c's new name "taken" collides with row x. The engine's UNIQUE failure must come out as a
    // DbError carrying that text, not as a conflict.
    try {
        q->updateBatch();
        FAIL() << "broke the unique index";
    } catch (const dal::ConflictError&) {
        FAIL() << "not a conflict";
    } catch (const dal::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("UNIQUE"))) << e.what();
    }
    EXPECT_EQ(fileBytes(path), file2);
    EXPECT_EQ(snapshot(), cached);

    // With x gone, the same cache is retried and succeeds. a and b get their new passwords (b's
    // original p matches again), c takes the name, d is deleted and e inserted, so one row of d
    // and e remains.
    ASSERT_EQ(other.exec("delete from acctinfo where acctuser='x'"), SQLITE_OK);
    q->updateBatch();
    EXPECT_FALSE(q->hasCachedChanges());
    EXPECT_EQ(other.column(QStringLiteral("select acctuser || ':' || acctname || ':' || acctpwd "
                                          "from acctinfo where acctname is not null order by id")),
              (QVariantList{QStringLiteral("a:na:pa"), QStringLiteral("b:nb:pb"),
                            QStringLiteral("c:taken:p")}));
    EXPECT_EQ(
        other.column(QStringLiteral("select count(*) from acctinfo where acctuser in ('d','e')")),
        QVariantList{qlonglong(1)});
}

TEST_F(QueryTest, TwoCopiesEditingTheSameRow) {
    // QVariant() stores acctname as NULL, which the first edit below depends on.
    const qlonglong id = addAccount(QStringLiteral("u"), QStringLiteral("p"), QVariant());
    dal::Connection second;
    second.open(path, daltest::testKey());
    auto mine = openAccounts(LockType::Optimistic);
    dal::Query theirs(&second);
    theirs.setSql(QStringLiteral("select * from acctinfo"));
    theirs.open();

    // theirs posts straight to the file, changing acctpwd under mine.
    theirs.setValue(QStringLiteral("acctpwd"), QStringLiteral("theirs"));
    theirs.post();

    // A column the other copy did not touch, whose original is NULL: no false conflict.
    mine->setValue(QStringLiteral("acctname"), QStringLiteral("mine"));
    EXPECT_NO_THROW(mine->post());

    // acctpwd no longer matches what mine read, so post throws ConflictError and keeps Edit with
    // the typed value.
    mine->setValue(QStringLiteral("acctpwd"), QStringLiteral("mine"));
    EXPECT_THROW(mine->post(), dal::ConflictError);
    EXPECT_EQ(mine->state(), DataSetState::Edit);  // the edit is kept for the user
    EXPECT_EQ(mine->value(QStringLiteral("acctpwd")).toString(), QStringLiteral("mine"));
    // cancel drops the refused value; the file keeps mine's name and their password.
    mine->cancel();

    RawDb raw(path);
    EXPECT_EQ(raw.scalar(QStringLiteral("select acctname || '/' || acctpwd from acctinfo")),
              QVariant(QStringLiteral("mine/theirs")));

    // A row deleted by the other copy (which has read the row again) cannot be changed again;
    // deleting it as well agrees.
    theirs.close();
    theirs.open();
    theirs.remove();
    // The row is gone from the file, so the update matches nothing and conflicts; after cancel the
    // row is still held in mine.
    mine->setValue(QStringLiteral("acctpwd"), QStringLiteral("again"));
    EXPECT_THROW(mine->post(), dal::ConflictError);
    mine->cancel();
    EXPECT_EQ(mine->recordCount(), 1);
    EXPECT_TRUE(mine->locate(QStringLiteral("id"), id));
    // Deleting a row that is already gone is accepted and removes it from mine.
    EXPECT_NO_THROW(mine->remove());
    EXPECT_EQ(mine->recordCount(), 0);
}

// A delete finds its row by every value it was read with, so a row another copy changed
// meanwhile is not deleted unseen; a running number the program derives never conflicts.
TEST_F(QueryTest, DeletesMatchEveryValueAndDerivedNumbersNeverConflict) {
    addAccount(QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("na"));
    addAccount(QStringLiteral("b"), QStringLiteral("p"), QStringLiteral("nb"));
    // recno is set to id, so each row starts with a distinct running number.
    conn.execute(QStringLiteral("update acctinfo set recno=id"));
    // open marks recno as derived through defineField before opening, and uses a batch.
    const auto open = [&] {
        auto q = std::make_unique<dal::Query>(&conn);
        q->setSql(QStringLiteral("select * from acctinfo order by id"));
        q->setLockType(LockType::BatchOptimistic);
        dal::FieldDef recno;
        recno.name = QStringLiteral("recno");
        recno.derived = true;
        q->defineField(recno);
        q->open();
        return q;
    };
    auto q = open();
    RawDb other(path);
    // Another copy renumbers both rows and changes the note of the second.
    ASSERT_EQ(other.exec("update acctinfo set recno=recno+10"), SQLITE_OK);
    ASSERT_EQ(other.exec("update acctinfo set note='theirs' where acctuser='b'"), SQLITE_OK);

    // Row a differs from the file only in recno, the derived field.
    ASSERT_TRUE(q->locate(QStringLiteral("acctuser"), QStringLiteral("a")));
    q->setValue(QStringLiteral("recno"), 5);
    q->post();
    q->updateBatch();  // only the number differs: the later save's number wins
    EXPECT_EQ(other.column(QStringLiteral("select recno from acctinfo where acctuser='a'")),
              QVariantList{qlonglong(5)});

    ASSERT_TRUE(q->locate(QStringLiteral("acctuser"), QStringLiteral("b")));
    // b's note changed in the file. The delete matches every value read, note included, so it
    // conflicts.
    q->remove();
    try {
        q->updateBatch();
        FAIL() << "deleted a row another copy had changed";
    } catch (const dal::ConflictError& e) {
        // ConflictError::rows lists the refused rows with their values; the only one here is b.
        ASSERT_EQ(e.rows().size(), 1);
        EXPECT_EQ(e.rows()[0].value(q->fieldIndex(QStringLiteral("acctuser"))).toString(), "b");
    }
    // b, with the other copy's note, is still in the file.
    EXPECT_EQ(other.column(QStringLiteral("select note from acctinfo where acctuser='b'")),
              QVariantList{QStringLiteral("theirs")});
}

TEST_F(QueryTest, FilterHidesEmptyRowsAndTheirChangesStayCached) {
    addAccount(QStringLiteral("a"));
    // An empty acctuser, and after the update a NULL one, give two rows that the filter below
    // hides.
    const qlonglong blank = addAccount(QStringLiteral(""));
    addAccount(QStringLiteral("b"));
    conn.execute(QStringLiteral("update acctinfo set acctuser=null where acctuser='b'"));
    auto q = openAccounts(LockType::BatchOptimistic);
    ASSERT_EQ(q->recordCount(), 3);

    // Change every row, then write only the rows that pass the filter.
    for (q->first(); !q->eof(); q->next()) {
        // recno becomes 10, 11 and 12 in the cache for the three rows.
        q->setValue(QStringLiteral("recno"), q->currentRow() + 10);
        q->post();
    }
    // The filter is stored with its spaces, but recordCount stays 3 until setFiltered.
    q->setFilter(QStringLiteral(" acctuser <> '' "));
    EXPECT_EQ(q->recordCount(), 3);  // not applied until switched on
    QSignalSpy resets(q.get(), &dal::Query::dataReset);
    // Switching the filter on emits dataReset once and leaves only a, with the current row moved
    // to 0.
    q->setFiltered(true);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->currentRow(), 0);
    // updateBatch writes only the visible row's change, so the file reads 10, 0, 0. The hidden
    // rows keep 11 and 12 in the cache and show again once the filter is off.
    q->updateBatch();
    q->setFiltered(false);
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_TRUE(q->hasCachedChanges());

    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select recno from acctinfo order by id")),
              (QVariantList{qlonglong(10), qlonglong(0), qlonglong(0)}));
    ASSERT_TRUE(q->locate(QStringLiteral("id"), blank));
    EXPECT_EQ(q->value(QStringLiteral("recno")).toInt(), 11);

    // Only the form field <> '' is accepted. Equality, another literal, a conjunction, a split
    // operator, a missing field and IS NOT NULL are refused by setFilter, which keeps the previous
    // filter.
    for (const char* bad : {"acctuser=''", "acctuser<>'x'", "acctuser<>'' and acctname<>''",
                            "acctuser < > ''", "<>''", "acctuser is not null"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(q->setFilter(QString::fromLatin1(bad)), dal::DbError);
    }
    EXPECT_EQ(q->filter(), QStringLiteral(" acctuser <> '' "));
    // An unknown field passes setFilter but fails when the filter is switched on, and the filter
    // then stays off.
    q->setFilter(QStringLiteral("nosuch<>''"));
    EXPECT_THROW(q->setFiltered(true), dal::DbError);
    EXPECT_FALSE(q->isFiltered());
    // A backquoted field name is accepted, and all three rows pass it.
    q->setFilter(QStringLiteral("`acctname`<>''"));
    q->setFiltered(true);
    EXPECT_EQ(q->recordCount(), 3);
}

TEST_F(QueryTest, HeldRowsKnowWhereTheyAreShown) {
    // Rows 1 and 3 have an empty acctuser, so the filter hides them.
    for (const char* user : {"a", "", "b", "", "c"}) addAccount(QString::fromLatin1(user));
    auto q = openAccounts(LockType::BatchOptimistic);
    // oneByOne builds the same mapping with visibleRowOfHeld, one row at a time, to check that it
    // agrees with visibleRowsOfHeld.
    const auto oneByOne = [&] {
        QVector<int> rows;
        for (int row = 0; row < q->heldRowCount(); ++row) rows.append(q->visibleRowOfHeld(row));
        return rows;
    };
    EXPECT_EQ(q->visibleRowsOfHeld(), (QVector<int>{0, 1, 2, 3, 4}));
    q->setFilter(QStringLiteral("acctuser<>''"));
    q->setFiltered(true);
    // Held rows keep their indexes 0 to 4. Visible ones get 0, 1, 2 in order and hidden ones get
    // -1.
    EXPECT_EQ(q->visibleRowsOfHeld(), (QVector<int>{0, -1, 1, -1, 2}));
    EXPECT_EQ(q->visibleRowsOfHeld(), oneByOne());
    // An appended row that passes the filter becomes held row 5 and visible row 3.
    q->append();
    q->setValue(QStringLiteral("acctuser"), QStringLiteral("d"));
    q->post();
    EXPECT_EQ(q->visibleRowsOfHeld(), (QVector<int>{0, -1, 1, -1, 2, 3}));
    EXPECT_EQ(q->visibleRowsOfHeld(), oneByOne());
    q->close();
    // After close no rows are held, so the mapping is empty.
    EXPECT_TRUE(q->visibleRowsOfHeld().isEmpty());
}

// Without a key every original value identifies the row; a change that would hit two rows is
// refused as a whole rather than written twice.
TEST_F(QueryTest, TablesWithoutAKeyAndComputedColumns) {
    conn.execute(QStringLiteral("create table userver(verno varchar(20))"));
    conn.execute(QStringLiteral("insert into userver(verno) values('1.0')"));
    // openAccounts takes its own statement here; userver has no primary key.
    auto q = openAccounts(LockType::Optimistic, QStringLiteral("select * from userver"));
    q->setValue(QStringLiteral("verno"), QStringLiteral("1.1"));
    q->post();
    RawDb raw(path);
    EXPECT_EQ(raw.column(QStringLiteral("select verno from userver")),
              QVariantList{QStringLiteral("1.1")});

    // Two rows now hold 1.1, so an update matched on 1.1 would touch both. post throws
    // ConflictError instead, and both rows stay unchanged.
    conn.execute(QStringLiteral("insert into userver(verno) values('1.1')"));
    q->close();
    q->open();
    q->setValue(QStringLiteral("verno"), QStringLiteral("2.0"));
    EXPECT_THROW(q->post(), dal::ConflictError);
    EXPECT_EQ(raw.column(QStringLiteral("select verno from userver")),
              (QVariantList{QStringLiteral("1.1"), QStringLiteral("1.1")}));
    q->cancel();

    // A computed column is shown but never written.
    addAccount(QStringLiteral("abc"));
    auto accounts =
        openAccounts(LockType::Optimistic,
                     QStringLiteral("select id, acctuser, length(acctuser) as n from acctinfo"));
    // n comes from an expression, so it is read-only, refuses setValue, and is left out of the
    // write of acctuser.
    EXPECT_TRUE(accounts->field(2).readOnly);
    EXPECT_EQ(accounts->value(QStringLiteral("n")).toInt(), 3);
    EXPECT_THROW(accounts->setValue(QStringLiteral("n"), 5), dal::DbError);
    accounts->setValue(QStringLiteral("acctuser"), QStringLiteral("abcd"));
    EXPECT_NO_THROW(accounts->post());
    EXPECT_EQ(raw.scalar(QStringLiteral("select acctuser from acctinfo")),
              QVariant(QStringLiteral("abcd")));
}

TEST_F(QueryTest, DisabledControlsSendOneResetAtTheEnd) {
    addAccount(QStringLiteral("a"));
    auto q = openAccounts(LockType::BatchOptimistic);
    QSignalSpy resets(q.get(), &dal::Query::dataReset);
    QSignalSpy appended(q.get(), &dal::Query::rowsAppended);
    QSignalSpy changed(q.get(), &dal::Query::rowChanged);
    QSignalSpy removed(q.get(), &dal::Query::rowRemoved);

    // disableControls nests: two calls need two enableControls before controls are enabled again.
    q->disableControls();
    q->disableControls();
    for (int i = 0; i < 3; ++i) {
        q->append();
        q->setValue(QStringLiteral("acctuser"), QString::number(i));
        q->post();
    }
    q->remove();
    // While disabled, no row signal is sent; the outermost enableControls sends one dataReset
    // instead. An extra call does nothing.
    q->enableControls();
    EXPECT_TRUE(q->controlsDisabled());
    EXPECT_EQ(resets.count(), 0);
    q->enableControls();
    EXPECT_FALSE(q->controlsDisabled());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(appended.count() + changed.count() + removed.count(), 0);
    q->enableControls();  // one too many does no harm
    EXPECT_EQ(resets.count(), 1);

    // With controls enabled, a single change sends rowChanged with its row. Here that is 2: one
    // row plus three appended minus one removed leaves three rows.
    q->last();
    q->setValue(QStringLiteral("acctname"), QStringLiteral("x"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toInt(), 2);
}

// Rows read from the file are held packed until they are edited; every way of reading a value
// sees it exactly as the engine stored it, with its storage class.
TEST_F(QueryTest, ValuesReadBackAsTheFileHoldsThem) {
    // Column v has no declared type, so each value keeps the storage class it was inserted with.
    conn.execute(QStringLiteral("create table mixed(id integer primary key, v)"));
    const QString longText = QString(100000, QChar(u'长')) + QStringLiteral("end");
    // The length is given explicitly so the bytes are taken exactly as written.
    const QByteArray badUtf8(
        "\xEF\xBB\xBF"
        "bom \xC3 cut \xF0\x9F\x94 \xFF",
        18);
    struct Case {
        const char* what;
        QVariant stored;
    };
    // The cases cover the NULL, text, integer, real and blob classes, including empty and long
    // values, so both type and value are compared.
    const std::vector<Case> cases = {
        {"NULL", QVariant()},
        {"empty text", QStringLiteral("")},
        {"text", QStringLiteral("plain")},
        {"non-BMP", QString::fromUtf16(u"🔑 𠀋 key")},
        {"very long text", longText},
        {"NUL inside", QString::fromUtf16(u"a\0b", 3)},
        {"integer", QVariant(qlonglong(-4611686018427387904LL))},
        {"zero", QVariant(qlonglong(0))},
        {"real", QVariant(2.5e-300)},
        {"date as text", QStringLiteral("2024-02-29 23:59:58")},
        {"blob", QVariant(QByteArray("\x00\x01\x02", 3))},
        {"odd blob", QVariant(QByteArray("\x01", 1))},
    };
    for (const Case& c : cases)
        conn.execute(QStringLiteral("insert into mixed(v) values(?)"), {c.stored});
    // Bytes that are not UTF-8, read as QString::fromUtf8 reads them.
    sqlite3_stmt* st = nullptr;
    // SQLITE_STATIC is used because badUtf8 outlives the statement, which is finalized below.
    sqlite3_prepare_v2(conn.handle(), "insert into mixed(v) values(cast(? as text))", -1, &st,
                       nullptr);
    sqlite3_bind_blob(st, 1, badUtf8.constData(), int(badUtf8.size()), SQLITE_STATIC);
    for (int i = 0; i < 2; ++i) {  // twice: each text is read on its own
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // zeroblob(0) stores an empty blob, which must read back as an empty QByteArray rather than
    // NULL or text.
    conn.execute(QStringLiteral("insert into mixed(v) values(zeroblob(0))"));

    dal::Query q(&conn);
    q.setLockType(LockType::BatchOptimistic);
    q.setSql(QStringLiteral("select id, v from mixed order by id"));
    q.open();
    ASSERT_EQ(q.recordCount(), int(cases.size()) + 3);
    // value and heldValue must both match the inserted QVariant in validity, type and value.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QVariant v = q.value(int(i), 1);
        EXPECT_EQ(v.isValid(), cases[i].stored.isValid());
        EXPECT_EQ(v.typeId(), cases[i].stored.typeId());
        EXPECT_EQ(v, cases[i].stored);
        EXPECT_EQ(q.heldValue(int(i), 1), cases[i].stored);
    }
    EXPECT_EQ(q.value(int(cases.size()), 1).toString(), QString::fromUtf8(badUtf8));
    EXPECT_EQ(q.value(int(cases.size()) + 1, 1).toString(), QString::fromUtf8(badUtf8));
    const QVariant emptyBlob = q.value(int(cases.size()) + 2, 1);
    EXPECT_EQ(emptyBlob.typeId(), QMetaType::QByteArray);
    EXPECT_TRUE(emptyBlob.toByteArray().isEmpty());
    EXPECT_FALSE(q.value(1, 1).toString().isNull());  // an empty text is not NULL

    // The field filter hides NULL and empty text only.
    q.setFilter(QStringLiteral("v<>''"));
    q.setFiltered(true);
    // The three hidden rows are NULL, the empty text and the empty blob, so 15 − 3 = 12 remain.
    EXPECT_EQ(q.recordCount(), int(cases.size()) + 3 - 3);  // NULL, empty text, empty blob
    q.setFiltered(false);

    // locate finds a packed text, a number and NULL by value; the whole value, case-sensitive.
    EXPECT_TRUE(q.locate(QStringLiteral("v"), longText));
    EXPECT_EQ(q.currentRow(), 4);
    EXPECT_TRUE(q.locate(QStringLiteral("v"), QString::fromUtf16(u"🔑 𠀋 key")));
    EXPECT_EQ(q.currentRow(), 3);
    EXPECT_FALSE(q.locate(QStringLiteral("v"), QStringLiteral("PLAIN")));
    EXPECT_FALSE(q.locate(QStringLiteral("v"), QStringLiteral("pla")));
    EXPECT_TRUE(q.locate(QStringLiteral("id"), qlonglong(8)));
    EXPECT_EQ(q.currentRow(), 7);
    EXPECT_TRUE(q.locate(QStringLiteral("v"), QVariant()));
    EXPECT_EQ(q.currentRow(), 0);

    // The row predicate sees each text in place and a number as its text.
    std::vector<QString> seen;
    // The predicate is called for every row at once (seen ends with all 15 entries), and only rows
    // for which it returns true are kept: here, those holding a QString.
    q.setRowPredicate([&](const dal::RowView& row) {
        QString holder;
        seen.push_back(row.text(1, holder).toString());
        EXPECT_EQ(row.isNull(1), row.value(1).isNull());
        EXPECT_TRUE(row.text(2, holder).isEmpty());  // no such field
        return row.value(1).typeId() == QMetaType::QString;
    });
    ASSERT_EQ(seen.size(), cases.size() + 3);
    EXPECT_EQ(seen[0], QString());
    EXPECT_EQ(seen[4], longText);
    // An integer is seen as its decimal text, and a real as QVariant formats it.
    EXPECT_EQ(seen[6], QStringLiteral("-4611686018427387904"));
    EXPECT_EQ(seen[8], QVariant(2.5e-300).toString());
    EXPECT_EQ(q.recordCount(), 8);  // the texts: empty, plain, non-BMP, long, NUL, date, bad x2
    q.setRowPredicate({});

    // A date held as text shows in the field's display format.
    dal::Query dates(&conn);
    dal::FieldDef created;
    created.name = QStringLiteral("createdate");
    created.displayFormat = QStringLiteral("YYYY/MM/DD hh:nn");
    dates.defineField(created);
    conn.execute(
        QStringLiteral("insert into acctinfo(acctuser, createdate) values('d', '2024-02-29 "
                       "23:59:58')"));
    dates.setSql(QStringLiteral("select createdate from acctinfo"));
    dates.open();
    EXPECT_EQ(dates.displayText(0, 0), QStringLiteral("2024/02/29 23:59"));
}

TEST_P(QueryBothLocks, AnEditedRowThatIsCancelledIsAsItWasRead) {
    const qlonglong id = addAccount(QStringLiteral("u"), QStringLiteral("p"), QVariant());
    auto q = openAccounts(GetParam());
    const int user = q->fieldIndex(QStringLiteral("acctuser"));
    const int name = q->fieldIndex(QStringLiteral("acctname"));
    // While the row is being edited, oldValue still gives the value read, "u", and heldValue gives
    // the edited one.
    q->setValue(user, QString::fromUtf16(u"新 🔑"));
    q->setValue(name, QStringLiteral(""));
    EXPECT_TRUE(q->isModified());
    EXPECT_EQ(q->oldValue(QStringLiteral("acctuser")), QVariant(QStringLiteral("u")));
    EXPECT_EQ(q->heldValue(0, user), QVariant(QString::fromUtf16(u"新 🔑")));
    // cancel restores the row exactly as it was read: acctname goes back to NULL rather than the
    // empty text, and the row counts as unchanged.
    q->cancel();
    EXPECT_FALSE(q->isRowChanged(0));
    EXPECT_FALSE(q->hasCachedChanges());
    EXPECT_EQ(q->value(0, user), QVariant(QStringLiteral("u")));
    EXPECT_FALSE(q->value(0, name).isValid());  // still NULL, not the empty text typed
    EXPECT_EQ(q->value(0, 0), QVariant(id));
    // Setting the value a packed row already holds starts no edit.
    q->setValue(user, QStringLiteral("u"));
    EXPECT_EQ(q->state(), DataSetState::Browse);
    flush(*q);
    // flush has nothing to write, and the file keeps "u".
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("select acctuser from acctinfo")),
              QVariant(QStringLiteral("u")));
}

TEST_P(QueryBothLocks, AChangedRowIsSavedAndReadAgainExactly) {
    addAccount(QStringLiteral("a"), QStringLiteral("p1"), QStringLiteral("n1"), 1);
    addAccount(QStringLiteral("b"), QStringLiteral("p2"), QStringLiteral("n2"), 2);
    // 20000 CJK characters and an emoji, far beyond a varchar limit, which the memo column
    // accepts.
    const QString note = QString(20000, QChar(u'注')) + QString::fromUtf16(u"🔑");
    auto q = openAccounts(GetParam());
    const int user = q->fieldIndex(QStringLiteral("acctuser"));
    q->setCurrentRow(1);
    q->setValue(QStringLiteral("note"), note);
    // Setting an invalid QVariant must store NULL.
    q->setValue(QStringLiteral("acctpwd"), QVariant());
    q->post();
    EXPECT_EQ(q->value(1, q->fieldIndex(QStringLiteral("note"))), QVariant(note));
    flush(*q);
    EXPECT_FALSE(q->hasCachedChanges());
    // After the save the original becomes the saved value, so the next edit matches the file.
    EXPECT_EQ(q->oldValue(QStringLiteral("note")), QVariant(note));  // the file's value now
    EXPECT_EQ(q->value(0, user), QVariant(QStringLiteral("a")));     // the other row untouched
    // Reopening reads back the long note, the NULL acctpwd and b's untouched recno of 2.
    q->close();
    q->open();
    EXPECT_EQ(q->value(1, q->fieldIndex(QStringLiteral("note"))), QVariant(note));
    EXPECT_FALSE(q->value(1, q->fieldIndex(QStringLiteral("acctpwd"))).isValid());
    EXPECT_EQ(q->value(1, q->fieldIndex(QStringLiteral("recno"))), QVariant(qlonglong(2)));
    // Changed again after the save: the write matches the saved value, no false conflict.
    q->setCurrentRow(1);
    q->setValue(QStringLiteral("note"), QStringLiteral("again"));
    EXPECT_NO_THROW(q->post());
    EXPECT_NO_THROW(flush(*q));
    EXPECT_EQ(RawDb(path).scalar(QStringLiteral("select note from acctinfo where acctuser='b'")),
              QVariant(QStringLiteral("again")));
}

// A batch matches each changed or deleted row by the values it was read with, so another copy's
// change made meanwhile is found, whether the row was ever looked at or not.
TEST_F(QueryTest, BatchConflictsAreFoundOnTheValuesRead) {
    addAccount(QStringLiteral("a"), QStringLiteral("p1"), QStringLiteral("n1"), 1);
    addAccount(QStringLiteral("b"), QStringLiteral("p2"), QStringLiteral("n2"), 2);
    addAccount(QStringLiteral("c"), QStringLiteral("p3"), QStringLiteral("n3"), 3);
    auto q = openAccounts(LockType::BatchOptimistic);
    const int pwd = q->fieldIndex(QStringLiteral("acctpwd"));
    {
        // Another copy changes the passwords of a and c before the query edits anything.
        RawDb other(path);
        ASSERT_EQ(other.exec("update acctinfo set acctpwd='theirs' where acctuser in ('a','c')"),
                  SQLITE_OK);
    }
    q->setValue(pwd, QStringLiteral("mine"));  // row a: their change to the same field
    q->post();
    q->setCurrentRow(1);
    q->setValue(QStringLiteral("note"), QStringLiteral("mine"));  // row b: untouched by them
    q->post();
    q->setCurrentRow(2);
    q->remove();  // row c: changed by them since it was read
    // cachedDeletions gives the chosen field's values, as read, for the rows deleted in the cache:
    // here c's p3.
    EXPECT_EQ(q->cachedDeletions(pwd), QVariantList{QStringLiteral("p3")});
    try {
        q->updateBatch();
        FAIL() << "no conflict";
    } catch (const dal::ConflictError& e) {
        // Both conflicting rows are reported. The deletion of c comes first with its value as read
        // (p3), then a with its cached value "mine"; b matched and is not listed.
        ASSERT_EQ(e.rows().size(), 2);
        EXPECT_EQ(e.rows()[0].value(pwd), QVariant(QStringLiteral("p3")));  // the deletion
        EXPECT_EQ(e.rows()[1].value(pwd), QVariant(QStringLiteral("mine")));
    }
    // Nothing was written and the cache is kept.
    EXPECT_TRUE(q->hasCachedChanges());
    EXPECT_EQ(q->value(0, pwd), QVariant(QStringLiteral("mine")));
    // b's note edit was not written either; the file still holds each copy's state from before the
    // batch.
    EXPECT_EQ(RawDb(path).column(QStringLiteral("select acctpwd||'/'||ifnull(note,'') from "
                                                "acctinfo order by id")),
              (QVariantList{QStringLiteral("theirs/"), QStringLiteral("p2/"),
                            QStringLiteral("theirs/")}));
}

}  // namespace
