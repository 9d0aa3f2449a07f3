// Consistency checks on the catalogue source shipped in data/: both TSV files
// must parse, carry the expected columns and agree with each other, and every
// book's Simplified and Traditional forms must differ only where the scripts do.
#include "store/Tsv.h"

#include <QHash>
#include <QMultiHash>
#include <QSet>
#include <QStringList>
#include <QTest>

using canonix::store::Row;
using canonix::store::TsvError;
using canonix::store::TsvTable;

namespace {

const QString kFirstCategory =
    QStringLiteral("Books Related to the Internal Classic 内经类(內經類)");

// Simplified -> Traditional pairs, two characters each, for every character
// whose form differs between the Simplified and Traditional columns. A
// simplified character listed here must take one of its listed forms; a pair
// of two equal characters allows the character to stand unchanged (surnames
// such as 余 keep their form).
constexpr char16_t kScriptPairs[] =
    u"万萬东東严嚴丰豐临臨义義乡鄉书書乱亂云雲产產亲親亿億从從仪儀众眾会會传傳伤傷体體"
    u"余余余餘儿兒兰蘭兴興养養内內农農冯馮准準凤鳳刘劉剂劑匮匱医醫华華卢盧卫衛历歷参參"
    u"发發台臺叶葉后後启啟吴吳国國图圖圣聖坚堅埙壎处處备備复復头頭奥奧妇婦婴嬰孙孫学學"
    u"宝寶实實审審宾賓对對寿壽尧堯师師广廣庄莊庆慶庐廬应應庞龐开開张張录錄彦彥彻徹征徵"
    u"怀懷总總恒恆悦悅执執扬揚抟摶挥揮损損摄攝敩斆斋齋断斷无無旧舊时時昆崑机機杂雜权權"
    u"条條来來杨楊极極枢樞枣棗栋棟桢楨梦夢楼樓气氣汇匯汇彙汤湯泽澤洁潔浅淺济濟润潤涧澗"
    u"渊淵温溫湿濕濑瀨濒瀕灵靈烛燭热熱焘燾献獻玺璽琼瓊瑶瑤疗療疡瘍礼禮祯禎禅禪种種窦竇"
    u"笔筆笺箋简簡类類约約纬緯纯純纲綱纶綸绍紹经經统統继繼绪緒续續绮綺绰綽绳繩维維编編"
    u"缪繆缵纘罗羅聪聰胀脹胁脇脉脈苏蘇荣榮药藥莳蒔萧蕭蔺藺虚虛补補衮袞观觀视視览覽订訂"
    u"记記讲講许許论論诀訣证證评評识識诊診诒詒诜詵话話误誤说說诸諸读讀谜謎谟謨谢謝谦謙"
    u"谧謐谱譜贝貝贤賢贯貫费費贺賀资資赖賴赞贊赵趙轩軒轼軾辑輯辞辭达達运運选選遗遺邹鄒"
    u"邻鄰郑鄭采採释釋鉴鑑针針钥鑰钧鈞钱錢铁鐵铉鉉铎鐸铜銅铠鎧银銀错錯锡錫锦錦镛鏞镜鏡"
    u"长長门門问問间間闻聞阎閻阳陽阴陰陆陸陈陳随隨隐隱难難静靜顾顧颂頌颅顱颐頤颖穎题題"
    u"飞飛饮飲马馬驹駒骈駢验驗鲁魯鲍鮑鳌鰲鸿鴻鹊鵲鹏鵬鹤鶴黄黃齐齊齿齒龙龍龚龔";

QString cellText(const Row& row, int column)
{
    return row[size_t(column)].value_or(QString());
}

bool isNull(const Row& row, int column)
{
    return !row[size_t(column)].has_value();
}

QString joinProblems(const QStringList& problems)
{
    return QStringLiteral("%1 problem(s):\n  ").arg(problems.size()) +
           problems.join(QStringLiteral("\n  "));
}

} // namespace

class TstCatalogueSource : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void headers_data();
    void headers();
    void categories();
    void bookIdsAndHeadlines();
    void bookCategories();
    void scriptForms_data();
    void scriptForms();

private:
    QString bookLabel(int rowIndex) const;

    TsvTable m_categories;
    TsvTable m_books;
    QMultiHash<QChar, QChar> m_pairs;
};

void TstCatalogueSource::initTestCase()
{
    TsvError error;
    QVERIFY2(canonix::store::readTsvFile(QStringLiteral(CANONIX_DATA_DIR "/categories.tsv"),
                                         m_categories, error),
             qPrintable(error.toString()));
    QVERIFY2(
        canonix::store::readTsvFile(QStringLiteral(CANONIX_DATA_DIR "/books.tsv"), m_books, error),
        qPrintable(error.toString()));

    const QStringView pairs(kScriptPairs);
    QVERIFY2(pairs.size() % 2 == 0, "the conversion table must consist of character pairs");
    QStringList duplicates;
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        if (m_pairs.contains(pairs[i], pairs[i + 1]))
            duplicates << pairs.mid(i, 2).toString();
        m_pairs.insert(pairs[i], pairs[i + 1]);
    }
    QVERIFY2(duplicates.isEmpty(),
             qPrintable(QStringLiteral("pairs listed twice: ") + duplicates.join(u' ')));
}

QString TstCatalogueSource::bookLabel(int rowIndex) const
{
    const int idColumn = m_books.columnIndex(QStringLiteral("id"));
    const Row& row = m_books.rows[size_t(rowIndex)];
    const QString id =
        idColumn >= 0 && !isNull(row, idColumn) ? cellText(row, idColumn) : QStringLiteral("?");
    return QStringLiteral("book %1 (line %2)").arg(id).arg(m_books.lineNumbers[size_t(rowIndex)]);
}

void TstCatalogueSource::headers_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("categories") << QStringLiteral("categories")
                                << QStringList{QStringLiteral("id"), QStringLiteral("hyname")};
    QStringList bookColumns{QStringLiteral("id"), QStringLiteral("hy")};
    for (int i = 1; i <= 13; ++i)
        bookColumns << QStringLiteral("zd%1").arg(i);
    QTest::newRow("books") << QStringLiteral("books") << bookColumns;
}

void TstCatalogueSource::headers()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    const TsvTable& table = file == QLatin1String("books") ? m_books : m_categories;
    QCOMPARE(table.header, expected);
}

void TstCatalogueSource::categories()
{
    const int idColumn = m_categories.columnIndex(QStringLiteral("id"));
    const int nameColumn = m_categories.columnIndex(QStringLiteral("hyname"));
    QVERIFY(idColumn >= 0 && nameColumn >= 0);
    QVERIFY2(!m_categories.rows.empty(), "the category table is empty");
    QCOMPARE(cellText(m_categories.rows.front(), nameColumn), kFirstCategory);

    QStringList problems;
    QSet<int> ids;
    QStringList names;
    for (size_t i = 0; i < m_categories.rows.size(); ++i) {
        const Row& row = m_categories.rows[i];
        const QString where =
            QStringLiteral("category on line %1").arg(m_categories.lineNumbers[i]);
        bool ok = false;
        const int id = cellText(row, idColumn).toInt(&ok);
        if (isNull(row, idColumn) || !ok)
            problems << where + QStringLiteral(": id is not an integer");
        else if (ids.contains(id))
            problems << where + QStringLiteral(": id %1 is used twice").arg(id);
        ids.insert(id);
        if (isNull(row, nameColumn) || cellText(row, nameColumn).isEmpty())
            problems << where + QStringLiteral(": no name");
        names << cellText(row, nameColumn);
    }
    // The category filter matches by substring, so one name inside another
    // would pull the wrong books into a category.
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = 0; j < names.size(); ++j) {
            if (i != j && !names[j].isEmpty() && names[i].contains(names[j]))
                problems << QStringLiteral("category \"%1\" contains category \"%2\"")
                                .arg(names[i], names[j]);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(joinProblems(problems)));
}

void TstCatalogueSource::bookIdsAndHeadlines()
{
    const int idColumn = m_books.columnIndex(QStringLiteral("id"));
    const int simplified = m_books.columnIndex(QStringLiteral("zd1"));
    const int traditional = m_books.columnIndex(QStringLiteral("zd12"));
    const int headline = m_books.columnIndex(QStringLiteral("zd11"));
    QVERIFY(idColumn >= 0 && simplified >= 0 && traditional >= 0 && headline >= 0);
    QVERIFY2(!m_books.rows.empty(), "the book table is empty");

    QStringList problems;
    QHash<int, int> firstLineOfId;
    for (size_t i = 0; i < m_books.rows.size(); ++i) {
        const Row& row = m_books.rows[i];
        const QString where = bookLabel(int(i));
        bool ok = false;
        const int id = cellText(row, idColumn).toInt(&ok);
        if (isNull(row, idColumn) || !ok)
            problems << where + QStringLiteral(": id is not an integer");
        else if (firstLineOfId.contains(id))
            problems << where + QStringLiteral(": id already used on line %1")
                                    .arg(firstLineOfId.value(id));
        else
            firstLineOfId.insert(id, m_books.lineNumbers[i]);

        for (const int column : {simplified, traditional}) {
            if (cellText(row, column).isEmpty())
                problems << where + QStringLiteral(": %1 is missing").arg(m_books.header[column]);
        }
        const QString title = cellText(row, headline);
        const QString zd1 = cellText(row, simplified);
        if (title.trimmed().isEmpty())
            problems << where + QStringLiteral(": no headline (zd11)");
        else if (!zd1.isEmpty() && (!title.endsWith(QStringLiteral(" ") + zd1) ||
                                    title.size() <= zd1.size() + 1 || title.startsWith(u' ')))
            problems << where + QStringLiteral(": headline \"%1\" is not a romanised title, a "
                                               "space and the Simplified title \"%2\"")
                                    .arg(title, zd1);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(joinProblems(problems)));
}

void TstCatalogueSource::bookCategories()
{
    const int nameColumn = m_categories.columnIndex(QStringLiteral("hyname"));
    const int mainColumn = m_books.columnIndex(QStringLiteral("hy"));
    const int listColumn = m_books.columnIndex(QStringLiteral("zd13"));
    QVERIFY(nameColumn >= 0 && mainColumn >= 0 && listColumn >= 0);

    QHash<QString, int> booksPerCategory;
    for (const Row& row : m_categories.rows)
        booksPerCategory.insert(cellText(row, nameColumn), 0);

    QStringList problems;
    for (size_t i = 0; i < m_books.rows.size(); ++i) {
        const Row& row = m_books.rows[i];
        const QString where = bookLabel(int(i));
        const QString main = cellText(row, mainColumn);
        const QStringList listed = cellText(row, listColumn).split(QStringLiteral("; "));
        if (!booksPerCategory.contains(main))
            problems << where +
                            QStringLiteral(": main category \"%1\" is not a category").arg(main);
        if (!listed.contains(main))
            problems << where +
                            QStringLiteral(": main category \"%1\" is missing from zd13").arg(main);
        QSet<QString> seen;
        for (const QString& name : listed) {
            if (!booksPerCategory.contains(name))
                problems << where + QStringLiteral(": zd13 names \"%1\", which is not a category")
                                        .arg(name);
            else if (seen.contains(name))
                problems << where + QStringLiteral(": zd13 names \"%1\" twice").arg(name);
            else
                ++booksPerCategory[name];
            seen.insert(name);
        }
    }
    for (const Row& row : m_categories.rows) {
        const QString name = cellText(row, nameColumn);
        if (booksPerCategory.value(name) == 0)
            problems << QStringLiteral("category \"%1\" has no book").arg(name);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(joinProblems(problems)));
}

void TstCatalogueSource::scriptForms_data()
{
    QTest::addColumn<QString>("simplifiedColumn");
    QTest::addColumn<QString>("traditionalColumn");

    QTest::newRow("titles") << QStringLiteral("zd1") << QStringLiteral("zd12");
    QTest::newRow("authors") << QStringLiteral("zd8") << QStringLiteral("zd9");
}

void TstCatalogueSource::scriptForms()
{
    QFETCH(QString, simplifiedColumn);
    QFETCH(QString, traditionalColumn);
    const int sColumn = m_books.columnIndex(simplifiedColumn);
    const int tColumn = m_books.columnIndex(traditionalColumn);
    QVERIFY(sColumn >= 0 && tColumn >= 0);

    QStringList problems;
    for (size_t i = 0; i < m_books.rows.size(); ++i) {
        const Row& row = m_books.rows[i];
        const QString where = bookLabel(int(i));
        if (isNull(row, sColumn) != isNull(row, tColumn)) {
            problems << where + QStringLiteral(": only one of %1 and %2 is NULL")
                                    .arg(simplifiedColumn, traditionalColumn);
            continue;
        }
        const QString s = cellText(row, sColumn);
        const QString t = cellText(row, tColumn);
        if (s.size() != t.size()) {
            problems << where + QStringLiteral(": %1 \"%2\" and %3 \"%4\" differ in length")
                                    .arg(simplifiedColumn, s, traditionalColumn, t);
            continue;
        }
        for (qsizetype k = 0; k < s.size(); ++k) {
            // A character with no entry must be written the same in both scripts.
            const bool allowed =
                m_pairs.contains(s[k]) ? m_pairs.contains(s[k], t[k]) : s[k] == t[k];
            if (!allowed)
                problems << where + QStringLiteral(": %1 \"%2\" has %3 where %4 \"%5\" has %6, "
                                                   "which the conversion table does not list")
                                        .arg(traditionalColumn, t, t[k], simplifiedColumn, s, s[k]);
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(joinProblems(problems)));
}

QTEST_APPLESS_MAIN(TstCatalogueSource)

#include "tst_catalogue_source.moc"
